// Downloaded pictures against the real web service (its clip thumbnails): only a 2xx reply that decodes as a
// picture is cached, the cache is read first, and a picture that arrives after its row was destroyed only
// reaches the cached record.
#include <QDir>

#include "../video/webservice.h"
#include "boardsfixture.h"
#include "engine/base/files.h"
#include "engine/media/pictures.h"

using namespace orb;
using orb::testing::WebService;

namespace boardstest {

namespace {

QUrl thumbnail(const QString& id) { return QUrl(WebService::instance().url + "/vi/" + id + "/mqdefault.jpg"); }

} // namespace

TEST(PictureCache, OnlyASuccessfulReplyThatIsAPictureIsCached)
{
    ASSERT_TRUE(WebService::instance().ok());
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QUrl url;
        bool loads;
    };
    const QList<Case> cases{
        {"a thumbnail", thumbnail(WebService::instance().clipId), true},
        {"an unknown clip (404)", thumbnail("no-such-clip"), false},
        {"a page that is no picture", QUrl(WebService::instance().url + "/watch?v=" + WebService::instance().clipId), false},
        {"nobody listening", QUrl("http://127.0.0.1:1/p.png"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QString::number(++n) + ".png");
        const std::optional<QImage> picture = await(cachedPicture(file, c.url), 20000);
        EXPECT_EQ(picture.has_value(), c.loads);
        EXPECT_EQ(Files::exists(file), c.loads);
    }
    // Read from the cache first: the address is not asked again.
    const std::optional<QImage> cached = await(cachedPicture(dir.filePath("1.png"), QUrl("http://127.0.0.1:1/gone.png")));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->size(), QSize(320, 180));
}

TEST_F(Boards, APictureArrivingAfterItsRowWentReachesOnlyTheCachedRecord)
{
    ASSERT_TRUE(WebService::instance().ok());
    seed(QStringLiteral("users/pic1"), player("Pictured", 500));
    await(xp->PopulateXPLeaderBoardPanelAsync());
    ASSERT_EQ(drawn().size(), 1);
    QPointer<LeaderBoardRowPrefab> gone = row(0);
    xp->routines().start(xp->GetUserProfileSprite("pic1", thumbnail(WebService::instance().clipId), gone, "TotalXP", 0));
    xp->ClearCurrentLeaderBoard();
    EXPECT_TRUE(gone.isNull());
    ASSERT_TRUE(stepUntil([&] { return !xp->updateGenrerDict.value("TotalXP").value(0).sprite.isNull(); }, 20000));
    EXPECT_TRUE(Files::exists(data->GetPersistanceFolderAndFileName("pic1.png", EnumPersistentFolders::userprofiles)));

    // The next drawing shows the kept picture at once.
    await(xp->PopulateXPLeaderBoardPanelAsync());
    EXPECT_FALSE(row(0)->Photo.isNull());
}

} // namespace boardstest

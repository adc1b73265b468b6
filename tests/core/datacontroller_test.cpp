// The local store: preference keys and their defaults, the sign-out reset, tick-count dates and the image cache.
#include <QColor>
#include <QDir>
#include <QImage>
#include <functional>

#include "core/accountrecords.h"
#include "core/datacontroller.h"
#include "core/ticks.h"
#include "coretest.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/prefs.h"

namespace {

using coretest::CoreTest;
using orb::DataController;
using orb::EnumPersistentFolders;
using orb::PreferenceStore;

// Checks the local store component against a real preference file and a real folder, both inside
// the temporary directory of the test. The fixture puts the component on a node of its own scene,
// and the preference tests then write through the component and look at the store beside it. One
// table of rows drives the two parameterized preference tests. The cache tests call started()
// first, because the folder they write to is empty until the scene starts. The tick tests call
// free functions and need no fixture.
class DataControllerTest : public CoreTest {
protected:
    // The base part must run first: it loads the settings and opens the preference file that the
    // component works with.
    void SetUp() override
    {
        CoreTest::SetUp();
        // add() returns null when a component removes itself while it is being created, as a
        // second instance does, so the assertion below stops the test before a null pointer is
        // used.
        data = scene.addNode(QStringLiteral("DataController"))->add<DataController>();
        ASSERT_NE(data, nullptr);
    }
    // CoreTest::SetUp() calls this before the component exists, so it must not touch data.
    QJsonObject settings() const override
    {
        // Extending the base object keeps its DataDir entry; without it the cache folder would not
        // land in the temporary directory.
        QJsonObject s = CoreTest::settings();
        s.insert(QStringLiteral("DataController"), QJsonObject{{QStringLiteral("StoreHost"), QStringLiteral("store.test")}});
        return s;
    }
    // Kept out of SetUp() so that a test can look at the state before the start.
    void started() { scene.startAll(); }
    PreferenceStore& store() { return PreferenceStore::instance(); }

    // As a member of the derived fixture, the scene still exists during TearDown() and is
    // destroyed before the temporary directory, which belongs to the base.
    orb::Scene scene{QStringLiteral("Game")};
    DataController* data = nullptr;
};

// One row per preference key: its name, how the property reads and writes it, the fresh-install default, a
// value different from it, and whether a sign-out keeps it.
struct PrefRow {
    // Points at the literal the macro makes from the property name, so it stays valid for the
    // whole run.
    const char* key;
    // The accessors pass QVariant so that int, float and string properties fit in one table.
    std::function<QVariant(DataController&)> get;
    std::function<void(DataController&, const QVariant&)> set;
    QVariant fresh;
    QVariant other;
    bool keptByReset;
};
// GoogleTest finds this by argument lookup and prints the key in failure messages instead of the
// raw bytes of the row.
void PrintTo(const PrefRow& r, std::ostream* os) { *os << r.key; }

// The name serves three times: as key text, as getter and, after "set", as setter. ROW(TopScore,
// 0, 990, false) gives the key "TopScore", reads d.TopScore() and calls d.setTopScore(). decltype
// of the getter picks the type that the QVariant is converted to before the write.
#define ROW(Name, Fresh, Other, Kept)                                                                     \
    PrefRow{#Name, [](DataController& d) { return QVariant::fromValue(d.Name()); },                      \
            [](DataController& d, const QVariant& v) { d.set##Name(v.value<decltype(d.Name())>()); }, \
            QVariant::fromValue(Fresh), QVariant::fromValue(Other), Kept}

const std::vector<PrefRow>& prefRows()
{
    // Built on first use, so the list is ready whenever test registration asks for it, and the
    // reset test walks the same rows.
    static const std::vector<PrefRow> rows = {
        ROW(UserLevel, 1, 7, false),
        ROW(UserLevelKP, 0, 120, false),
        ROW(UserTotalKP, 0, 5400, false),
        ROW(TopScore, 0, 990, false),
        ROW(UserDailyKP, 0, 3, false),
        ROW(UserWeeklyKP, 0, 4, false),
        ROW(LowestScoreTop100XP, 0, 1500, false),
        ROW(RankGameAppearance, 1, 4, true),
        ROW(RankGameClicked, 0, 1, true),
        ROW(JsonDailyChallengeBonus, QString(), QStringLiteral("{\"a\":1}"), true),
        ROW(LastChallengeBonusDate, QStringLiteral("0"), QStringLiteral("638400000000000000"), true),
        ROW(JsonHighScores, QString(), QStringLiteral("[{\"Score\":5}]"), true),
        ROW(LastSpinDate, QStringLiteral("0"), QStringLiteral("638400000000000001"), true),
        ROW(SelectedLanguage, QString(), QStringLiteral("French"), true),
        ROW(IsSendPushMessageFreeSpin, 1, 0, true),
        ROW(PushID_FreeFortuneWheelReady, 0, 17, true),
        ROW(PushID_DailyChallengeBonus, 0, 18, false),
        ROW(IsShowedAvatarProfileSelection, 0, 1, true),
        ROW(SoundEFXVolume, 1.0f, 0.25f, true),
        ROW(GameMusicVolume, 1.0f, -12.5f, true),
        ROW(FacebookUserId, QString(), QStringLiteral("10221"), true),
        ROW(LoginProvider, QString(), QStringLiteral("Email"), false),
    };
    return rows;
}
#undef ROW

// WithParamInterface adds GetParam() to a fixture that already derives from ::testing::Test; each
// row then runs with its own store.
class DataControllerPrefTest : public DataControllerTest, public ::testing::WithParamInterface<PrefRow> {};

TEST_P(DataControllerPrefTest, ReadsItsDefaultThenWritesItsOwnKeyThrough)
{
    const PrefRow& row = GetParam();
    EXPECT_EQ(row.get(*data), row.fresh);
    // Reading a default must not write it, so the key is still absent after the get above.
    EXPECT_FALSE(store().hasKey(QString::fromLatin1(row.key)));
    row.set(*data, row.other);
    EXPECT_TRUE(store().hasKey(QString::fromLatin1(row.key)));
    EXPECT_EQ(row.get(*data), row.other);
    // Nothing is cached: a value written to the store behind the property's back is what it reads.
    store().flush();
    // Opening the same path again after the flush takes the value through the file, which also
    // covers floats and text that itself contains JSON quotes.
    store().open(store().filePath());
    EXPECT_EQ(row.get(*data), row.other);
}

TEST_P(DataControllerPrefTest, ResetPrefsKeepsOnlyTheDeviceChoices)
{
    // Every property gets its non-default value, not just the one under test, so a reset that
    // mixes up two keys shows in the row it hits.
    for (const PrefRow& r : prefRows())
        r.set(*data, r.other);
    store().setInt(QStringLiteral("hiphop"), 12);  // a per-genre leaderboard counter
    data->ResetPrefs();
    const PrefRow& row = GetParam();
    // UserLevel goes from 7 back to 1, for example, while SelectedLanguage stays "French".
    EXPECT_EQ(row.get(*data), row.keptByReset ? row.other : row.fresh);
    EXPECT_FALSE(store().hasKey(QStringLiteral("hiphop")));
}

// The key becomes the last part of the test name. GoogleTest accepts letters, digits and
// underscores there and needs unique names, so two rows must not share a key.
INSTANTIATE_TEST_SUITE_P(DataController, DataControllerPrefTest, ::testing::ValuesIn(prefRows()),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(DataControllerTest, ResetPrefsDropsABlankHighScoreList)
{
    // The score list is normally kept by a reset; a null string and one of blanks and a tab count
    // as no list, and their key goes.
    for (const QString& blank : {QString(), QStringLiteral("   \t")}) {
        data->setJsonHighScores(blank);
        data->ResetPrefs();
        EXPECT_FALSE(store().hasKey(QStringLiteral("JsonHighScores"))) << blank.toStdString();
    }
}

TEST_F(DataControllerTest, CountersAndTheUserRecord)
{
    data->AddScoreToTotalKP(250);
    data->AddScoreToTotalKP(50);
    // 0 + 250 + 50: the additions accumulate in the stored total.
    EXPECT_EQ(data->UserTotalKP(), 300);
    data->AddOneToRankAppearance();
    // This counter starts at 1 on a fresh install, so one addition gives 2.
    EXPECT_EQ(data->RankGameAppearance(), 2);

    // The record is level, level points, total; saving it replaces the total of 300 with 2100 and
    // does not add to it.
    data->SaveUserToPrefs(orb::UserGameStatClass(4, 90, 2100));
    EXPECT_EQ(data->UserLevel(), 4);
    EXPECT_EQ(data->UserLevelKP(), 90);
    EXPECT_EQ(data->UserTotalKP(), 2100);
    const orb::UserGameStatClass s = data->GetUserDataFromDataController();
    EXPECT_EQ(s.Level, 4);
    EXPECT_EQ(s.LevelKP, 90);
    EXPECT_EQ(s.TotalKP, 2100);
}

TEST_F(DataControllerTest, StoreAddressAndFolderAreSetOnStart)
{
    // Creation alone leaves the placeholder text and an empty folder; both are filled in by the
    // start.
    EXPECT_EQ(data->URLToApp, QStringLiteral("NAN"));
    EXPECT_TRUE(data->PersistenceFolder.isEmpty());
    started();
    // The host comes from the StoreHost setting of this fixture.
    EXPECT_EQ(data->URLToApp, QStringLiteral("https://store.test/store/apps/details?id=com.Zantor.Orbitune"));
    EXPECT_EQ(data->PersistenceFolder, QDir(dir.path()).filePath(QStringLiteral("persistent")));
}

// --- Image cache ----------------------------------------------------------------------------------------

QImage sample(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialized, so they are filled before use.
    img.fill(QColor(200, 40, 40));
    return img;
}

TEST_F(DataControllerTest, SavedPicturesAreJpegWhateverTheirNameAndLoadBackBySize)
{
    started();
    // The subfolder does not exist yet, so the save below has to create it.
    EXPECT_FALSE(orb::Files::exists(data->PersistenceFolder + QStringLiteral("/general")));
    const QString path = data->SaveSpriteToPersistenceStorage(sample(64, 48), QStringLiteral("fb_picture.png"),
                                                              EnumPersistentFolders::general);
    EXPECT_EQ(path, data->PersistenceFolder + QStringLiteral("/general/fb_picture.png"));
    EXPECT_EQ(path, data->GetPersistanceFolderAndFileName(QStringLiteral("fb_picture.png"), EnumPersistentFolders::general));
    // An unreadable file becomes an empty array, which the size assertion then reports.
    const QByteArray bytes = orb::Files::readAll(path).value_or(QByteArray());
    ASSERT_GE(bytes.size(), 3);
    // JPEG data begins with these three bytes, so the .png ending did not choose the format.
    EXPECT_EQ(bytes.left(3), QByteArray("\xFF\xD8\xFF", 3)) << "JPEG data";
    EXPECT_TRUE(data->IsImageExistsInPersistenceStorage(QStringLiteral("fb_picture.png"), EnumPersistentFolders::general));
    // The folder is part of the lookup: the same name under another folder is a different picture.
    EXPECT_FALSE(data->IsImageExistsInPersistenceStorage(QStringLiteral("fb_picture.png"), EnumPersistentFolders::userprofiles));

    const std::optional<orb::Sprite> sprite =
        data->GetSpriteFromPersistenceStorage(QStringLiteral("fb_picture.png"), EnumPersistentFolders::general);
    ASSERT_TRUE(sprite.has_value());
    EXPECT_EQ(sprite->texture.size(), QSize(64, 48));
    // The sprite covers the whole texture in pixels, while its pivot is a fraction of the size,
    // here the centre.
    EXPECT_EQ(sprite->rect, QRectF(0, 0, 64, 48));
    EXPECT_EQ(sprite->pivot, QPointF(0.5, 0.5));

    // Saving again replaces the file.
    data->SaveSpriteToPersistenceStorage(sample(10, 20), QStringLiteral("fb_picture.png"), EnumPersistentFolders::general);
    EXPECT_EQ(data->GetSpriteFromPersistenceStorage(QStringLiteral("fb_picture.png"), EnumPersistentFolders::general)
                  ->texture.size(),
              QSize(10, 20));
}

TEST_F(DataControllerTest, MissingAndDeletedPicturesOnlyLog)
{
    started();
    // The capture must exist before the calls whose messages are checked; it gathers them all, so
    // each check looks for a different text.
    orb::log::Capture log;
    EXPECT_FALSE(data->GetSpriteFromPersistenceStorage(QStringLiteral("u1.png"), EnumPersistentFolders::userprofiles));
    EXPECT_TRUE(log.contains(QStringLiteral("File u1.png was not found in the persistent storage %1").arg(data->PersistenceFolder)));

    data->DeleteSpriteFromPersistenceStorage(QStringLiteral("u1.png"), EnumPersistentFolders::userprofiles);
    EXPECT_TRUE(log.contains(QStringLiteral("File [u1.png] to delete was not found in the persistent storage")));

    data->SaveSpriteToPersistenceStorage(sample(8, 8), QStringLiteral("u1.png"), EnumPersistentFolders::userprofiles);
    data->DeleteSpriteFromPersistenceStorage(QStringLiteral("u1.png"), EnumPersistentFolders::userprofiles);
    EXPECT_TRUE(log.contains(QStringLiteral("Deleted [u1.png]")));
    EXPECT_FALSE(data->IsImageExistsInPersistenceStorage(QStringLiteral("u1.png"), EnumPersistentFolders::userprofiles));
}

TEST_F(DataControllerTest, AFileNameFromOutsideCannotLeaveTheCache)
{
    started();
    // The names try a parent folder, a subfolder and the bare parent entry. Each is refused with
    // an empty path, not an error.
    for (const QString& name : {QStringLiteral("../escape.png"), QStringLiteral("a/b.png"), QStringLiteral("..")}) {
        EXPECT_TRUE(data->GetPersistanceFolderAndFileName(name, EnumPersistentFolders::challenges).isEmpty());
        EXPECT_TRUE(data->SaveSpriteToPersistenceStorage(sample(4, 4), name, EnumPersistentFolders::challenges).isEmpty());
        EXPECT_FALSE(data->IsImageExistsInPersistenceStorage(name, EnumPersistentFolders::challenges));
    }
    // Joined to the challenges folder, "../escape.png" would end up here, one level higher.
    EXPECT_FALSE(orb::Files::exists(data->PersistenceFolder + QStringLiteral("/escape.png")));
    EXPECT_TRUE(orb::Files::list(data->PersistenceFolder + QStringLiteral("/challenges")).isEmpty());
}

// --- Tick-count dates -----------------------------------------------------------------------------------

struct TickRow {
    QDate date;
    QTime time;
    // Units of 100 nanoseconds since midnight on 1 January of year 1.
    qint64 ticks;
};
void PrintTo(const TickRow& r, std::ostream* os) { *os << r.date.toString(Qt::ISODate).toStdString() << ' ' << r.ticks; }

// The conversions need neither store nor loop, so this does not derive from CoreTest.
class DataControllerTicksTest : public ::testing::TestWithParam<TickRow> {};

TEST_P(DataControllerTicksTest, LocalWallClockToTicksAndBack)
{
    const TickRow& row = GetParam();
    // The wall clock is taken as it reads locally, which lets the rows hold fixed numbers whatever
    // the time zone of the machine.
    const QDateTime local(row.date, row.time, Qt::LocalTime);
    EXPECT_EQ(orb::ticks::fromDateTime(local), row.ticks);
    EXPECT_EQ(orb::ticks::toDateTime(row.ticks), local);
    EXPECT_EQ(orb::ticks::parse(orb::ticks::toText(local)), row.ticks);
}

// One day is 86400 s times 10000000, or 864000000000, as in the second row. Noon adds half of
// that. The last row is 10000 ticks, one millisecond, short of the next midnight at
// 639343584000000000.
INSTANTIATE_TEST_SUITE_P(DataController, DataControllerTicksTest,
                         ::testing::Values(TickRow{QDate(1, 1, 1), QTime(0, 0), 0},
                                           TickRow{QDate(1, 1, 2), QTime(0, 0), 864000000000},
                                           TickRow{QDate(2000, 1, 1), QTime(0, 0), 630822816000000000},
                                           TickRow{QDate(2024, 2, 29), QTime(12, 0), 638448048000000000},
                                           TickRow{QDate(2026, 12, 31), QTime(23, 59, 59, 999), 639343583999990000}));

TEST(DataControllerTicks, TextIsPlainDecimalAndZeroIsLongPast)
{
    EXPECT_EQ(orb::ticks::toText(630822816000000000), QStringLiteral("630822816000000000"));
    EXPECT_EQ(orb::ticks::parse(QStringLiteral("0")), 0);
    // Zero is the start of year 1, so the "0" default of the stored dates reads as a moment long
    // ago.
    EXPECT_LT(orb::ticks::toDateTime(0), QDateTime::currentDateTime().addYears(-1000));
    EXPECT_FALSE(orb::ticks::parse(QStringLiteral("12,5")).has_value());
    // Empty text gives no value, which keeps it apart from a stored "0".
    EXPECT_FALSE(orb::ticks::parse(QString()).has_value());
    // Taken before now() is called, so it cannot be later; equality is allowed because both may
    // fall in the same instant.
    const qint64 before = orb::ticks::fromDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before, orb::ticks::now());
}

} // namespace

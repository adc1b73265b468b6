// The catalogue: the level tables, what the query for new challenges carries, the split of stored progress,
// locking by level, the sign-in row, switching accounts and the artist pictures.
#include <QSignalSpy>

#include "fixture.h"
#include "engine/base/files.h"

namespace challengestest {
namespace {

using accountstest::stepFrames;
using accountstest::stepUntil;
using orb::ChallengesManager;
using orb::GameGenreEnum;
using orb::UIArtistChallengeManager;
using orb::UserArtistChallengesClass;

TEST(ChallengeLevels, PointsAndRankShareForLevelsZeroToSix)
{
    struct Case {
        int level, points, percent;
        const char* strip;
    };
    for (const Case& c : {Case{0, 0, 0, "+0% RANK"}, Case{1, 200, 20, "+20% RANK"}, Case{2, 400, 25, "+25% RANK"},
                          Case{3, 800, 33, "+33% RANK"}, Case{4, 1600, 50, "+50% RANK"}, Case{5, 3200, 100, "+100% RANK"},
                          Case{6, 0, 0, "+0% RANK"}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(UserArtistChallengesClass::GetScoreForLevel(c.level), c.points);
        EXPECT_EQ(UserArtistChallengesClass::GerRankPercentageForLevel(c.level), c.percent); // level 6 divides by zero
        EXPECT_EQ(UIArtistChallengeManager::FillTextPercentageForRankUpStrip(c.level), QString::fromLatin1(c.strip));
    }
}

// Follows one filling from the stored records through the request to the rows of both tabs.
TEST_F(ChallengesTest, LevelThreePlayerSendsStoredArtistsLastFirstAndSplitsProgress)
{
    data->setUserLevel(3);
    signUp("three@example.com");
    challenges->challengeBonusDict.clear(); // no daily bonus among these rows
    // Read back in key order: A (completed), B (level 3), C (level 2).
    store("aa-0001", "Alpha Completed", 2, 6);
    store("bb-0002", "Beta Progress", 2, 3);
    store("cc-0003", "Gamma Progress", 2, 2);
    // Asks for the rows to be built anew, so that the progress just stored is taken in.
    challenges->SetIsRefreshChallengesRow(true);
    fillCatalogue(GameGenreEnum::pop);

    // The start of the address differs with the server, so the end is compared. The stored artists
    // come in the reverse of their key order, completed ones included, so that the service leaves
    // them out of the new ones.
    EXPECT_TRUE(challenges->lastNewChallengesQuery.endsWith(
        "/GetTopArtistsByTagsByRank?user_rank=3&offset=17&tag_id=1&tag_id=2&tag_id=4&tag_id=16&tag_id=20&tag_id=34"
        "&tag_id=61&tag_id=74&tag_id=100&mbid=cc-0003&mbid=bb-0002&mbid=aa-0001"))
        << challenges->lastNewChallengesQuery.toStdString();
    // The stored level decides the split: 6 is completed, 3 and 2 are in progress.
    ASSERT_EQ(challenges->UserCompletedChallengeList.size(), 1);
    EXPECT_EQ(challenges->UserCompletedChallengeList[0].mbid, "aa-0001");
    EXPECT_EQ(challenges->UserProgressChallengeList.size(), 2);

    // In progress first (in the order they were taken, last stored first), then the new ones of the genre
    // (the stored artists left out by the service).
    EXPECT_EQ(shownNames(), (QStringList{"Gamma Progress", "Beta Progress", "Delta New", "Epsilon Locked"}));
    // Green levels are those passed, one less than the stored level: 3 gives 2, 2 gives 1, and the
    // completed 6 gives 5.
    EXPECT_EQ(shownRow("Beta Progress")->greenLevels, 2);
    EXPECT_EQ(shownRow("Gamma Progress")->greenLevels, 1);
    EXPECT_EQ(shownRow("Beta Progress")->background, UIArtistChallengeManager::InProgressRowArtist);
    EXPECT_EQ(shownRow("Delta New")->background, UIArtistChallengeManager::NewRowArtist);
    EXPECT_EQ(shownRow("Delta New")->greenLevels, 0);

    // Both tabs are fed by the same filling, so switching needs no wait.
    screens->OnClick_TabButtonCompleted();
    EXPECT_EQ(shownNames(), QStringList{"Alpha Completed"});
    EXPECT_TRUE(shownRow("Alpha Completed")->completed);
    EXPECT_EQ(shownRow("Alpha Completed")->greenLevels, 5);
    EXPECT_FALSE(screens->emptyListVisible());

    // A genre without completed challenges says so; back on the first tab the rows of the first visit return.
    challenges->OnClick_TabGenre(GameGenreEnum::rock);
    // This is the first visit to rock, so its rows have to be fetched before the empty list can be
    // judged.
    ASSERT_TRUE(stepUntil([&] { return !challenges->isFilling(); }));
    EXPECT_TRUE(screens->emptyListVisible());
    challenges->OnClick_TabGenre(GameGenreEnum::pop);
    screens->OnClick_TabButtonProgressNew();
    const QList<orb::ChallengeRow*> first = challenges->shownRows();
    challenges->OnClick_TabGenre(GameGenreEnum::rock);
    challenges->OnClick_TabGenre(GameGenreEnum::pop);
    // The lists hold pointers, so equality means the very same row objects came back and none were
    // rebuilt.
    EXPECT_EQ(challenges->shownRows(), first);
}

// Epsilon has rank 5, so level 4 is the last one at which it is listed but cannot be chosen.
TEST_F(ChallengesTest, LockedArtistOpensAfterTheLevelUp)
{
    data->setUserLevel(4);
    signUp("locked@example.com");
    QSignalSpy chosen(challenges, &ChallengesManager::challengeChosen);
    fillCatalogue(GameGenreEnum::pop);
    orb::ChallengeRow* row = shownRow("Epsilon Locked");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->locked);
    EXPECT_TRUE(row->rankVisible);
    EXPECT_EQ(row->rankText, "Level 5 to unlock");
    row->OnClick_Row();
    // A locked row still takes the press but must not start a challenge.
    EXPECT_EQ(chosen.count(), 0);

    data->setUserLevel(5);
    challenges->SetIsRefreshChallengesRow(true); // what a level-up does
    fillCatalogue(GameGenreEnum::pop);
    // The refresh may have replaced the rows, so the old pointer must not be used again.
    row = shownRow("Epsilon Locked");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->locked);
    EXPECT_FALSE(row->rankVisible);
    row->OnClick_Row();
    ASSERT_EQ(chosen.count(), 1);
    const auto record = chosen.at(0).at(0).value<orb::UserArtistChallengesClass>();
    EXPECT_EQ(record.mbid, "ee-0005");
    // An artist without stored progress starts at level 1 and is marked as new.
    EXPECT_EQ(record.level, 1);
    EXPECT_EQ(record.enumChallengeType, orb::EnumChallengeType::New);
}

// No account is created here, so the player is a guest. The sign-in row comes before the artists
// and stays when the genre has none.
TEST_F(ChallengesTest, GuestGetsTheSignInRowEvenWithNothingToList)
{
    data->setUserLevel(1);
    QSignalSpy login(challenges, &ChallengesManager::loginRequested);
    fillCatalogue(GameGenreEnum::country);
    EXPECT_EQ(shownNames(), (QStringList{"<sign-in>", "Juliet Country"}));
    challenges->shownRows().first()->OnClick_Row();
    EXPECT_EQ(login.count(), 1);
    fillCatalogue(GameGenreEnum::french); // no artist of this genre at all
    EXPECT_EQ(shownNames(), QStringList{"<sign-in>"});
}

TEST_F(ChallengesTest, ArtistNamesStayPlainText)
{
    data->setUserLevel(1);
    fillCatalogue(GameGenreEnum::dance);
    // The lookup compares the whole name, so tags that were stripped or escaped on the way would
    // make it fail.
    EXPECT_TRUE(shownRow("Hotel <b>Dance</b> & Co")) << shownNames().join('|').toStdString();
}

TEST_F(ChallengesTest, SwitchingAccountsLeavesNoRowsOfThePreviousOne)
{
    data->setUserLevel(3);
    // Plays the challenge screen as open while the accounts change.
    challenges->isChallengeScreenActive = [] { return true; };
    signUp("first@example.com");
    // A bonus artist gets a background of its own, so the bonus is emptied to let Beta show as an
    // ordinary row in progress.
    challenges->challengeBonusDict.clear();
    store("bb-0002", "Beta Progress", 2, 3);
    challenges->SetIsRefreshChallengesRow(true);
    fillCatalogue(GameGenreEnum::pop);
    ASSERT_TRUE(shownRow("Beta Progress"));
    EXPECT_EQ(shownRow("Beta Progress")->background, UIArtistChallengeManager::InProgressRowArtist);

    // A filling for the first account is still on its way when the second one signs in.
    challenges->SetIsRefreshChallengesRow(true);
    // Started without waiting, so that its answer can arrive after the account has changed.
    challenges->PopulateChallengesPanelAsync(GameGenreEnum::pop, false);
    ASSERT_TRUE(challenges->isFilling());
    signUp("second@example.com");
    ASSERT_TRUE(stepUntil([&] { return !challenges->isFilling(); }));
    // A few more frames give a late answer for the first account the chance to show itself in the
    // rows.
    stepFrames(5);
    ASSERT_FALSE(challenges->shownRows().isEmpty());
    for (const orb::ChallengeRow* r : challenges->shownRows()) {
        // The second player is signed in and has played nothing, so neither a sign-in row nor a
        // row in progress may be left.
        EXPECT_FALSE(r->isLoginRow);
        EXPECT_NE(r->record.enumChallengeType, orb::EnumChallengeType::Progress) << r->artistName.toStdString();
    }
    EXPECT_TRUE(challenges->UserProgressChallengeList.isEmpty());

    signOut();
    ASSERT_TRUE(stepUntil([&] { return !challenges->isFilling(); }));
    stepFrames(3);
    // Reading with value gives an empty string for an empty list, so a missing row fails the check
    // instead of ending the run.
    EXPECT_EQ(shownNames().value(0), "<sign-in>");
    EXPECT_TRUE(challenges->UserProgressChallengeList.isEmpty());
}

TEST_F(ChallengesTest, FailedRequestLeavesTheRowsAndLetsThePlayerRetry)
{
    data->setUserLevel(3);
    fillCatalogue(GameGenreEnum::pop);
    const QStringList before = shownNames();
    // More than the sign-in row must be there, or the comparison after the failure would prove
    // little.
    ASSERT_GT(before.size(), 1);
    const QString address = api->BaseURLChallenge;
    api->BaseURLChallenge = "http://127.0.0.1:9/api/challenge"; // nothing listens there
    challenges->SetIsRefreshChallengesRow(false);
    // Sets up another request for new artists without asking for a full refresh.
    challenges->updateChallengeDict.remove(orb::EnumChallengeType::New);
    fillCatalogue(GameGenreEnum::pop);
    EXPECT_EQ(shownNames(), before);
    // The loading sign must go away after a failure too, or the player would be left waiting.
    EXPECT_FALSE(screens->loadingVisible());
    api->BaseURLChallenge = address;
    fillCatalogue(GameGenreEnum::pop);
    EXPECT_FALSE(challenges->isFilling());
}

TEST_F(ChallengesTest, BonusPressOnTheSelectedGenreFillsTheList)
{
    data->setUserLevel(1);
    ASSERT_EQ(challenges->selectedGenreEnumFromTab, GameGenreEnum::rock);
    // Called directly because fillCatalogue would pass false for the genre already selected, while
    // a press on a bonus row passes true.
    challenges->PopulateChallengesPanelAsync(GameGenreEnum::rock, true);
    // Checked before any frame is stepped, so the filling has to begin within the call itself.
    EXPECT_TRUE(challenges->isFilling());
    ASSERT_TRUE(stepUntil([&] { return !challenges->isFilling(); }));
    // Golf Rock has rank 2 and is listed for a level 1 player all the same; rank locks a row but
    // does not hide it.
    EXPECT_EQ(shownNames(), (QStringList{"<sign-in>", "Foxtrot Rock", "Golf Rock"}));
}

TEST_F(ChallengesTest, ArtistPicturesComeFromTheStorageAndAreCached)
{
    EXPECT_EQ(challenges->ArtistPictureAddress("../etc/passwd"), QString());
    EXPECT_EQ(challenges->ArtistPictureAddress("ff-0006"),
              cloud->url() + "/v0/b/orbitune/o/artists_images%2fff-0006.png?alt=media");

    QImage picture;
    bool done = false;
    challenges->routines().start(challenges->GetArtistSprite("ff-0006", "Foxtrot Rock", [&](const QImage& p) {
        picture = p;
        done = true;
    }));
    ASSERT_TRUE(stepUntil([&] { return done; }));
    EXPECT_EQ(picture.size(), QSize(256, 256));
    EXPECT_NE(picture, ChallengesManager::ArtistMonogram("Foxtrot Rock"));
    EXPECT_TRUE(data->IsImageExistsInPersistenceStorage("ff-0006.png", orb::EnumPersistentFolders::challenges));

    // A refused id never reaches the storage or the disk: the artist's monogram shows.
    done = false;
    challenges->routines().start(challenges->GetArtistSprite("a/../b", "Scott Joplin", [&](const QImage& p) {
        picture = p;
        done = true;
    }));
    ASSERT_TRUE(stepUntil([&] { return done; }));
    EXPECT_EQ(picture, ChallengesManager::ArtistMonogram("Scott Joplin"));
    EXPECT_FALSE(picture.isNull());
}

// An artist the storage has no picture of gets a monogram: the same for the same name on every call, another
// colour for another name, and the initials drawn (a name that is markup is drawn as its letters).
TEST_F(ChallengesTest, ArtistsWithoutAPictureGetTheirMonogram)
{
    const auto corner = [](const QImage& image) { return image.pixelColor(4, 4); };
    const auto hasWhite = [](const QImage& image) {
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (image.pixelColor(x, y).lightness() > 240)
                    return true;
        return false;
    };
    for (const QString& name : {QStringLiteral("Scott Joplin"), QStringLiteral("<b>Ella</b> &amp;"), QStringLiteral("فيروز"),
                                QStringLiteral("  "), QString()}) {
        const QImage picture = ChallengesManager::ArtistMonogram(name);
        EXPECT_EQ(picture.size(), QSize(256, 256)) << name.toStdString();
        EXPECT_EQ(picture, ChallengesManager::ArtistMonogram(name)) << name.toStdString();
        EXPECT_TRUE(hasWhite(picture)) << "no initials drawn for " << name.toStdString();
    }
    EXPECT_NE(corner(ChallengesManager::ArtistMonogram("Scott Joplin")), corner(ChallengesManager::ArtistMonogram("Ella Fitzgerald")));
}

} // namespace
} // namespace challengestest

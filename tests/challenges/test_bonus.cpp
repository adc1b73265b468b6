// The daily bonus: when a new list is due (on an injected wall clock, clock changes included), the rows it
// fills, what an empty, failed or out-of-level draw does, and the catalogue opened while a draw is on its way.
#include <QSignalSpy>
#include <span>

#include "../common/holdproxy.h"
#include "core/ticks.h"
#include "engine/cloud/cloudauth.h"
#include "engine/net/http.h"
#include "engine/time/gameloop.h"
#include "engine/time/wallclock.h"
#include "fixture.h"

namespace challengestest {
namespace {

using accountstest::stepFrames;
using accountstest::stepUntil;
using orb::ChallengesManager;

// Local time follows the TZ that main sets, and the clock change cases below depend on that zone.
QDateTime local(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime); }

// Adds a wall clock the test can set, and helpers that draw, read and store the daily list.
class BonusTest : public ChallengesTest {
protected:
    void SetUp() override
    {
        ChallengesTest::SetUp();
        // A skip in the base SetUp returns from that method alone, so it has to be asked about
        // here.
        if (IsSkipped())
            return;
        setNow(now);
    }
    void TearDown() override
    {
        // The injected clock is shared by the whole process, so it is put back before the next
        // test.
        orb::wallclock::resetForTest();
        ChallengesTest::TearDown();
    }
    // The wall clock reads `t` now (and moves on with the loop's real time).
    void setNow(const QDateTime& t)
    {
        // Keeps the time last set, not the running one, so sums based on it stay exact while
        // frames pass.
        now = t;
        orb::wallclock::setForTest(t);
    }
    void fill()
    {
        challenges->PopulateChallengeBonusOnMainMenuAsync();
        ASSERT_TRUE(stepUntil([&] { return !challenges->isBonusFilling(); }));
    }
    // Hidden rows remain in the list of bonus items, so they are filtered out here.
    QStringList visibleNames() const
    {
        QStringList out;
        for (const orb::ChallengeRow* r : challenges->bonusRowItems())
            if (r->visible)
                out << r->artistName;
        return out;
    }
    // Stores a list as if it had been drawn on the day of drawnAt. The outer loop runs over the
    // ids, so the list keeps their order and not that of the artist table; an id missing from the
    // table adds nothing.
    void storeList(const QStringList& ids, const QDateTime& drawnAt)
    {
        QList<orb::UserArtistChallengesClass> list;
        for (const QString& id : ids)
            for (const Artist& a : std::span(kArtists, kArtistCount))
                if (id == a.mbid) {
                    orb::UserArtistChallengesClass r;
                    r.mbid = a.mbid;
                    r.name = a.name;
                    r.level = 1;
                    r.genre_tag_id = a.genre;
                    r.artist_rank = a.rank;
                    list << r;
                }
        challenges->SaveArtistChallengeBonus(list);
        // The date kept is noon of the day of the draw, whatever the hour, so lists drawn at 9:00
        // and at 15:00 fall due at the same moment.
        data->setLastChallengeBonusDate(orb::ticks::toText(QDateTime(drawnAt.date(), QTime(12, 0), Qt::LocalTime)));
    }
    QDateTime now = local(2026, 6, 10, 9);
};

// The next draw comes at noon of the following day: a list drawn on 10 June at 9:00 lasts until 11
// June at 12:00, which is 27 hours.
TEST_F(BonusTest, NewListIsDueAtNoonOfTheNextDay)
{
    data->setUserLevel(1);
    signUp("clock@example.com");
    QSignalSpy scheduled(challenges, &ChallengesManager::scheduleDailyBonusNotification);
    struct Case {
        QDateTime drawnAt;
        double hoursLeft; // real hours until the next draw
    };
    // The hours are real ones. From 28 March 9:00 to noon the next day the clock shows 27 hours
    // but 26 pass; from 24 October 15:00 it shows 21 but 22 pass.
    for (const Case& c : {Case{local(2026, 6, 10, 9), 27}, Case{local(2026, 6, 10, 12), 24}, Case{local(2026, 6, 10, 15), 21},
                          // the clocks go forward on 29 March and back on 25 October: noon stays noon
                          Case{local(2026, 3, 28, 9), 26}, Case{local(2026, 10, 24, 15), 22}}) {
        SCOPED_TRACE(c.drawnAt.toString(Qt::ISODate).toStdString());
        // The date "0" makes a draw due whatever list is stored, so each case starts with a draw
        // of its own.
        data->setLastChallengeBonusDate("0");
        setNow(c.drawnAt);
        // Signing up and the earlier cases may have scheduled notifications; after clearing, the
        // count of one belongs to this draw.
        scheduled.clear();
        fill();
        setNow(c.drawnAt); // as it was at the draw, to the millisecond
        EXPECT_FALSE(visibleNames().isEmpty());
        EXPECT_EQ(challenges->GetTimeSpanLeftForNewBonusChallenge(), qint64(c.hoursLeft * 3600 * 1000));
        ASSERT_EQ(scheduled.count(), 1);
        EXPECT_EQ(scheduled.at(0).at(0).toString(), "Daily Challenge Bonus!");
        EXPECT_EQ(scheduled.at(0).at(1).toString(), "Your challenge bonus is ready...");
        // The third argument is the delay in minutes, so 27 hours become 1620.
        EXPECT_NEAR(scheduled.at(0).at(2).toDouble(), c.hoursLeft * 60, 0.5); // the draw took a few frames
        // A minute before noon the list still holds; at noon a new one is due.
        setNow(now.addMSecs(challenges->GetTimeSpanLeftForNewBonusChallenge() - 60000));
        EXPECT_GT(challenges->GetTimeSpanLeftForNewBonusChallenge(), 0);
        // The clock stood one minute before the computed moment, so this lands on it; reading
        // 12:00 local time proves the sum right across a clock change.
        setNow(now.addSecs(60));
        EXPECT_EQ(now.time(), QTime(12, 0));
        EXPECT_LE(challenges->GetTimeSpanLeftForNewBonusChallenge(), 0);
    }
}

TEST_F(BonusTest, ThreeRowsFromFiveStoredRecords)
{
    // Level 3 reaches all five stored artists, whose highest rank is 2, so the cut to three is due
    // to the number of rows and not to locking.
    data->setUserLevel(3);
    signUp("five@example.com");
    storeList({"dd-0004", "ff-0006", "jj-0010", "gg-0007", "bb-0002"}, now);
    fill();
    EXPECT_EQ(visibleNames(), (QStringList{"Delta New", "Foxtrot Rock", "Juliet Country"}));
    EXPECT_EQ(challenges->challengeBonusDict.size(), 3);
    // The genre kept for the bonus tab is that of the first row, Delta New.
    EXPECT_EQ(challenges->enumGenreBonusTabGenre, 2);

    // Pressing a row opens the catalogue on its artist's genre, where the artist comes first, in bold.
    QSignalSpy pressed(challenges, &ChallengesManager::bonusRowPressed);
    // Rows count from zero, so this is Foxtrot Rock, whose genre 1 is rock.
    challenges->bonusRowItems().at(1)->OnClick_Row();
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 1);
    fillCatalogue(orb::GameGenreEnum::rock);
    ASSERT_FALSE(challenges->shownRows().isEmpty());
    const orb::ChallengeRow* first = challenges->shownRows().first();
    EXPECT_EQ(first->artistName, "Foxtrot Rock");
    EXPECT_TRUE(first->bonus);
    EXPECT_TRUE(first->nameBold);
    EXPECT_EQ(first->background, orb::UIArtistChallengeManager::BonusRowArtist);
    EXPECT_EQ(first->record.enumChallengeBonus, orb::EnumChallengeBonus::TripleLife);
}

// Four of the six unlocked artists are stored at level 6, which is completed. That leaves Hotel,
// still at level 4, and Juliet, never played, so the outcome is fixed however the draw falls.
TEST_F(BonusTest, CompletedArtistsAreNeverDrawnButArtistsInProgressAre)
{
    data->setUserLevel(1); // unlocks aa, bb, dd, ff, hh, jj
    signUp("done@example.com");
    for (const char* id : {"aa-0001", "bb-0002", "dd-0004", "ff-0006"})
        store(id, "x", 2, 6);
    store("hh-0008", "Hotel", 20, 4);
    // Signing up has already drawn a list for today, so the date is reset to get a draw that knows
    // the progress stored above.
    data->setLastChallengeBonusDate("0");
    fill();
    QStringList drawn = challenges->challengeBonusDict.keys();
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{"hh-0008", "jj-0010"}));
}

TEST_F(BonusTest, EmptyDrawKeepsTheStoredListAndRetriesLater)
{
    data->setUserLevel(1);
    signUp("empty@example.com");
    // Three days old, so a new draw is due and the stored list can tell whether it was
    // overwritten.
    storeList({"ff-0006", "dd-0004"}, now.addDays(-3));
    const QString json = data->JsonDailyChallengeBonus(), date = data->LastChallengeBonusDate();
    data->setUserLevel(0); // nothing unlocked: the service draws nobody
    // A short delay lets the test reach the retry by moving the loop 1.2 seconds on.
    challenges->settings.BonusRetrySeconds = 1;
    fill();
    // An empty draw must not replace the list or count as today's draw, or no retry would follow
    // before the next noon. The rows are hidden all the same.
    EXPECT_EQ(data->JsonDailyChallengeBonus(), json);
    EXPECT_EQ(data->LastChallengeBonusDate(), date);
    EXPECT_TRUE(visibleNames().isEmpty());
    EXPECT_TRUE(challenges->challengeBonusDict.isEmpty());

    data->setUserLevel(1);
    orb::GameLoop::instance().advance(1.2);
    ASSERT_TRUE(stepUntil([&] { return !visibleNames().isEmpty() && !challenges->isBonusFilling(); }));
    // The changed date shows that the rows come from the retry's own draw and not from the old
    // list.
    EXPECT_NE(data->LastChallengeBonusDate(), date);
}

// Unlike an empty draw, a failed request leaves the rows and the bonus dictionary on show as they
// were.
TEST_F(BonusTest, FailedDrawLeavesEverythingAsItWas)
{
    data->setUserLevel(1);
    signUp("failed@example.com");
    fill();
    const QStringList rows = visibleNames();
    ASSERT_FALSE(rows.isEmpty());
    const QString json = data->JsonDailyChallengeBonus();
    data->setLastChallengeBonusDate("0");
    // Nothing answers at this address, so the request fails.
    api->BaseURLChallenge = "http://127.0.0.1:9/api/challenge";
    fill();
    EXPECT_EQ(visibleNames(), rows);
    EXPECT_EQ(data->JsonDailyChallengeBonus(), json);
    EXPECT_EQ(data->LastChallengeBonusDate(), "0");
    EXPECT_EQ(challenges->challengeBonusDict.size(), rows.size());
}

// The list is from today and not yet due, but its ranks 5 and 3 are above a level 1 player, and
// that alone calls for a new draw.
TEST_F(BonusTest, ListAboveThePlayersLevelIsDrawnAgainOnce)
{
    data->setUserLevel(1);
    signUp("high@example.com");
    storeList({"ee-0005", "ii-0009"}, now); // drawn for a level-5 player earlier today
    fill();
    const QStringList drawn = visibleNames();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_FALSE(drawn.contains("Epsilon Locked"));
    EXPECT_EQ(data->LastChallengeBonusDate(), orb::ticks::toText(QDateTime(now.date(), QTime(12, 0), Qt::LocalTime)));
    for (const orb::ChallengeRow* r : challenges->bonusRowItems()) {
        if (r->visible)
            EXPECT_LE(r->record.artist_rank, 1);
    }
}

TEST_F(BonusTest, SignOutHidesTheRowsAndCancelsTheNotification)
{
    data->setUserLevel(1);
    signUp("leaving@example.com");
    // No fill is needed here, because signUp already waits for the first bonus filling.
    ASSERT_FALSE(visibleNames().isEmpty());
    QSignalSpy cancelled(challenges, &ChallengesManager::cancelDailyBonusNotification);
    signOut();
    ASSERT_TRUE(stepUntil([&] { return !challenges->isBonusFilling(); }));
    // More than one cancel is accepted; what counts is that the reminder does not outlive the
    // sign-in.
    EXPECT_GE(cancelled.count(), 1);
    EXPECT_TRUE(visibleNames().isEmpty());
    EXPECT_TRUE(challenges->challengeBonusDict.isEmpty());
}

TEST_F(BonusTest, CatalogueOpenedBeforeTheDrawEndsShowsTheDrawnArtistWithItsBonus)
{
    data->setUserLevel(1);
    const QString uid = signUp("early@example.com");
    // Everyone else is completed, so the draw can only give Foxtrot Rock.
    for (const char* id : {"aa-0001", "bb-0002", "dd-0004", "hh-0008", "jj-0010"})
        store(id, "x", 2, 6);
    signOut();
    ASSERT_TRUE(challenges->challengeBonusDict.isEmpty());

    // The next sign-in's draw waits in a proxy while the player opens the catalogue.
    orbtest::HoldProxy proxy(quint16(QUrl(web->url()).port()));
    const QString direct = api->BaseURLChallenge;
    QUrl held(direct);
    held.setPort(proxy.port());
    api->BaseURLChallenge = held.toString();
    proxy.holdReplies(true);
    data->setLastChallengeBonusDate("0");
    orb::AuthClient::instance().signInWithCredential(orb::AuthCredential::fromEmail("early@example.com", "s3cret-pass"));
    ASSERT_TRUE(stepUntil([&] { return auth->UserLoginDetails.userId == uid && proxy.heldReplies() > 0; }));
    ASSERT_TRUE(challenges->isBonusFilling());
    api->BaseURLChallenge = direct;
    challenges->PopulateChallengesPanelAsync(orb::GameGenreEnum::rock, false);
    // The catalogue's own answer is in before the draw's.
    ASSERT_TRUE(stepUntil([] { return orb::HttpClient::inFlight() == 1; }));
    stepFrames(5);

    proxy.holdReplies(false);
    ASSERT_TRUE(stepUntil([&] { return !challenges->isBonusFilling() && !challenges->isFilling(); }));
    stepFrames(2);
    ASSERT_EQ(challenges->challengeBonusDict.keys(), QStringList{"ff-0006"});
    const orb::ChallengeRow* row = shownRow("Foxtrot Rock");
    ASSERT_NE(row, nullptr) << shownNames().join(", ").toStdString();
    EXPECT_TRUE(row->bonus) << "the row was drawn before the draw ended and kept without its bonus";
    EXPECT_EQ(row->record.enumChallengeBonus, orb::EnumChallengeBonus::TripleLife);
}

} // namespace
} // namespace challengestest

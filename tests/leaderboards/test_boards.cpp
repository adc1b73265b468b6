// The three leaderboard panels and the profile card against the real hosted-backend stand-in: ordering and
// crowns, the memory cache and its change listener, the extra row, superseded and failed fills, the flag
// table and the picture rules.
#include <QFile>
#include <QJsonDocument>

#include "boardsfixture.h"
#include "engine/net/http.h"
#include "leaderboards/leaderboardpictures.h"
#include "engine/time/gameloop.h"
#include "services/geocountry.h"

using namespace orb;

namespace boardstest {

TEST_F(Boards, GenreRowsRunFromTheHighestScoreWithCrownsOnTheTopThree)
{
    // The keys run in a different order from the scores, so the expected ranking can come only
    // from sorting by score.
    seed(QStringLiteral("Leaders/rock"), QJsonObject{{"p1", entry("Ten", 10)},   {"p2", entry("Forty", 40)},
                                                     {"p3", entry("Twenty", 20)}, {"p4", entry("Fifty", 50)},
                                                     {"p5", entry("Thirty", 30)}});
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::rock));
    EXPECT_EQ(drawn(), QStringList({"1 Fifty 50", "2 Forty 40", "3 Thirty 30", "4 Twenty 20", "5 Ten 10"}));
    const QStringList crowns = genres->settings.FirstPlacesCrownColor;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Indexes 0 to 2, the ranks 1 to 3, are bold and crowned, each in its own colour from the
        // settings; ranks 4 and 5 have neither.
        EXPECT_EQ(row(i)->bold, i < 3);
        EXPECT_EQ(row(i)->crownVisible, i < 3);
        if (i < 3) {
            EXPECT_EQ(row(i)->crownColor, QColor(crowns[i]));
        }
        EXPECT_TRUE(row(i)->roundVisible);
    }
    EXPECT_FALSE(screen->loadingVisible());
    EXPECT_EQ(genres->targetToAutoScoll, nullptr);   // a guest has no row of their own
}

TEST_F(Boards, EqualScoresKeepTheOrderReadAndTheOwnRowIsHighlighted)
{
    const QString me = signIn("me@example.com", "Me", "Chile", "Graphics/Avatar/male/1");
    // The player's uid is the entry's key, which is how the board can tell that this row is his
    // own.
    seed(QStringLiteral("Leaders/pop"), QJsonObject{{"a1", entry("First", 7)}, {"a2", entry("Second", 7)},
                                                    {me, entry("Me", 9)},     {"a3", entry("Third", 7)}});
    const QList<LeaderBoardRow> list = await(db->RetriveLeaderBoardAsync(GameGenreEnum::pop));
    QStringList order;
    for (const LeaderBoardRow& r : list)
        order << r.name;
    // The database hands the list over lowest score first, with equal scores in key order: three
    // sevens as a1, a2, a3, then the nine.
    EXPECT_EQ(order, QStringList({"First", "Second", "Third", "Me"}));

    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::pop));
    // The panel draws that list from its end, so the nine gets rank 1 and the tied sevens come out
    // reversed: Third, Second, First.
    EXPECT_EQ(drawn(), QStringList({"1 Me 9", "2 Third 7", "3 Second 7", "4 First 7"}));
    // The own row is also the one to scroll to, here the top row.
    EXPECT_EQ(genres->targetToAutoScoll, row(0));
    EXPECT_EQ(row(0)->textColor, QColor(genres->settings.YourUserIdHighlightColor));
    EXPECT_EQ(row(1)->textColor, QColor(Qt::white));
    EXPECT_EQ(screen->extraRow(), nullptr);   // genre boards have none
}

TEST_F(Boards, AnEmptyGenreIsNeitherCachedNorListenedToAndIsReadAgain)
{
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::latin));
    EXPECT_TRUE(drawn().isEmpty());
    EXPECT_FALSE(genres->updateGenrerDict.contains("latin"));
    // The trigger list holds the genres whose first notice is still awaited, so an empty list
    // shows that no listener was added for this one.
    EXPECT_TRUE(db->firstTimeChangedTriggerList.isEmpty());

    seed(QStringLiteral("Leaders/latin"), QJsonObject{{"l1", entry("Late", 5)}});
    // Without a cache entry the second fill has to go to the database, and so it finds the entry
    // seeded in between. Had the empty result been cached, the panel would stay blank.
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::latin));
    EXPECT_EQ(drawn(), QStringList({"1 Late 5"}));
    EXPECT_TRUE(genres->updateGenrerDict.contains("latin"));
}

TEST_F(Boards, AChangeNoticeRefreshesTheCacheButTheFirstNoticeIsSkipped)
{
    seed(QStringLiteral("Leaders/hiphop"), QJsonObject{{"h1", entry("One", 100)}, {"h2", entry("Two", 200)}});
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::hip_hop));
    // The same genre has two spellings: "hiphop" in database paths and in this list, "hip_hop" as
    // the key of the memory cache.
    EXPECT_EQ(db->firstTimeChangedTriggerList, QStringList({"hiphop"}));
    // The listener's first notice brings the data just loaded; it is skipped, the cache stays as read.
    ASSERT_TRUE(stepUntil([&] { return db->firstTimeChangedTriggerList.isEmpty(); }));
    EXPECT_EQ(genres->updateGenrerDict.value("hip_hop").size(), 2);

    // Only a child is written this time, which makes the listener report a change to a list that
    // is already cached.
    seed(QStringLiteral("Leaders/hiphop/h3"), entry("Three", 300));
    // No fill runs during this wait, so the third entry can reach the cache only through the
    // listener.
    ASSERT_TRUE(stepUntil([&] { return genres->updateGenrerDict.value("hip_hop").size() == 3; }));
    EXPECT_EQ(drawn(), QStringList({"1 Two 200", "2 One 100"}));   // shown at the next filling, not at once
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::hip_hop));
    EXPECT_EQ(drawn(), QStringList({"1 Three 300", "2 Two 200", "3 One 100"}));
}

TEST_F(Boards, ExperienceListGivesAPlayerOutsideItTheExtraRow)
{
    seed(QStringLiteral("users/x1"), player("Top", 9000, 12, "Japan"));
    seed(QStringLiteral("users/x2"), player("Mid", 5000, 8));
    // A guest gets the list and nothing more.
    screen->ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalXPleaderBoard;
    await(xp->PopulateXPLeaderBoardPanelAsync());
    EXPECT_EQ(drawn(), QStringList({"1 Top 9000", "2 Mid 5000"}));
    // The guest's list holds two players out of a possible 100, and no extra row is made for
    // someone without an account.
    EXPECT_EQ(xp->P_LeaderBoardXPRowPrefabAbove100(), nullptr);
    EXPECT_FALSE(row(0)->roundVisible);

    // A signed-in player has an experience record of his own, so he is outside only a full list: fill it
    // with players who all have more than he will.
    QJsonObject crowd;
    // Together with the loop this makes exactly 100 players, the row limit. The padded keys run
    // from x003 to x100, and the totals fall from 4970 for P3 (5000 - 30) to 4000 for P100, all
    // above the 777 set below.
    crowd.insert(QStringLiteral("x1"), player("Top", 9000, 12, "Japan"));
    crowd.insert(QStringLiteral("x2"), player("Mid", 5000, 8));
    for (int i = 3; i <= 100; ++i)
        crowd.insert(QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0')), player(QStringLiteral("P%1").arg(i), 5000 - i * 10));
    seed(QStringLiteral("users"), crowd);
    // The guest's fill left its two rows in the cache; without clearing it the crowd would not be
    // read.
    xp->ClearLeaderBoardXPCaching();

    // The account is created after the crowd, because that seed writes the whole users node, where
    // players' records live.
    signIn("outside@example.com", "Outsider", "Korea South", "Graphics/Avatar/female/2");
    data->setUserTotalKP(777);
    data->setUserLevel(3);
    await(xp->PopulateXPLeaderBoardPanelAsync());
    QStringList rows = drawn();
    // 100 ranked rows plus the extra one. Its rank text is "100+" because his real place is not
    // known from the list.
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows.mid(0, 3), QStringList({"1 Top 9000", "2 Mid 5000", "3 P3 4970"}));
    EXPECT_EQ(rows.last(), "100+ Outsider 777");
    LeaderBoardRowPrefab* extra = xp->P_LeaderBoardXPRowPrefabAbove100();
    ASSERT_NE(extra, nullptr);
    // The extra row is the last in the list, at index 100 counting from zero, and its texts come
    // from the signed-in player's own data, not from a list entry.
    EXPECT_EQ(extra, row(100));
    EXPECT_EQ(extra->UserLevel, "3");
    EXPECT_EQ(extra->CountryImage, "qrc:/assets/Graphics/flags/kr.svg");
    EXPECT_EQ(extra->PhotoSource, "qrc:/assets/Graphics/Avatar/female/2.svg");
    EXPECT_FALSE(extra->crownVisible);
    EXPECT_FALSE(extra->roundVisible);
    // This row does not open a profile card, unlike the ranked rows.
    EXPECT_FALSE(extra->clickable);
    EXPECT_TRUE(extra->rankFitsBox);
    EXPECT_EQ(extra->backColor, QColor(xp->settings.Above100Color));
    EXPECT_EQ(xp->targetToAutoScoll, extra);

    // Filling again replaces the extra row; clearing the cache reads the list again.
    xp->ClearLeaderBoardXPCaching();
    // This overwrites the player P3 instead of adding one, so the list stays at exactly 100 and
    // the outsider stays outside. The new 7000 lands between 9000 and 5000.
    seed(QStringLiteral("users/x003"), player("New", 7000));
    await(xp->PopulateXPLeaderBoardPanelAsync());
    rows = drawn();
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows.mid(0, 3), QStringList({"1 Top 9000", "2 New 7000", "3 Mid 5000"}));
    EXPECT_EQ(rows.last(), "100+ Outsider 777");
}

TEST_F(Boards, TournamentStandingsDrawHighestFirstAndAnOutsiderGetsOneExtraRow)
{
    // The standings are seeded out of order as well: 5, 9, 7 must be drawn as 9, 7, 5.
    seed(QStringLiteral("Tournaments/Daily"), QJsonObject{{"t1", entry("Five", 5)}, {"t2", entry("Nine", 9)}, {"t3", entry("Seven", 7)}});
    await(tournaments->PopulateTournamentPanelAsync(EnumTournamentType::Daily));
    EXPECT_EQ(drawn(), QStringList({"1 Nine 9", "2 Seven 7", "3 Five 5"}));

    signIn("daily@example.com", "Daily", "Chile", "");
    // A conspicuous total, so it would be easy to see if it leaked into the extra row in place of
    // the dash.
    data->setUserTotalKP(123456);
    // The second pass proves that a refill replaces the extra row; if it were only appended, the
    // list would end with two of them.
    for (int i = 0; i < 2; ++i) {
        await(tournaments->PopulateTournamentPanelAsync(EnumTournamentType::Daily));
        // Lifetime experience is no tournament score: the extra row shows none.
        EXPECT_EQ(drawn(), QStringList({"1 Nine 9", "2 Seven 7", "3 Five 5", "100+ Daily -"}));
    }
    await(tournaments->PopulateTournamentPanelAsync(EnumTournamentType::Weekly));
    EXPECT_TRUE(drawn().isEmpty());   // no standings: nothing drawn, no extra row
    // As with an empty genre, an empty tournament is not cached, so a later opening reads it
    // again.
    EXPECT_FALSE(tournaments->updateGenrerDict.contains("Weekly"));
}

TEST_F(Boards, ALaterFillSupersedesAnEarlierOneStillReading)
{
    seed(QStringLiteral("users/x1"), player("Top", 9000));
    seed(QStringLiteral("Leaders/dance"), QJsonObject{{"d1", entry("Dancer", 42)}});
    // A guest gets no extra row, so the check for an orphan one means something only with a
    // signed-in player.
    signIn("late@example.com", "Late", "Chile", "");
    screen->ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalXPleaderBoard;
    // The first fill is started but not awaited, so it is still reading when the genre fill
    // begins. Both draw into the same screen, and the one started last must win whichever answer
    // arrives first.
    Task<void> first = xp->PopulateXPLeaderBoardPanelAsync();
    screen->ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalLeaderBoard;
    Task<void> second = genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::dance);
    // While a list loads the tab strip takes no presses.
    EXPECT_TRUE(screen->loadingVisible());
    EXPECT_FALSE(screen->tabsInteractable());
    LeaderBoardTab* before = screen->selectedTab();
    // A press on the last tab while loading has to leave the selection where it was.
    screen->OnClick_Tab(int(screen->tabList().size()) - 1);
    EXPECT_EQ(screen->selectedTab(), before);
    // The superseded task still has to finish; it only gives up its right to draw.
    ASSERT_TRUE(stepUntil([&] { return first.isReady() && second.isReady(); }));
    // A few more frames give a late draw by the first fill the chance to show itself before the
    // rows are compared.
    stepFrames(3);
    EXPECT_EQ(drawn(), QStringList({"1 Dancer 42"}));   // no experience rows, no orphan extra row
    EXPECT_EQ(screen->extraRow(), nullptr);
    EXPECT_FALSE(screen->loadingVisible());
}

TEST_F(Boards, AFailedReadLeavesThePanelUsableSaysWhyAndTheNextOpeningRetries)
{
    server->stop();
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::country));
    // The loading state must end on failure too, or the tab strip would stay blocked and the
    // player could not move on.
    EXPECT_FALSE(screen->loadingVisible());
    EXPECT_TRUE(screen->tabsInteractable());
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs().first()->type(), EnumDialogMessageType::NoInternet);
    // A failed read leaves no cache entry; one would make the next opening show an empty list
    // instead of trying again.
    EXPECT_FALSE(genres->updateGenrerDict.contains("country"));

    ASSERT_TRUE(server->restart());
    seed(QStringLiteral("Leaders/country"), QJsonObject{{"c1", entry("Back", 11)}});
    // No genre is named here: opening the screen repeats the fill for the board last asked for,
    // and now finds the server back.
    screen->Opened();
    ASSERT_TRUE(stepUntil([&] { return !drawn().isEmpty(); }));
    EXPECT_EQ(drawn(), QStringList({"1 Back 11"}));

    // A profile card whose challenges cannot be read is not opened; the dialog says why.
    server->stop();
    // The row was drawn while the server was up, so the tap itself is valid and only the reading
    // of the challenges fails.
    await(genres->OnClick_UserProfileAsync(row(0)));
    EXPECT_EQ(ui->GetCurrentActiveSubName(), "");
    ASSERT_FALSE(dialogs().isEmpty());   // the first card may have faded out by now
    // The last dialog is the one to check, since the card from the failed fill may still be in the
    // list ahead of it.
    EXPECT_EQ(dialogs().last()->type(), EnumDialogMessageType::NoInternet);
    EXPECT_EQ(dialogs().last()->rawText(), LeaderBoardScreenSettings().TextProfileReadFailed);
}

TEST_F(Boards, TheProfileCardListsChallengesFurthestFirstWithTheCompletedLook)
{
    seed(QStringLiteral("Leaders/rock"), QJsonObject{{"pa", entry("Artisan", 80, "Italy", "Graphics/Avatar/female/4", 6, 9)},
                                                     {"pb", entry("Beginner", 20)}});
    auto challenge = [](const QString& name, int level) {
        return QJsonObject{{"artistname", name}, {"level", level}, {"genretagid", 1}};
    };
    seed(QStringLiteral("users/pa/challenges/artists"),
         QJsonObject{{"a-two", challenge("Two Tone", 2)}, {"b-six", challenge("Six Strings", 6)}, {"c-four", challenge("Four Tops", 4)}});
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::rock));

    screen->OnClick_Row(0);
    ASSERT_TRUE(stepUntil([&] { return profile->rowList().size() == 3 && ui->GetCurrentActiveSubName() == "UserProfilePopup"; }));
    EXPECT_EQ(profile->textUserName(), "Artisan");
    EXPECT_EQ(profile->textLeaderBoardRank(), "#1");
    EXPECT_EQ(profile->textUserLevel(), "9");
    EXPECT_EQ(profile->textXPPoints(), "80");
    EXPECT_EQ(profile->imageCountry(), "qrc:/assets/Graphics/flags/it.svg");
    EXPECT_FALSE(profile->noChallengesShown());
    QStringList names;
    for (const ChallengeRowItem* c : profile->rowList())
        names << QStringLiteral("%1:%2:%3").arg(c->TextArtist).arg(c->greenMarks).arg(c->completed);
    EXPECT_EQ(names, QStringList({"Six Strings:5:1", "Four Tops:3:0", "Two Tone:1:0"}));
    EXPECT_EQ(profile->rowList().first()->ImageBackground, UIUserProfileSettings().CompletedRowArtist);
    EXPECT_EQ(profile->rowList().last()->ImageBackground, UIUserProfileSettings().InProgressRowArtist);

    // A second tap replaces every row of the first; a player without challenges shows the empty text.
    await(profile->PopulateFieldsAsync(row(1)));
    EXPECT_TRUE(profile->rowList().isEmpty());
    EXPECT_TRUE(profile->noChallengesShown());
    EXPECT_EQ(profile->textUserName(), "Beginner");
}

class BoardsHeldBack : public Boards {
protected:
    bool throughProxy() const override { return true; }
};

TEST_F(BoardsHeldBack, AProfileCardWhoseReadReturnsAfterTheBoardWasLeftStaysClosed)
{
    seed(QStringLiteral("Leaders/rock"), QJsonObject{{"pa", entry("Artisan", 80)}});
    ui->ShowLeaderBoardPanel();
    GameLoop::instance().advance(1.0);
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::rock));
    ASSERT_FALSE(drawn().isEmpty());

    proxy->holdReplies(true);
    screen->OnClick_Row(0);
    ASSERT_TRUE(stepUntil([&] { return proxy->heldReplies() > 0; }));
    ui->ShowMainMenu();
    GameLoop::instance().advance(1.0);
    ASSERT_EQ(ui->currentActiveUI()->name(), "MainMenuPanel");
    proxy->holdReplies(false);
    ASSERT_TRUE(stepUntil([] { return HttpClient::inFlight() == 0; }));
    GameLoop::instance().advance(1.0);
    EXPECT_NE(ui->GetCurrentActiveSubName(), "UserProfilePopup") << "the card slid in over the main menu";

    // Back on the board, a tap opens the card as before.
    ui->ShowLeaderBoardPanel();
    GameLoop::instance().advance(1.0);
    await(genres->PopulateLeaderBoardPanelAsync(GameGenreEnum::rock));
    screen->OnClick_Row(0);
    ASSERT_TRUE(stepUntil([&] { return ui->GetCurrentActiveSubName() == "UserProfilePopup"; }));
}

TEST_F(Boards, StoredChallengeLevelsOutsideOneToSixAreClamped)
{
    seed(QStringLiteral("users/pz/challenges/artists"),
         QJsonObject{{"a-high", QJsonObject{{"artistname", "High"}, {"level", 99}, {"genretagid", 1}}},
                     {"b-low", QJsonObject{{"artistname", "Low"}, {"level", -3}, {"genretagid", 1}}}});
    const QList<UserArtistChallengesClass> read = await(db->RetriveChallengesFromUserAsync("pz"));
    ASSERT_EQ(read.size(), 2);
    // The clamp happens while reading, so callers of the database model see only levels from 1 to
    // 6: 99 becomes 6 and -3 becomes 1. Neither entry is dropped, and key order is kept.
    EXPECT_EQ(read[0].level, 6);
    EXPECT_EQ(read[1].level, 1);
}

TEST(LeaderBoardPictures, EveryCountryNameHasItsBundledFlagAndWithdrawnNamesHaveNone)
{
    const QStringList names = GeoCountry::CountryNames();
    // The count guards the loop below: with a shortened or empty name table it would pass without
    // checking much.
    ASSERT_EQ(names.size(), 238);
    for (const QString& name : names) {
        const QString flag = LeaderBoardPictures::flagFor(name);
        SCOPED_TRACE(name.toStdString());
        // Cutting three characters turns "qrc:/assets" into ":/assets", the form in which QFile
        // opens bundled resources.
        EXPECT_TRUE(QFile::exists(flag.mid(3))) << flag.toStdString();
        const bool withdrawn = name == "Netherlands Antilles" || name == "Serbia and Montenegro";
        // The comparison works both ways: the two withdrawn names must get the no-flag picture,
        // and every other name must not fall back to it.
        EXPECT_EQ(flag == LeaderBoardPictures::noFlag(), withdrawn);
    }
    // These are names whose code cannot be guessed from the first letters or that contain
    // punctuation, such as Swaziland with "sz" and the Holy See with "va".
    const QList<QPair<QString, QString>> samples{{"Chile", "cl"}, {"Korea South", "kr"}, {"Korea North", "kp"},
                                                 {"Viet Nam", "vn"}, {"United Kingdom", "gb"}, {"Cote D'Ivoire", "ci"},
                                                 {"Holy See (Vatican City State)", "va"}, {"Swaziland", "sz"}};
    for (const auto& [name, code] : samples)
        EXPECT_EQ(LeaderBoardPictures::flagFor(name), "qrc:/assets/Graphics/flags/" + code + ".svg") << name.toStdString();
    // Text from outside never becomes a path.
    for (const QString& text : {QString("Unknown"), QString(), QString("../../Avatar/male/1"), QString("cl"), QString("chile")})
        EXPECT_EQ(LeaderBoardPictures::flagFor(text), LeaderBoardPictures::noFlag()) << text.toStdString();
}

TEST(LeaderBoardPictures, APhotoIsAnHttpsAddressOrOneOfOurAvatars)
{
    const QString fallback = "qrc:/assets/Graphics/Avatar/User-Login.svg";
    struct Case {
        QString photourl, resource, web;
    };
    // Each case gives the stored text, the bundled picture and the web address, if one is
    // accepted. A web photo still carries the fallback picture, so there is something to draw
    // without it. Avatars go up to number 6, so male/7 falls back, as do plain http, other schemes
    // and an https address with no host.
    const QList<Case> cases{
        {"Graphics/Avatar/male/1", "qrc:/assets/Graphics/Avatar/male/1.svg", ""},
        {"Graphics/Avatar/female/6", "qrc:/assets/Graphics/Avatar/female/6.svg", ""},
        {"Graphics/Avatar/User-Login", fallback, ""},
        {"https://pictures.example.com/p/7.png", fallback, "https://pictures.example.com/p/7.png"},
        {"https://graph.facebook.com/1234/picture", fallback, "https://graph.facebook.com/1234/picture/?height=300&width=300"},
        {"http://pictures.example.com/p/7.png", fallback, ""},
        {"Graphics/Avatar/male/7", fallback, ""},
        {"Graphics/Avatar/male/../../flags/cl", fallback, ""},
        {"file:///etc/passwd", fallback, ""},
        {"javascript:alert(1)", fallback, ""},
        {"https://", fallback, ""},
        {"", fallback, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photourl.toStdString());
        const LeaderBoardPictures::Photo photo = LeaderBoardPictures::photoFor(c.photourl);
        EXPECT_EQ(photo.resource, c.resource);
        // The web address is optional, and a missing one is compared as an empty string.
        EXPECT_EQ(photo.web ? photo.web->toString() : QString(), c.web);
        // Whatever the input, the bundled picture named in the result must really exist among the
        // resources.
        EXPECT_TRUE(QFile::exists(photo.resource.mid(3)));
    }
}

} // namespace boardstest

namespace boardstest {

TEST_F(Boards, OpeningTheScreenReadsTheExperienceListOnlyWhileItsTabIsActive)
{
    seed(QStringLiteral("users/x1"), player("Top", 9000));
    seed(QStringLiteral("Leaders/rock"), QJsonObject{{"r1", entry("Rocker", 70)}});
    ASSERT_EQ(screen->selectedTab()->text, "XP");   // the experience tab leads and starts selected
    // Nothing is filled by hand in this test: opening the panel must itself start the read for the
    // selected tab.
    ui->OnClick_HighScoreBoardsPanel();
    ASSERT_TRUE(stepUntil([&] { return drawn() == QStringList({"1 Top 9000"}); }));
    // Advancing the loop by one second carries the panel change to its end, so the current panel
    // is settled before it is checked.
    GameLoop::instance().advance(1.0);   // the slide
    EXPECT_EQ(ui->currentActiveUI()->name(), "LeaderBoardPanel");

    // Index 0 is the experience tab, so 1 is the first of the genres.
    screen->OnClick_Tab(1);   // rock, the first genre
    ASSERT_TRUE(stepUntil([&] { return drawn() == QStringList({"1 Rocker 70"}); }));
    // Leaving for the main menu and coming back must not return the screen to the experience tab.
    // If the opening always read the experience list, "Top" would replace "Rocker" in the shared
    // rows.
    ui->ShowMainMenu();
    GameLoop::instance().advance(1.0);
    ui->OnClick_HighScoreBoardsPanel();
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(ui->currentActiveUI()->name(), "LeaderBoardPanel");
    EXPECT_EQ(drawn(), QStringList({"1 Rocker 70"}));   // the selected genre stays
    EXPECT_EQ(screen->selectedTab()->text, "rock");
}

} // namespace boardstest

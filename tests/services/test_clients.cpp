// The web-service clients against the real service on loopback: addresses, the spare share, credentials,
// reply mapping, challenge and tournament lists, the country lookup, error reports and feedback mail.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/base/log.h"
#include "engine/time/routine.h"
#include "services/apichallengecontroller.h"
#include "services/apiemailcontroller.h"
#include "services/apierrorcontroller.h"
#include "engine/base/prefs.h"
#include "services/apiquestioncontroller.h"
#include "services/apitournamentcontroller.h"
#include "services/geocountry.h"
#include "ui/uicontroller.h"
#include "webservice.h"

using namespace orb;
using orbtest::stepFrames;
using orbtest::stepUntil;

namespace {

// Builds one clip of the bank in the form the service loads. The license id is the same 2 for each
// clip, which lets a test check it whichever clips are drawn.
QJsonObject clip(const QString& id, const QString& genre, int year, const QJsonArray& questions,
                 const QString& artist = {})
{
    QJsonObject c{{QStringLiteral("youtube_id"), id}, {QStringLiteral("title"), QStringLiteral("Clip ") + id},
                  {QStringLiteral("genre"), genre},   {QStringLiteral("year"), year},
                  {QStringLiteral("license_id"), 2},  {QStringLiteral("questions"), questions}};
    if (!artist.isEmpty())
        c.insert(QStringLiteral("artist_mbid"), artist);
    return c;
}

// The correct answer counts from 1: with the answers A to D, 2 means "B". The difficulty uses the
// service's scale, where 3 is "normal".
QJsonObject question(const QString& title, const QStringList& answers, int correct, int difficulty)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("answers"), QJsonArray::fromStringList(answers)},
            {QStringLiteral("correct_answer"), correct},
            {QStringLiteral("difficulty"), difficulty}};
}

// The artists share genre tag 1, so a query with that tag can reach each of them and only the rank
// or an ignore list tells them apart.
QJsonObject artist(const QString& mbid, int rank)
{
    return {{QStringLiteral("mbid"), mbid}, {QStringLiteral("name"), QStringLiteral("Artist ") + mbid},
            {QStringLiteral("genre_tag_id"), 1}, {QStringLiteral("artist_rank"), rank}};
}

// Fifteen rock clips at "normal", one latin clip with three answers, artists of ranks 1, 2, 3 and 30,
// two artist tournaments and one trivia tournament.
QByteArray bank()
{
    QJsonArray clips;
    // Years run from 1971 to 1985 and the first five clips belong to artist-three. Fifteen clips
    // are more than the twelve a round of ten asks for, so a reply of twelve shows the amount was
    // kept, not that the bank ran out.
    for (int i = 1; i <= 15; ++i)
        clips.append(clip(QStringLiteral("rock%1").arg(i), QStringLiteral("rock"), 1970 + i,
                          {question(QStringLiteral("Which tune is %1?").arg(i),
                                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
                                    2, 3)},
                          i <= 5 ? QStringLiteral("artist-three") : QString()));
    clips.append(clip(QStringLiteral("latin1"), QStringLiteral("latin"), 1999,
                      {question(QStringLiteral("¿Qué \"danza\" es?"),
                                {QStringLiteral("Cumbia"), QStringLiteral("Señor"), QStringLiteral("Tango")}, 3, 3)}));
    // Two of one kind and one of the other, so a count of tournaments shows which kind was asked
    // for.
    const QJsonObject tournaments{
        {QStringLiteral("artist"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("One")}},
                                              QJsonObject{{QStringLiteral("name"), QStringLiteral("Two")}}}},
        {QStringLiteral("trivia"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Three")}}}}};
    // Rank 30 lies out of reach of the low player ranks used in the challenge tests, so artist-far
    // must not turn up in their replies.
    const QJsonObject root{{QStringLiteral("clips"), clips},
                           {QStringLiteral("artists"), QJsonArray{artist(QStringLiteral("artist-one"), 1),
                                                                  artist(QStringLiteral("artist-two"), 2),
                                                                  artist(QStringLiteral("artist-three"), 3),
                                                                  artist(QStringLiteral("artist-far"), 30)}},
                           {QStringLiteral("tournaments"), tournaments}};
    return QJsonDocument(root).toJson();
}

// One service per test, with the scene's clients created the way the main scene creates them.
class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // service that did not start.
        ASSERT_TRUE(service.ok()) << service.failure().toStdString();
        service.applySettings();
        // The authorization is shared by the clients and outlives a test. It is emptied here so
        // that no test passes on the credentials an earlier one left behind.
        APIBaseClass::setAuthorization({});
    }

    // The challenge and tournament clients only read the shared authorization; in the scene the question
    // client sets it at its start.
    void startWithAuthorization()
    {
        // The question client is created for its start alone. startAll() also starts the clients a
        // test created earlier, so a test sets their fields before it calls this.
        create<APIQuestionController>();
        scene.startAll();
    }

    // Puts a client into the scene without starting it, which leaves room to set fields such as
    // UseLocalURL before scene.startAll(). Tests use the pointer while the scene exists and do not
    // delete it.
    template <class T>
    T* create()
    {
        T* c = scene.addNode(QStringLiteral("Services"))->add<T>();
        return c;
    }

    // Runs a routine to its end on the stepped loop.
    bool run(Routine routine)
    {
        // True means only that the routine ended, not that the request succeeded; the tests read
        // that from the callback and from api->error. Waiting for the end also matters because the
        // callbacks capture locals of the test by reference.
        const auto id = host.start(std::move(routine));
        return stepUntil([&] { return !host.isRunning(id); });
    }

    // The counterpart of run() for calls that hand back a Task. A ready task may still be faulted
    // or hold no value, so its result is checked separately.
    template <class T>
    bool wait(const Task<T>& task)
    {
        return stepUntil([&] { return task.isReady(); });
    }

    // Members are destroyed in reverse order: first the host with its routines, then the scene
    // with the clients those routines use, then the service they talk to. Keep this order when
    // adding a member.
    orbtest::WebService service{bank()};
    Scene scene{QStringLiteral("Game")};
    RoutineHost host;
};

using ApiQuestion = ApiTest;

TEST_F(ApiQuestion, RoundOfTenAsksForTwelveAndMapsTheReply)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    EXPECT_EQ(APIBaseClass::Authorization(),
              APIBaseClass::authenticate(orbtest::WebService::kUser, orbtest::WebService::kPassword));

    log::Capture log;
    // An empty optional means the callback was not called, which differs from a call with an empty
    // list. The counter catches a second call.
    std::optional<QList<QuizQuestion>> received;
    int calls = 0;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(10, QStringLiteral("rock"), 1960, 2025, QStringLiteral("normal"),
                                             ApiTypeEnum::genre, false, [&](auto list) {
                                                 received = std::move(list);
                                                 ++calls;
                                             })));
    // The logged address shows the amount after the spare share: 10 grows by a quarter to 12.5,
    // cut to 12.
    EXPECT_TRUE(log.contains(QStringLiteral("Questions requested from ") + service.url() +
                             QStringLiteral("/api/question/genre/12/rock/1960/2025/normal")));
    ASSERT_EQ(calls, 1) << api->error.toStdString();
    ASSERT_TRUE(received.has_value());
    ASSERT_EQ(received->size(), 12);
    // The service draws at random, so the checks keep to what the fifteen rock clips have in
    // common.
    const QuizQuestion& q = received->first();
    EXPECT_TRUE(q.Title.startsWith(QStringLiteral("Which tune is")));
    EXPECT_TRUE(q.YouTubeVideoID.startsWith(QStringLiteral("rock")));
    EXPECT_EQ(q.Answers, (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(q.CorrectAnswer, 2);
    // The bank stores only the number 2; the title "B" is filled in on the way.
    EXPECT_EQ(q.CorrectAnswerTitle, QStringLiteral("B"));
    EXPECT_EQ(q.LicenseID, 2);
}

TEST_F(ApiQuestion, ThreeAnswersAndNonAsciiTextArriveAsSent)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    std::optional<QList<QuizQuestion>> received;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(1, QStringLiteral("latin"), 1960, 2025, QStringLiteral("normal"),
                                             ApiTypeEnum::genre, false, [&](auto list) { received = std::move(list); })));
    ASSERT_TRUE(received && received->size() == 1) << api->error.toStdString();
    EXPECT_EQ(received->first().Title, QStringLiteral("¿Qué \"danza\" es?"));
    EXPECT_EQ(received->first().Answers, (QStringList{"Cumbia", "Señor", "Tango"}));
    EXPECT_EQ(received->first().CorrectAnswer, 3);
}

TEST_F(ApiQuestion, NothingMatchingCallsBackWithAnEmptyList)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    std::optional<QList<QuizQuestion>> received;
    int calls = 0;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(10, QStringLiteral("french"), 1960, 2025, QStringLiteral("normal"),
                                             ApiTypeEnum::genre, false, [&](auto list) {
                                                 received = std::move(list);
                                                 ++calls;
                                             })));
    // The difference from a failure: a round with no match still calls back, once, while a failed
    // request does not and sets api->error.
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->isEmpty());
}

TEST_F(ApiQuestion, ArtistQuestionsComeByTheArtistId)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    std::optional<QList<QuizQuestion>> received;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(4, QStringLiteral("artist-three"), 1960, 2025,
                                             QStringLiteral("oneartist_level3"), ApiTypeEnum::artist, false,
                                             [&](auto list) { received = std::move(list); })));
    ASSERT_TRUE(received.has_value()) << api->error.toStdString();
    EXPECT_EQ(received->size(), 5); // 4 asks for 5; the artist has five clips
}

TEST_F(ApiQuestion, UnacceptableArtistIdSendsNothingAndFails)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    log::Capture log;
    bool called = false;
    // Put into the path as it stands, this id would climb out of the artist address and turn the
    // request into one for a genre.
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(4, QStringLiteral("../genre/10/rock"), 1960, 2025,
                                             QStringLiteral("oneartist_level1"), ApiTypeEnum::artist, false,
                                             [&](auto) { called = true; })));
    EXPECT_FALSE(called);
    EXPECT_FALSE(api->error.isEmpty());
    // The missing log line is the evidence that the id was turned down before any request went
    // out.
    EXPECT_FALSE(log.contains(QStringLiteral("Questions requested from ")));
}

TEST_F(ApiQuestion, WrongCredentialsBehaveLikeANetworkFailure)
{
    // Replaces the settings from SetUp. This has to come before the start, when the question
    // client turns the settings into the shared authorization.
    service.applySettings(QStringLiteral("orbitest:not-the-password"));
    auto* api = create<APIQuestionController>();
    scene.startAll();
    log::Capture log;
    bool called = false;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(10, QStringLiteral("rock"), 1960, 2025, QStringLiteral("normal"),
                                             ApiTypeEnum::genre, false, [&](auto) { called = true; })));
    EXPECT_FALSE(called);
    EXPECT_FALSE(api->error.isEmpty());
    EXPECT_TRUE(log.contains(api->error + QStringLiteral(" at ") + service.url() + QStringLiteral("/api/question/")));
}

TEST_F(ApiQuestion, UnreachableServiceFailsWithoutCallback)
{
    auto* api = create<APIQuestionController>();
    // UseLocalURL switches the client to LocalURLQuestion. Nothing is expected to listen on port
    // 1, so the connection fails without any need to stop the service.
    api->UseLocalURL = true;
    api->LocalURLQuestion = QStringLiteral("http://127.0.0.1:1/api/question");
    scene.startAll();
    bool called = false;
    ASSERT_TRUE(run(api->GetQuestionsFromAPI(10, QStringLiteral("rock"), 1960, 2025, QStringLiteral("normal"),
                                             ApiTypeEnum::genre, false, [&](auto) { called = true; })));
    EXPECT_FALSE(called);
    EXPECT_FALSE(api->error.isEmpty());
}

TEST_F(ApiQuestion, StreamAddresses)
{
    auto* api = create<APIQuestionController>();
    scene.startAll();
    EXPECT_EQ(api->APIStringBuilder(QStringLiteral("rock1")), service.url() + QStringLiteral("/api/stream/rock1"));
    // A slash would add a segment to the path, so such an id yields an empty address instead of a
    // changed one.
    EXPECT_EQ(api->APIStringBuilder(QStringLiteral("a/b")), QString());
    // Only clips with media have a stream; this bank has none, so the service refuses and nothing comes back.
    bool called = false;
    ASSERT_TRUE(run(api->GetYouTubeURL(QStringLiteral("rock1"), [&](QString) { called = true; })));
    EXPECT_FALSE(called);
    EXPECT_FALSE(api->error.isEmpty());
}

// The flags build on each other: hasList counts only if readable is true, and count only if
// hasList is. They are separate because "null" can be read but holds no list, whereas "[]" holds a
// list of none.
struct ReplyCase {
    const char* name;
    QByteArray body;
    bool readable;
    bool hasList;
    int count;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ApiQuestionReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ApiQuestionReply, IsReadAsTheClientReadsIt)
{
    const ReplyCase c = GetParam();
    const auto reply = APIQuestionController::readReply(c.body);
    EXPECT_EQ(reply.readable, c.readable) << reply.why.toStdString();
    if (!c.readable)
        return;
    ASSERT_EQ(reply.questions.has_value(), c.hasList);
    if (c.hasList) {
        EXPECT_EQ(reply.questions->size(), c.count);
    }
}

// An object at the top or plain numbers in the array make the whole reply unreadable, though both
// are valid JSON; "[{" is not. The empty first argument leaves the suite without a prefix.
INSTANTIATE_TEST_SUITE_P(, ApiQuestionReply,
                         ::testing::Values(ReplyCase{"null", "null", true, false, 0},
                                           ReplyCase{"empty", " [] ", true, true, 0},
                                           ReplyCase{"two", R"([{"Title":"a"},{"Title":"b"}])", true, true, 2},
                                           ReplyCase{"object", R"({"Title":"a"})", false, false, 0},
                                           ReplyCase{"scalars", "[1,2]", false, false, 0},
                                           ReplyCase{"broken", "[{", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApiQuestionMapping, LowerCaseMembersFillTheSameFields)
{
    // The service sends names like YouTubeVideoID, and lower-case names must fill the same fields.
    // The unknown member has to be skipped, not treated as an error. readReply() is static and
    // needs neither scene nor service.
    const auto reply = APIQuestionController::readReply(
        R"([{"title":"T","youtubevideoid":"v1","correctanswertitle":"B","answers":["A","B","C"],
             "correctanswer":2,"licenseid":3,"ranked":7,"unknown":true}])");
    ASSERT_TRUE(reply.readable && reply.questions && reply.questions->size() == 1);
    const QuizQuestion& q = reply.questions->first();
    EXPECT_EQ(q.Title, QStringLiteral("T"));
    EXPECT_EQ(q.YouTubeVideoID, QStringLiteral("v1"));
    EXPECT_EQ(q.CorrectAnswerTitle, QStringLiteral("B"));
    EXPECT_EQ(q.Answers, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(q.CorrectAnswer, 2);
    EXPECT_EQ(q.LicenseID, 3);
    EXPECT_EQ(q.Ranked, 7);
}

struct SpareCase {
    float percentage;
    int amount;
    int asked;
};

void PrintTo(const SpareCase& c, std::ostream* os) { *os << c.percentage << "% of " << c.amount; }

class ApiSpareShare : public ::testing::TestWithParam<SpareCase> {};

TEST_P(ApiSpareShare, IsComputedInSinglePrecision)
{
    Scene scene(QStringLiteral("Game"));
    auto* api = scene.addNode(QStringLiteral("Services"))->add<APIQuestionController>();
    api->PercentageExtraRowseDeviation = GetParam().percentage;
    scene.startAll();
    EXPECT_EQ(api->amountWithSpare(GetParam().amount), GetParam().asked);
}

// The product is cut, not rounded: 15 with 25 percent is 18.75 and gives 18. In the last case
// 1.15f is stored slightly below 1.15, so the exact product is about 22.9999995; single precision
// rounds that to 23 before the cut, while double precision keeps it and the cut gives 22.
INSTANTIATE_TEST_SUITE_P(, ApiSpareShare,
                         ::testing::Values(SpareCase{25, 10, 12}, SpareCase{25, 8, 10}, SpareCase{25, 15, 18},
                                           SpareCase{0, 10, 10},
                                           // 1.15f x 20 rounds to 23 in floats; doubles would give 22.
                                           SpareCase{15, 20, 23}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the percentage is printed as an int. Two cases that differ only
                             // after the decimal point would get the same name, which gtest
                             // rejects.
                             return "percent" + std::to_string(int(info.param.percentage)) + "_round" +
                                    std::to_string(info.param.amount);
                         });

using ApiChallenge = ApiTest;

TEST_F(ApiChallenge, AddressOfALevelThreePlayerWithTwoIgnoredArtists)
{
    auto* api = create<APIChallengeController>();
    startWithAuthorization();
    const QString base = service.url() + QStringLiteral("/api/challenge");
    // The fragments follow the fixed parameters, tags first, and each part begins with "&" because
    // user_rank already opened the query. The 3 is the rank and the 17 the offset.
    EXPECT_EQ(api->APIStringBuilderGetTopArtistsByTagsByRank(
                  ApiTypeEnum::GetTopArtistsByTagsByRank, APIChallengeController::AllGenresTagFragment(),
                  APIChallengeController::IgnoreFragment({QStringLiteral("artist-one"), QStringLiteral("artist-two")}),
                  3, 17),
              base + QStringLiteral("/GetTopArtistsByTagsByRank?user_rank=3&offset=17&tag_id=1&tag_id=2&tag_id=4"
                                    "&tag_id=16&tag_id=20&tag_id=34&tag_id=61&tag_id=74&tag_id=100"
                                    "&mbid=artist-one&mbid=artist-two"));
    // Despite its name this call only builds an address. Its numbers are in another order than
    // above: 3 is the amount and 5 the rank.
    EXPECT_EQ(api->GetRandomArtistsByRank(ApiTypeEnum::GetRandomArtistsByRank, 3, 5, QStringLiteral("&tag_id=1"), {}),
              base + QStringLiteral("/GetRandomArtistsByRank?amount=3&user_rank=5&tag_id=1"));
    EXPECT_EQ(api->APIStringBuilderGetTopArtistsByTag(ApiTypeEnum::GetTopArtistsByTags, 4, QStringLiteral("&tag_id=2"),
                                                      QStringLiteral("&mbid=x")),
              base + QStringLiteral("/GetTopArtistsByTags?amount=4&tag_id=2&mbid=x"));
    // Ids that could change the query are left out of the ignore list.
    EXPECT_EQ(APIChallengeController::IgnoreFragment({QStringLiteral("a&user_rank=99"), QStringLiteral("ok-1")}),
              QStringLiteral("&mbid=ok-1"));
}

TEST_F(ApiChallenge, LocalAddressReplacesTheBase)
{
    auto* api = create<APIChallengeController>();
    api->UseLocalURL = true;
    // Given without a slash at the end; the client adds the one before the query kind. Only the
    // start of the address is compared, and no request goes out.
    api->LocalURLChallenge = QStringLiteral("http://localhost:9/api/challenge");
    startWithAuthorization();
    EXPECT_TRUE(api->GetRandomArtistsByRank(ApiTypeEnum::GetRandomArtistsByRank, 1, 1, {}, {})
                    .startsWith(QStringLiteral("http://localhost:9/api/challenge/")));
}

TEST_F(ApiChallenge, IgnoredArtistsAreLeftOutOfTheReply)
{
    auto* api = create<APIChallengeController>();
    startWithAuthorization();
    log::Capture log;
    const auto task = api->GetArtistsChallengeByRankFromAPIAsync(
        APIChallengeController::AllGenresTagFragment(),
        APIChallengeController::IgnoreFragment({QStringLiteral("artist-one"), QStringLiteral("artist-two")}),
        ApiTypeEnum::GetTopArtistsByTagsByRank, 3, 17);
    ASSERT_TRUE(wait(task));
    ASSERT_FALSE(task.isFaulted());
    const auto list = task.result();
    ASSERT_TRUE(list.has_value()) << api->error.toStdString();
    // Of the four artists two are ignored and artist-far, at rank 30, lies beyond this player's
    // reach, which leaves artist-three.
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->first().mbid, QStringLiteral("artist-three"));
    EXPECT_EQ(list->first().artist_rank, 3);
    EXPECT_EQ(list->first().genre_tag_id, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("API request: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("API request ended: ")));
}

TEST_F(ApiChallenge, NoArtistInReachIsAnEmptyListAndAFailureIsNone)
{
    auto* api = create<APIChallengeController>();
    startWithAuthorization();
    // Ignores the three artists that could be drawn at rank 1. artist-far is not on the list, so
    // its absence from the reply also shows that rank limits the random draw.
    const QString ignoreAll = APIChallengeController::IgnoreFragment(
        {QStringLiteral("artist-one"), QStringLiteral("artist-two"), QStringLiteral("artist-three")});
    const auto empty = api->GetRandomArtistsByRankFromAPIAsync(3, 1, APIChallengeController::AllGenresTagFragment(),
                                                               ignoreAll, ApiTypeEnum::GetRandomArtistsByRank);
    ASSERT_TRUE(wait(empty));
    ASSERT_TRUE(empty.result().has_value());
    EXPECT_TRUE(empty.result()->isEmpty());

    // An unknown query kind is an error status.
    const auto failed = api->GetDataFromAPI(service.url() + QStringLiteral("/api/challenge/NoSuchKind?amount=1"));
    ASSERT_TRUE(wait(failed));
    // No value means the request failed, an empty list means nobody matched. Callers must test
    // has_value() before they look at the list.
    EXPECT_FALSE(failed.result().has_value());
    EXPECT_FALSE(api->error.isEmpty());
}

using TournamentClient = ApiTest;

TEST_F(TournamentClient, AddressCarriesTheTagsAsAQuery)
{
    auto* api = create<APITournamentController>();
    startWithAuthorization();
    EXPECT_EQ(api->APIStringBuilderGetTournaments(ApiTypeEnum::GetTournaments, EnumTournamentGameType::trivia, 5,
                                                  APIChallengeController::AllGenresTagFragment()),
              service.url() + QStringLiteral("/api/tournament/GetTournaments/trivia/5/?tag_id=1&tag_id=2&tag_id=4"
                                             "&tag_id=16&tag_id=20&tag_id=34&tag_id=61&tag_id=74&tag_id=100"));
}

TEST_F(TournamentClient, ManagerCountsTheArtistTournaments)
{
    auto* api = create<APITournamentController>();
    auto* manager = create<TournamentManager>();
    manager->APITournamentController = api;
    startWithAuthorization();
    log::Capture log;
    // The click handler gives back nothing to wait for, so the test watches the log for its
    // result. The capture has to exist before the click or the line could be missed.
    manager->On_Click_GetTournamentDataAsync();
    EXPECT_TRUE(stepUntil([&] { return log.contains(QStringLiteral("Tournaments received: ")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Tournaments received: 2")));
}

TEST_F(TournamentClient, WrongCredentialsGiveNoList)
{
    auto* api = create<APITournamentController>();
    startWithAuthorization();
    // Has to come after startWithAuthorization(), whose question client would otherwise put the
    // right credentials back at its start.
    APIBaseClass::setAuthorization(APIBaseClass::authenticate(QStringLiteral("orbitest"), QStringLiteral("nope")));
    const auto task = api->GetTournamentsFromApi(ApiTypeEnum::GetTournaments, EnumTournamentGameType::artist, 5,
                                                 APIChallengeController::AllGenresTagFragment());
    ASSERT_TRUE(wait(task));
    EXPECT_FALSE(task.result().has_value());
    EXPECT_FALSE(api->error.isEmpty());
}

using ApiErrorReport = ApiTest;

TEST_F(ApiErrorReport, QuotationMarksAndNonAsciiLettersArriveIntact)
{
    auto* api = create<APIErrorController>();
    scene.startAll();
    log::Capture log;
    const QString questionText = QStringLiteral("Who sang \"Ça plane pour moi\" — née à Zürich? \\ 東京");
    ASSERT_TRUE(run(api->PostVideoErrorAsync(
        ErrorDetails(QStringLiteral("rock3"), QStringLiteral("resolver said \"no\""), questionText))));
    EXPECT_TRUE(log.contains(QStringLiteral("Sending an error report to the API")));
    EXPECT_TRUE(log.contains(QStringLiteral("The form was uploaded")));
    const QStringList rows = orbtest::queryDatabase(service.databasePath(),
                                                    QStringLiteral("SELECT youtube_id, error, question FROM video_errors"));
    ASSERT_EQ(rows.size(), 1);
    // queryDatabase() gives one string per row with the columns joined by the character 0x1f, so
    // the expected row is joined the same way.
    EXPECT_EQ(rows.first(), QStringList({QStringLiteral("rock3"), QStringLiteral("resolver said \"no\""), questionText})
                                .join(QChar(0x1f)));
}

// Every report names this installation by the id the service issued it: asked for once, before the first
// report, and kept in the preference store. Reports that fail together ask for one id between them.
TEST_F(ApiErrorReport, ReportsCarryTheIdTheServiceIssued)
{
    auto* api = create<APIErrorController>();
    scene.startAll();
    const auto installations = [&] {
        return orbtest::queryDatabase(service.databasePath(), QStringLiteral("SELECT installation FROM video_errors"));
    };
    PreferenceStore::instance().deleteKey(QStringLiteral("IssuedInstallationId"));
    for (const char* clip : {"rock3", "rock4"})
        ASSERT_TRUE(run(api->PostVideoErrorAsync(ErrorDetails(QString::fromLatin1(clip), QStringLiteral("x"), {}))));
    const QString first = APIErrorController::InstallationId();
    EXPECT_EQ(first.size(), 54);
    EXPECT_EQ(installations(), QStringList({first, first}));

    // A fresh installation whose first three reports start at once.
    PreferenceStore::instance().deleteKey(QStringLiteral("IssuedInstallationId"));
    std::vector<RoutineHost::Id> together;
    for (const char* clip : {"rock5", "rock6", "rock7"})
        together.push_back(
            host.start(api->PostVideoErrorAsync(ErrorDetails(QString::fromLatin1(clip), QStringLiteral("x"), {}))));
    ASSERT_TRUE(stepUntil([&] {
        return std::none_of(together.begin(), together.end(), [&](auto r) { return host.isRunning(r); });
    }));
    const QString second = APIErrorController::InstallationId();
    EXPECT_EQ(second.size(), 54);
    EXPECT_NE(second, first);
    EXPECT_EQ(installations(), QStringList({first, first, second, second, second}));
}

// An id the service does not know (its data was replaced, or the game made one up before ids were issued) is
// dropped when a report is refused for it, and the next report asks for a new one.
TEST_F(ApiErrorReport, AnIdTheServiceDoesNotKnowIsReplaced)
{
    auto* api = create<APIErrorController>();
    scene.startAll();
    PreferenceStore::instance().setString(QStringLiteral("IssuedInstallationId"), QStringLiteral("made-up-by-the-game"));
    log::Capture log;
    ASSERT_TRUE(run(api->PostVideoErrorAsync(ErrorDetails(QStringLiteral("rock3"), QStringLiteral("x"), {}))));
    EXPECT_FALSE(log.contains(QStringLiteral("The form was uploaded")));
    EXPECT_TRUE(APIErrorController::InstallationId().isEmpty());
    ASSERT_TRUE(run(api->PostVideoErrorAsync(ErrorDetails(QStringLiteral("rock3"), QStringLiteral("x"), {}))));
    EXPECT_TRUE(log.contains(QStringLiteral("The form was uploaded")));
    const QString id = APIErrorController::InstallationId();
    EXPECT_EQ(id.size(), 54);
    EXPECT_EQ(orbtest::queryDatabase(service.databasePath(), QStringLiteral("SELECT installation FROM video_errors")),
              QStringList({id}));
}

TEST_F(ApiErrorReport, ServiceDownIsOnlyLogged)
{
    auto* api = create<APIErrorController>();
    api->UseLocalURL = true;
    api->LocalURLError = QStringLiteral("http://127.0.0.1:1/api/error");
    scene.startAll();
    log::Capture log;
    // The routine takes no callback, so the test reads the outcome from the log. It still has to
    // end normally for run() to return true.
    ASSERT_TRUE(run(api->PostVideoErrorAsync(ErrorDetails(QStringLiteral("rock3"), QStringLiteral("x"), {}))));
    EXPECT_FALSE(log.contains(QStringLiteral("The form was uploaded")));
    // The error has to be the last entry, so no later line can report success after it.
    EXPECT_EQ(log.entries().last().first, log::Level::Error);
}

using ApiEmail = ApiTest;

TEST_F(ApiEmail, FeedbackIsStoredAndReportedBackEitherWay)
{
    auto* ui = scene.addNode(QStringLiteral("Canvas"))->add<UIController>();
    auto* api = create<APIEmailController>();
    QObject::connect(api, &APIEmailController::outcomeToShow, ui, &UIController::InstantiateDialogPopUp);
    scene.startAll();
    EmailDetails mail;
    mail.email = QStringLiteral("player@example.org");
    mail.subject = QStringLiteral("Orbitune [ANDROID][1.0][player@example.org]");
    mail.message = QStringLiteral("Très bien \"merci\"");
    std::optional<bool> reported;
    log::Capture log;
    ASSERT_TRUE(run(api->PostSendEmail(mail, [&](bool v) { reported = v; })));
    EXPECT_EQ(reported, true);
    EXPECT_TRUE(log.contains(QStringLiteral("The form was uploaded")));
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().last()->rawText(), QStringLiteral("<color=#000000>Message was sent successfully!</color>"));
    EXPECT_EQ(ui->dialogs().last()->type(), EnumDialogMessageType::Notification);
    EXPECT_EQ(orbtest::queryDatabase(service.databasePath(), QStringLiteral("SELECT email, subject, message FROM feedback")),
              QStringList{QStringList({mail.email, mail.subject, mail.message}).join(QChar(0x1f))});

    // A message the service refuses still reports back, as a failure.
    mail.message = QStringLiteral("   ");
    reported.reset();
    ASSERT_TRUE(run(api->PostSendEmail(mail, [&](bool v) { reported = v; })));
    EXPECT_EQ(reported, false);
    ASSERT_FALSE(ui->dialogs().isEmpty());
    EXPECT_TRUE(ui->dialogs().last()->rawText().startsWith(
        QStringLiteral("<color=#000000>Failed sending message</color>\r\n")));
    EXPECT_EQ(ui->dialogs().last()->type(), EnumDialogMessageType::Alert);
    EXPECT_EQ(orbtest::queryDatabase(service.databasePath(), QStringLiteral("SELECT count(*) FROM feedback")),
              QStringList{QStringLiteral("1")});
}

class GeoLookup : public ApiTest {};

TEST_F(GeoLookup, CountryOfTheCallerComesFromTheService)
{
    auto* geo = create<GeoCountry>();
    scene.startAll();
    EXPECT_EQ(geo->GeoServiceURL, service.url() + QStringLiteral("/geo"));
    std::optional<QString> country;
    ASSERT_TRUE(run(geo->GetUserCountry([&](QString c) { country = c; })));
    EXPECT_EQ(country, QStringLiteral("United States"));
}

TEST_F(GeoLookup, UnreachableServiceDoesNotCallBack)
{
    auto* geo = create<GeoCountry>();
    // Set before the start, and it must survive it: if the start put the address from the settings
    // back, the lookup would succeed and call back.
    geo->GeoServiceURL = QStringLiteral("http://127.0.0.1:1/geo");
    scene.startAll();
    bool called = false;
    ASSERT_TRUE(run(geo->GetUserCountry([&](QString) { called = true; })));
    EXPECT_FALSE(called);
}

TEST(GeoCountryNames, FixedListInPickerOrder)
{
    const QStringList& names = GeoCountry::CountryNames();
    ASSERT_EQ(names.size(), 238);
    EXPECT_EQ(names.first(), QStringLiteral("Afghanistan"));
    EXPECT_EQ(names.last(), QStringLiteral("Zimbabwe"));
    EXPECT_TRUE(names.contains(QStringLiteral("Cote D'Ivoire")));
    // Korea South stands directly before Korea North, so the list is not in strict alphabetical
    // order and must not be sorted. With both names missing the check still fails, as -1 + 1 is 0
    // and not -1.
    EXPECT_EQ(names.indexOf(QStringLiteral("Korea South")) + 1, names.indexOf(QStringLiteral("Korea North")));
}

} // namespace

// The game model: year spans, power-up counts, the protocol names of the enumerations, the records' JSON
// form and the game-type table's single-instance rule.
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "core/gamemodel.h"
#include "engine/base/json.h"
#include "engine/base/settings.h"

using namespace orb;

namespace {

// One row of the year table: the two marks passed to the conversion and the years expected at
// index 0 and index 1 of its result.
struct YearCase {
    EnumGameMusicYears start;
    EnumGameMusicYears end;
    int first;
    int last; // 0: the year after the current one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// YearCase. Without it a failing case would be printed as raw bytes instead of the two mark names.
void PrintTo(const YearCase& c, std::ostream* os)
{
    *os << enumName(c.start).toStdString() << ".." << enumName(c.end).toStdString();
}

class GameModelYears : public ::testing::TestWithParam<YearCase> {};

TEST_P(GameModelYears, SpanBecomesCalendarYears)
{
    const YearCase c = GetParam();
    // The upper year is worked out when the test runs, so the table does not age: a run in 2030
    // expects 2031. A 0 in `last` is therefore never compared as a year, while a 0 in `first` is.
    const int last = c.last == 0 ? QDate::currentDate().year() + 1 : c.last;
    const auto years = GameTypeManager::CovertMusicYearRangeEnumToYears(c.start, c.end);
    EXPECT_EQ(years[0], c.first);
    EXPECT_EQ(years[1], last);
}

INSTANTIATE_TEST_SUITE_P(, GameModelYears,
                         ::testing::Values(
                             // The first mark reaches back to all older music; "today" covers this year fully.
                             YearCase{EnumGameMusicYears::_1980, EnumGameMusicYears::_Today, 1960, 0},
                             YearCase{EnumGameMusicYears::_1990, EnumGameMusicYears::_2000, 1990, 2000},
                             YearCase{EnumGameMusicYears::_1980, EnumGameMusicYears::_1980, 1960, 1980},
                             YearCase{EnumGameMusicYears::_2010, EnumGameMusicYears::_2015, 2010, 2015},
                             // "Today" as a start holds no year.
                             YearCase{EnumGameMusicYears::_Today, EnumGameMusicYears::_Today, 0, 0}),
                         [](const auto& info) {
                             // The enumeration names bring their own leading underscore, so the
                             // first row becomes "from_1980_to_Today". GoogleTest needs these
                             // names to be unique and made of letters, digits and underscores, so
                             // a second row with the same pair of marks would clash.
                             return "from" + enumName(info.param.start).toStdString() + "_to" +
                                    enumName(info.param.end).toStdString();
                         });

// Builds the expected value field by field, so that it does not lean on the adding constructors
// being tested. Lives are the fourth argument, before the skipped questions; swapping the last two
// would still compile.
PowerUpsAddon counts(int skipForward, int halfAnswer, int moreTime, int life, int skipQuestion)
{
    PowerUpsAddon p;
    p.SkipForward = skipForward;
    p.HalfAnswer = halfAnswer;
    p.MoreTime = moreTime;
    p.Life = life;
    p.SkipQuestion = skipQuestion;
    return p;
}

TEST(GameModelPowerUps, ConstructionRules)
{
    // From one value: the four power-ups, no extra life.
    EXPECT_EQ(PowerUpsAddon(1), counts(1, 1, 1, 0, 1));
    // Game start: one of each plus the wheel's pending rewards; lives only from the rewards.
    EXPECT_EQ(PowerUpsAddon(1, PowerUpsAddon()), counts(1, 1, 1, 0, 1));
    // Traced: 1+2=3, 1+0=1, 1+1=2 and 1+4=5, while the lives stay at the 3 of the rewards without
    // the extra one.
    EXPECT_EQ(PowerUpsAddon(1, counts(2, 0, 1, 3, 4)), counts(3, 1, 2, 3, 5));
    // Continuing: current + rewards + 1 each; lives only from the rewards.
    EXPECT_EQ(PowerUpsAddon(counts(2, 0, 1, 7, 0), PowerUpsAddon()), counts(3, 1, 2, 0, 1));
    // Traced: 2+1+1=4, 0+1+1=2, 1+0+1=2 and 0+3+1=4. The 2 lives come from the rewards; the case
    // above shows that 7 current lives are dropped.
    EXPECT_EQ(PowerUpsAddon(counts(2, 0, 1, 0, 0), counts(1, 1, 0, 2, 3)), counts(4, 2, 2, 2, 4));
}

// Pins both spellings and numbers. An enumerator without a value of its own takes the previous one
// plus one, so inserting an entry in the middle can shift every number after it with no compile
// error.
TEST(GameModelEnums, NamesAndValuesAreTheProtocol)
{
    EXPECT_EQ(enumName(GameGenreEnum::hip_hop), "hip_hop");
    EXPECT_EQ(int(GameGenreEnum::hip_hop), 16);
    EXPECT_EQ(int(GameGenreEnum::latin), 100);
    EXPECT_EQ(enumName(EnumGameMusicYears::_Today), "_Today");
    EXPECT_EQ(enumName(GameDifficultyEnum::normal), "normal");
    EXPECT_EQ(int(GameDifficultyEnum::master), 5);
    EXPECT_EQ(enumName(GameArtistDifficultyEnum::oneartist_level3), "oneartist_level3");
    EXPECT_EQ(enumName(ApiTypeEnum::GetTopArtistsByTagsByRank), "GetTopArtistsByTagsByRank");
    EXPECT_EQ(int(ApiTypeEnum::GetRandomArtistsByRank), 7);
    EXPECT_EQ(enumName(EnumChallengeBonus::TripleLife), "TripleLife");
    // The other direction: the text has to lead back to the same enumerator.
    EXPECT_EQ(enumFromName<GameGenreEnum>(QStringLiteral("country")), GameGenreEnum::country);
}

TEST(GameModelJson, GameStateRoundTripsWithItsPowerUps)
{
    CurrentGameStat stat;
    stat.GameType = GameTypeEnum::Artist;
    stat.GameArtistDifficulty = GameArtistDifficultyEnum::oneartist_level4;
    stat.ArtistMbid = QStringLiteral("abc-123");
    // 12.75 has an exact binary form, so the way through a JSON double cannot round it.
    stat.TotalTime = 12.75f;
    // Five different counts, so that two fields swapped on the way out or back would make the
    // comparison fail.
    stat.PowerUpsAddon = counts(1, 2, 3, 4, 5);
    const QJsonObject json = toJson(stat).toObject();
    // Enumerations travel as integers.
    EXPECT_EQ(json.value(QStringLiteral("GameType")).toInt(), 2);
    const auto back = fromJson<CurrentGameStat>(json);
    EXPECT_EQ(back.GameArtistDifficulty, GameArtistDifficultyEnum::oneartist_level4);
    EXPECT_EQ(back.ArtistMbid, stat.ArtistMbid);
    EXPECT_FLOAT_EQ(back.TotalTime, 12.75f);
    EXPECT_EQ(back.PowerUpsAddon, stat.PowerUpsAddon);
}

// The order matters: the settings are loaded before the first manager is added, because its list
// is checked before startAll() and so has to be filled by add() itself.
TEST(GameModelManager, DuplicateRemovesOnlyItselfAndTheTableComesFromSettings)
{
    // The difficulty is given by name here while the game type is a number; the checks below
    // expect the name to be read as the enumerator.
    QJsonObject survival{{QStringLiteral("GameType"), 0}, {QStringLiteral("TotalQuestions"), 10},
                         {QStringLiteral("TimeLimit"), 15}, {QStringLiteral("Lifes"), 3},
                         {QStringLiteral("GameDifficulty"), QStringLiteral("easy")}};
    QJsonObject artist{{QStringLiteral("GameType"), 2}, {QStringLiteral("GameApiType"), 1},
                       {QStringLiteral("TotalQuestions"), 5}};
    Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("GameTypeManager"),
         QJsonObject{{QStringLiteral("GameTypeList"), QJsonArray{survival, QJsonObject{}, artist}}}}});

    Scene scene(QStringLiteral("Game"));
    auto* first = scene.addNode(QStringLiteral("Managers"))->add<GameTypeManager>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameTypeManager::Instance(), first);
    // The empty object between the two full ones still takes a place, so the artist entry stays at
    // index 2 and the list has 3 entries.
    ASSERT_EQ(first->GameTypeList.size(), 3);
    EXPECT_EQ(first->GameTypeList[0].TotalQuestions, 10);
    EXPECT_EQ(first->GameTypeList[0].GameDifficulty, GameDifficultyEnum::easy);
    EXPECT_EQ(first->GameTypeList[2].GameApiType, ApiTypeEnum::artist);

    SceneNode* other = scene.addNode(QStringLiteral("Other"));
    // A plain component on the same node, there to show that refusing the second manager leaves
    // its neighbours alone.
    auto* keeper = other->add<Component>();
    auto* duplicate = other->add<GameTypeManager>();
    // The checks come after the start, so they also cover a removal that would only take effect
    // then.
    scene.startAll();
    // add() hands back null for the refused component, so a caller has to test the pointer before
    // using it.
    EXPECT_EQ(duplicate, nullptr);
    EXPECT_FALSE(other->isDestroyed());
    EXPECT_FALSE(keeper->isDestroyed());
    EXPECT_EQ(other->get<GameTypeManager>(), nullptr);
    EXPECT_EQ(GameTypeManager::Instance(), first);
}

} // namespace

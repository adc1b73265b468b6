#pragma once
// The records and enumerations that describe a game: each game type's configuration, the game in progress,
// one question as the question service sends it, and the power-up counts. Enumeration member names travel as
// words in web-service paths, so names and values here are part of the protocol.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>

#include "engine/scene/component.h"
#include "engine/base/json.h"

namespace orb {

// The enumerations sit in a namespace of their own because Qt keeps one meta-object per namespace per header;
// the names below bring them into orb, where the rest of the game uses them.
namespace gameenums {
Q_NAMESPACE

enum class GameTypeEnum : int { Survival = 0, Rush = 1, Artist = 2 };
Q_ENUM_NS(GameTypeEnum)

enum class GameStatusEnum : int { Finished = 0, Proceeding = 1 };
Q_ENUM_NS(GameStatusEnum)

// The number is the genre's tag id in the challenge service.
enum class GameGenreEnum : int {
    rock = 1,
    pop = 2,
    electronic = 4,
    hip_hop = 16,
    dance = 20,
    rap = 34,
    country = 61,
    french = 74,
    latin = 100,
};
Q_ENUM_NS(GameGenreEnum)

// Marks of the year slider; see GameTypeManager::CovertMusicYearRangeEnumToYears.
enum class EnumGameMusicYears : int { _1980 = 0, _1990 = 1, _2000 = 2, _2010 = 3, _2015 = 4, _Today = 5 };
Q_ENUM_NS(EnumGameMusicYears)

enum class GameDifficultyEnum : int { beginner = 1, easy = 2, normal = 3, hard = 4, master = 5 };
Q_ENUM_NS(GameDifficultyEnum)

enum class GameArtistDifficultyEnum : int {
    oneartist_level1 = 1,
    oneartist_level2 = 2,
    oneartist_level3 = 3,
    oneartist_level4 = 4,
    oneartist_level5 = 5,
};
Q_ENUM_NS(GameArtistDifficultyEnum)

// The first path segment after the service's base address. 0-2 select the question source.
enum class ApiTypeEnum : int {
    genre = 0,
    artist = 1,
    youtube = 2,
    country = 3,
    GetTournaments = 4,
    GetTopArtistsByTags = 5,
    GetTopArtistsByTagsByRank = 6,
    GetRandomArtistsByRank = 7,
};
Q_ENUM_NS(ApiTypeEnum)

enum class EnumChallengeBonus : int { None = 0, DoubleScore = 1, TripleLife = 2 };
Q_ENUM_NS(EnumChallengeBonus)

} // namespace gameenums

using gameenums::ApiTypeEnum;
using gameenums::EnumChallengeBonus;
using gameenums::EnumGameMusicYears;
using gameenums::GameArtistDifficultyEnum;
using gameenums::GameDifficultyEnum;
using gameenums::GameGenreEnum;
using gameenums::GameStatusEnum;
using gameenums::GameTypeEnum;

// The configuration of one game type; the table holds one entry per GameTypeEnum value at that index.
struct GameTypeListClass {
    Q_GADGET
    Q_PROPERTY(orb::GameTypeEnum GameType MEMBER GameType)
    Q_PROPERTY(orb::GameGenreEnum MusicGenre MEMBER MusicGenre)
    Q_PROPERTY(orb::EnumGameMusicYears MusicYearStart MEMBER MusicYearStart)
    Q_PROPERTY(orb::EnumGameMusicYears MusicYearEnd MEMBER MusicYearEnd)
    Q_PROPERTY(orb::GameDifficultyEnum GameDifficulty MEMBER GameDifficulty)
    Q_PROPERTY(orb::ApiTypeEnum GameApiType MEMBER GameApiType)
    Q_PROPERTY(int ScorePercentage MEMBER ScorePercentage)
    Q_PROPERTY(int TotalQuestions MEMBER TotalQuestions)
    Q_PROPERTY(int TimeLimit MEMBER TimeLimit)
    Q_PROPERTY(int Lifes MEMBER Lifes)
    Q_PROPERTY(bool IsUnlimited MEMBER IsUnlimited)
public:
    GameTypeEnum GameType = GameTypeEnum::Survival;
    GameGenreEnum MusicGenre = GameGenreEnum::rock;
    EnumGameMusicYears MusicYearStart = EnumGameMusicYears::_1980;
    EnumGameMusicYears MusicYearEnd = EnumGameMusicYears::_Today;
    GameDifficultyEnum GameDifficulty = GameDifficultyEnum::beginner;
    ApiTypeEnum GameApiType = ApiTypeEnum::genre;
    int ScorePercentage = 0;
    int TotalQuestions = 0;
    int TimeLimit = 0; // seconds; also what the more-time power-up adds
    int Lifes = 0;
    bool IsUnlimited = false; // carried into the question request, changes nothing there
};

// Power-up counts for one game. All counts are set at once by one of the constructors.
struct PowerUpsAddon {
    Q_GADGET
    Q_PROPERTY(int SkipForward MEMBER SkipForward)
    Q_PROPERTY(int HalfAnswer MEMBER HalfAnswer)
    Q_PROPERTY(int MoreTime MEMBER MoreTime)
    Q_PROPERTY(int Life MEMBER Life)
    Q_PROPERTY(int SkipQuestion MEMBER SkipQuestion)
public:
    PowerUpsAddon() = default;
    // v of each of the four power-ups, no extra life.
    explicit PowerUpsAddon(int v);
    // Game start: v plus the pending rewards in `add`; lives come from `add` only.
    PowerUpsAddon(int v, const PowerUpsAddon& add);
    // Continuing a round or level: cur + add + 1 of each; lives come from `add` only.
    PowerUpsAddon(const PowerUpsAddon& cur, const PowerUpsAddon& add);

    bool operator==(const PowerUpsAddon&) const = default;

    int SkipForward = 0;
    int HalfAnswer = 0;
    int MoreTime = 0;
    int Life = 0;
    int SkipQuestion = 0;
};

// The state of the game in progress; the game controller owns the one instance.
struct CurrentGameStat {
    Q_GADGET
    Q_PROPERTY(int TotalQuestions MEMBER TotalQuestions)
    Q_PROPERTY(int QuestionTotalAnswered MEMBER QuestionTotalAnswered)
    Q_PROPERTY(int QuestionAnsweredInLevel MEMBER QuestionAnsweredInLevel)
    Q_PROPERTY(orb::GameTypeEnum GameType MEMBER GameType)
    Q_PROPERTY(orb::GameStatusEnum GameStatus MEMBER GameStatus)
    Q_PROPERTY(orb::GameDifficultyEnum GameDifficulty MEMBER GameDifficulty)
    Q_PROPERTY(orb::GameArtistDifficultyEnum GameArtistDifficulty MEMBER GameArtistDifficulty)
    Q_PROPERTY(QString ArtistMbid MEMBER ArtistMbid)
    Q_PROPERTY(orb::EnumGameMusicYears GameMusicYearStart MEMBER GameMusicYearStart)
    Q_PROPERTY(orb::EnumGameMusicYears GameMusicYearEnd MEMBER GameMusicYearEnd)
    Q_PROPERTY(orb::GameGenreEnum GameGenre MEMBER GameGenre)
    Q_PROPERTY(int ScorePercentage MEMBER ScorePercentage)
    Q_PROPERTY(int LifesLeft MEMBER LifesLeft)
    Q_PROPERTY(int LifePosition MEMBER LifePosition)
    Q_PROPERTY(int Score MEMBER Score)
    Q_PROPERTY(int TotalGameScore MEMBER TotalGameScore)
    Q_PROPERTY(int Round MEMBER Round)
    Q_PROPERTY(int Correct MEMBER Correct)
    Q_PROPERTY(int Wrong MEMBER Wrong)
    Q_PROPERTY(float TotalTime MEMBER TotalTime)
    Q_PROPERTY(orb::PowerUpsAddon PowerUpsAddon MEMBER PowerUpsAddon)
public:
    int TotalQuestions = 0;
    int QuestionTotalAnswered = 0;
    int QuestionAnsweredInLevel = 0; // 1-based after the first answer
    GameTypeEnum GameType = GameTypeEnum::Survival;
    GameStatusEnum GameStatus = GameStatusEnum::Finished;
    GameDifficultyEnum GameDifficulty = GameDifficultyEnum::beginner;
    GameArtistDifficultyEnum GameArtistDifficulty = GameArtistDifficultyEnum::oneartist_level1;
    QString ArtistMbid;
    EnumGameMusicYears GameMusicYearStart = EnumGameMusicYears::_1980;
    EnumGameMusicYears GameMusicYearEnd = EnumGameMusicYears::_Today;
    GameGenreEnum GameGenre = GameGenreEnum::rock;
    int ScorePercentage = 0;
    int LifesLeft = 0;
    int LifePosition = 0; // progress-bar position of this round's bonus heart, 0 = none
    int Score = 0;
    int TotalGameScore = 0;
    int Round = 0;
    int Correct = 0;
    int Wrong = 0;
    float TotalTime = 0.f; // seconds spent answering, over all questions
    ::orb::PowerUpsAddon PowerUpsAddon;
};

// One question as the question service returns it.
struct QuizQuestion {
    Q_GADGET
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(QString YouTubeVideoID MEMBER YouTubeVideoID)
    Q_PROPERTY(QString CorrectAnswerTitle MEMBER CorrectAnswerTitle)
    Q_PROPERTY(QStringList Answers MEMBER Answers)
    Q_PROPERTY(int CorrectAnswer MEMBER CorrectAnswer)
    Q_PROPERTY(quint8 LicenseID MEMBER LicenseID)
    Q_PROPERTY(int Ranked MEMBER Ranked)
public:
    QString Title;
    QString YouTubeVideoID;
    QString CorrectAnswerTitle;
    QStringList Answers; // in button order
    int CorrectAnswer = 0; // 1-based; 0 means no answer (the clock ran out)
    quint8 LicenseID = 0; // 0 = no badge, k = the k-th badge
    int Ranked = 0;
};

// Holds the game-type table. Lives on a node that survives scene loads; a second copy removes only itself.
class GameTypeManager : public Component {
    Q_OBJECT
public:
    static GameTypeManager* Instance() { return SingleInstance<GameTypeManager>::Instance(); }
    ~GameTypeManager() override;
    void awake() override;

    // [first year, last year] of the span between two slider marks.
    static std::array<int, 2> CovertMusicYearRangeEnumToYears(EnumGameMusicYears start, EnumGameMusicYears end);

    QList<GameTypeListClass> GameTypeList;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::GameTypeListClass)
Q_DECLARE_METATYPE(orb::PowerUpsAddon)
Q_DECLARE_METATYPE(orb::CurrentGameStat)
Q_DECLARE_METATYPE(orb::QuizQuestion)

// Both appear inside list members of settings sections and replies.
ORB_JSON_RECORD(orb::GameTypeListClass)
ORB_JSON_RECORD(orb::QuizQuestion)

/*
 * Turns game events into named events with parameter lists and hands them to the analytics client.
 * The event methods build their parameters and pass through send, which writes a readable log line
 * before forwarding them; screen, user id and user property calls go straight to the client.
 * InitializeAnalytics decides whether collection is on, and can turn it off for one configured
 * device. The methods here do not test that decision themselves: they call the client either way.
 */
#include "accounts/analyticsmodel.h"

#include <QMetaEnum>

#include "accounts/firebasemanager.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace orb {

AnalyticsModel::~AnalyticsModel()
{
    SingleInstance<AnalyticsModel>::release(this);
}

AnalyticsModel* AnalyticsModel::Instance()
{
    return SingleInstance<AnalyticsModel>::Instance();
}

// The first instance to claim the slot is the one Instance() returns; a later one fails the claim
// and removes its own node.
void AnalyticsModel::awake()
{
    if (!SingleInstance<AnalyticsModel>::claim(this))
        destroyNode();
}

// The argument is a request that the device check can turn down but not turn on. With true passed
// in and this device's id equal to the one in the settings, collection ends up disabled. Without a
// manager, or with the setting off, the id is not read and activeDeviceId keeps its value.
void AnalyticsModel::InitializeAnalytics(bool enableAnalytics)
{
    const FireBaseManager* manager = FireBaseManager::Instance();
    const bool removeDevice = manager && manager->settings.IsRemoveDeviceIdFromAnalytics;
    if (removeDevice) {
        activeDeviceId = AnalyticsClient::deviceUniqueId();
        log::info(QStringLiteral("Active device id: ") + activeDeviceId);
        if (manager->settings.DevicIdToIgnore == activeDeviceId) {
            log::info(QStringLiteral("Disabling analytics for this deviceId"));
            enableAnalytics = false;
        }
    }
    AnalyticsClient& client = AnalyticsClient::instance();
    // Called for both outcomes, so the client is also told when collection is off. The session
    // timeout below is set just for the enabled case.
    client.setCollectionEnabled(enableAnalytics);
    if (!enableAnalytics) {
        log::info(QStringLiteral("Analytics collection disabled"));
        return;
    }
    log::info(QStringLiteral("Analytics collection enabled"));
    client.setSessionTimeout(30 * 60);
}

// Enumerators cannot begin with a digit, hence the underscore in their names. Every underscore is
// removed, not just the leading one, and the edit works on the temporary string enumName returns.
QString AnalyticsModel::YearRange(EnumGameMusicYears start, EnumGameMusicYears end)
{
    return enumName(start).remove(u'_') + u'-' + enumName(end).remove(u'_');
}

// valueToKey gives null for a number that is no member of the enumeration. The id then goes out as
// its digits, so an unknown genre still yields a usable value.
QString AnalyticsModel::GenreName(int genre)
{
    const char* key = QMetaEnum::fromType<GameGenreEnum>().valueToKey(genre);
    return key ? QString::fromLatin1(key) : QString::number(genre);
}

// The joined text is for the log alone, where a ranking click reads "Analytics event game_rank:
// clicked_rank=1"; the client gets the original typed values. Both strings go into one arg call,
// which fills the places in a single pass, so a "%1" inside an artist name or error text is not
// taken for a placeholder.
void AnalyticsModel::send(const QString& event, const QList<AnalyticsParameter>& parameters)
{
    QStringList shown;
    for (const auto& [name, value] : parameters)
        shown.append(name + u'=' + value.toString());
    log::info(QStringLiteral("Analytics event %1: %2").arg(event, shown.join(QStringLiteral(", "))));
    AnalyticsClient::instance().logEvent(event, parameters);
}

// Enumerations are sent as member names and the level as a 64-bit integer. Renaming an enumerator
// therefore changes the reported value.
void AnalyticsModel::SetGamePlayStart(GameTypeEnum gameType, GameGenreEnum Genre, EnumGameMusicYears YearStart,
                                      EnumGameMusicYears YearEnd, int UserLevel)
{
    send(QStringLiteral("game_play_start"), {{QStringLiteral("game_type"), enumName(gameType)},
                                             {QStringLiteral("genre"), enumName(Genre)},
                                             {QStringLiteral("year_range"), YearRange(YearStart, YearEnd)},
                                             {QStringLiteral("user_level"), qint64(UserLevel)}});
}

// The total is worked out from the two answer counts: 7 correct and 3 wrong give total_answers 10.
// Widening the first operand makes the whole sum 64-bit, so it cannot overflow an int. The genre
// arrives as finished text here and is sent unchanged.
void AnalyticsModel::SetGamePlayEnd(GameTypeEnum gameType, const QString& Genre, int QuestionsAnswered, int CorrectAnswers,
                                    int WrongAnswers, int Score, int Round)
{
    Q_UNUSED(QuestionsAnswered);
    send(QStringLiteral("game_play_end"), {{QStringLiteral("game_type"), enumName(gameType)},
                                           {QStringLiteral("genre"), Genre},
                                           {QStringLiteral("total_answers"), qint64(CorrectAnswers) + WrongAnswers},
                                           {QStringLiteral("correct_answers"), qint64(CorrectAnswers)},
                                           {QStringLiteral("score"), qint64(Score)},
                                           {QStringLiteral("round"), qint64(Round)}});
}

// The genre is a plain id here, so it goes through GenreName and may be reported as digits.
void AnalyticsModel::SetArtistChallengeStart(const QString& artist, int genre, int challenge_level)
{
    send(QStringLiteral("artist_challenge_start"), {{QStringLiteral("artist"), artist},
                                                    {QStringLiteral("genre"), GenreName(genre)},
                                                    {QStringLiteral("challenge_level"), qint64(challenge_level)}});
}

// Shares the total rule of SetGamePlayEnd and the genre rule of SetArtistChallengeStart, so a
// change to either belongs in both places.
void AnalyticsModel::SetArtistChallengeEnd(const QString& artist, int genre, int QuestionsAnswered, int CorrectAnswers,
                                           int WrongAnswers, int challenge_level, int UserLevel)
{
    Q_UNUSED(QuestionsAnswered);
    send(QStringLiteral("artist_challenge_end"), {{QStringLiteral("artist"), artist},
                                                  {QStringLiteral("genre"), GenreName(genre)},
                                                  {QStringLiteral("total_answers"), qint64(CorrectAnswers) + WrongAnswers},
                                                  {QStringLiteral("correct_answers"), qint64(CorrectAnswers)},
                                                  {QStringLiteral("challenge_level"), qint64(challenge_level)},
                                                  {QStringLiteral("user_level"), qint64(UserLevel)}});
}

void AnalyticsModel::SetCurrentScreen(const QString& screenName, const QString& screenClass)
{
    AnalyticsClient::instance().setCurrentScreen(screenName, screenClass);
}

// The property's name at the service is the enumerator's own name, so renaming a member starts a
// different property.
void AnalyticsModel::SetUserProperty(UserPropertyNamesEnum property, const QString& value)
{
    AnalyticsClient::instance().setUserProperty(enumName(property), value);
}

void AnalyticsModel::SetUserID(const QString& id)
{
    AnalyticsClient::instance().setUserId(id);
}

void AnalyticsModel::SetClickedRanking()
{
    send(QStringLiteral("game_rank"), {{QStringLiteral("clicked_rank"), qint64(1)}});
}

void AnalyticsModel::SetException(const QString& error)
{
    send(QStringLiteral("Exception"), {{QStringLiteral("Error"), error}});
}

} // namespace orb

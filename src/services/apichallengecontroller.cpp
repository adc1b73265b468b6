/*
 * Turns challenge queries into addresses, sends them and converts the replies to records. awake
 * reads the addresses from the settings and start picks the one in use, so both must have run
 * before a query. The three query methods differ only in the address they build; they all end in
 * GetDataFromAPI, which separates a failed request (nullopt) from a malformed reply (an exception
 * that reaches whoever awaits the task).
 */
#include "services/apichallengecontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "engine/base/ids.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace orb {

void APIChallengeController::awake()
{
    // The service's own address is only the default; a BaseURLChallenge setting replaces it whole.
    BaseURLChallenge =
        setting(QStringLiteral("BaseURLChallenge"), serviceAddress(QStringLiteral("/api/challenge"))).toString();
    UseLocalURL = setting(QStringLiteral("UseLocalURL"), UseLocalURL).toBool();
    LocalURLChallenge = setting(QStringLiteral("LocalURLChallenge"), LocalURLChallenge).toString();
}

void APIChallengeController::start()
{
    applyCredentials(); // the shared authorization, also when no other client of the service is in the scene
    // Must follow awake, which fills both addresses. From here on the builders read
    // BaseURLChallenge alone, whichever server it names.
    if (UseLocalURL)
        BaseURLChallenge = LocalURLChallenge;
}

QString APIChallengeController::APIStringBuilderGetTopArtistsByTag(ApiTypeEnum apiTypeEnum, int amount,
                                                                   const QString& genre_tag_id,
                                                                   const QString& mbidsArtistToIgnore) const
{
    // Each fragment brings its own leading "&", so it can only follow the first parameter: amount
    // 10 with "&tag_id=3" ends in "?amount=10&tag_id=3", and an empty fragment adds nothing.
    // Passing all values to one arg() call matters: chained calls would search inserted text again
    // and could take a percent-encoded character in a fragment for a place marker.
    return QStringLiteral("%1/%2?amount=%3%4%5")
        .arg(BaseURLChallenge, enumName(apiTypeEnum), QString::number(amount), genre_tag_id, mbidsArtistToIgnore);
}

QString APIChallengeController::APIStringBuilderGetTopArtistsByTagsByRank(ApiTypeEnum apiTypeEnum,
                                                                          const QString& genre_tag_id,
                                                                          const QString& mbidsArtistToIgnore,
                                                                          int user_rank, int offset) const
{
    // This query sends a rank and an offset but no amount.
    return QStringLiteral("%1/%2?user_rank=%3&offset=%4%5%6")
        .arg(BaseURLChallenge, enumName(apiTypeEnum), QString::number(user_rank), QString::number(offset),
             genre_tag_id, mbidsArtistToIgnore);
}

QString APIChallengeController::GetRandomArtistsByRank(ApiTypeEnum apiTypeEnum, int amount, int user_rank,
                                                       const QString& genre_tag_id,
                                                       const QString& mbidsArtistToIgnore) const
{
    return QStringLiteral("%1/%2?amount=%3&user_rank=%4%5%6")
        .arg(BaseURLChallenge, enumName(apiTypeEnum), QString::number(amount), QString::number(user_rank),
             genre_tag_id, mbidsArtistToIgnore);
}

Task<APIChallengeController::Challenges> APIChallengeController::GetArtistsChallengeFromAPIAsync(
    int amount, QString genre_tag_id, QString artistsMbidsToIgnore, ApiTypeEnum apiType)
{
    co_return co_await GetDataFromAPI(
        APIStringBuilderGetTopArtistsByTag(apiType, amount, genre_tag_id, artistsMbidsToIgnore));
}

Task<APIChallengeController::Challenges> APIChallengeController::GetArtistsChallengeByRankFromAPIAsync(
    QString genre_tag_id, QString artistsMbidsToIgnore, ApiTypeEnum apiType, int user_rank, int offset)
{
    const QString url =
        APIStringBuilderGetTopArtistsByTagsByRank(apiType, genre_tag_id, artistsMbidsToIgnore, user_rank, offset);
    log::info(QStringLiteral("API request: ") + url);
    co_return co_await GetDataFromAPI(url);
}

Task<APIChallengeController::Challenges> APIChallengeController::GetRandomArtistsByRankFromAPIAsync(
    int amount, int user_rank, QString genre_tag_id, QString artistsMbidsToIgnore, ApiTypeEnum apiType)
{
    const QString url = GetRandomArtistsByRank(apiType, amount, user_rank, genre_tag_id, artistsMbidsToIgnore);
    log::info(QStringLiteral("API request started: ") + url);
    co_return co_await GetDataFromAPI(url);
}

Task<APIChallengeController::Challenges> APIChallengeController::GetDataFromAPI(QString API_Request_URL)
{
    const std::optional<QByteArray> body = co_await getAuthorized(API_Request_URL);
    // The failure is already logged and stored in the error member by getAuthorized, unless this
    // client was destroyed meanwhile.
    if (!body)
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error("challenge reply is not JSON: " + parseError.errorString().toStdString());
    if (!doc.isArray())
        throw std::runtime_error("challenge reply is not a JSON array");
    // One element that is not an object rejects the whole reply, so no partial list is returned.
    // An empty array passes and gives an empty list, which callers must tell apart from nullopt.
    for (const QJsonValue& item : doc.array())
        if (!item.isObject())
            throw std::runtime_error("challenge reply holds an element that is not a record");
    auto list = fromJson<QList<UserArtistChallengesClass>>(doc.array());
    log::info(QStringLiteral("API request ended: ") + API_Request_URL);
    co_return list;
}

QString APIChallengeController::AllGenresTagFragment()
{
    const QMetaEnum genres = QMetaEnum::fromType<GameGenreEnum>();
    QList<int> values;
    for (int i = 0; i < genres.keyCount(); ++i)
        values << genres.value(i);
    // The meta-enum lists its keys in declaration order, so ascending order has to be made here:
    // values declared as 3, 1, 2 give "&tag_id=1&tag_id=2&tag_id=3".
    std::sort(values.begin(), values.end());
    QString fragment;
    for (int value : values)
        fragment += QStringLiteral("&tag_id=") + QString::number(value);
    return fragment;
}

QString APIChallengeController::IgnoreFragment(const QStringList& mbids)
{
    QString fragment;
    // The text that goes into the address is the one checkId returns, percent-encoded so that no
    // character of it can end the parameter early. If no id is accepted, the fragment is empty and
    // the query excludes nobody.
    for (const QString& mbid : mbids)
        if (const auto id = checkId(IdKind::ArtistId, mbid))
            fragment += QStringLiteral("&mbid=") + QString::fromLatin1(QUrl::toPercentEncoding(*id));
    return fragment;
}

} // namespace orb

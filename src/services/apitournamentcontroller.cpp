/*
 * Asks the web service for tournaments and turns the reply into a list that matters here for its
 * length. A click runs fetch, which awaits GetTournamentsFromApi, which builds the address and
 * awaits GetDataFromAPI. The client's awake and then start must both have run before a request,
 * because together they settle the base address.
 */
#include "services/apitournamentcontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <stdexcept>

#include "engine/scene/scene.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "services/apichallengecontroller.h"

namespace orb {

void APITournamentController::awake()
{
    BaseURLTournament =
        setting(QStringLiteral("BaseURLTournament"), serviceAddress(QStringLiteral("/api/tournament"))).toString();
    UseLocalURL = setting(QStringLiteral("UseLocalURL"), UseLocalURL).toBool();
    LocalURLTournament = setting(QStringLiteral("LocalURLTournament"), LocalURLTournament).toString();
}

void APITournamentController::start()
{
    // This replaces the base address in place, so later requests need no test of the flag.
    if (UseLocalURL)
        BaseURLTournament = LocalURLTournament;
}

// "&tag_id=3&tag_id=7" goes out as "?tag_id=3&tag_id=7"; an empty text leaves a bare "?".
QString APITournamentController::APIStringBuilderGetTournaments(ApiTypeEnum apiType, EnumTournamentGameType type,
                                                                int amount, const QString& genreTags) const
{
    // The tag text starts with "&"; as a query it starts with "?" instead.
    return QStringLiteral("%1/%2/%3/%4/%5")
        .arg(BaseURLTournament, enumName(apiType), enumName(type), QString::number(amount),
             QStringLiteral("?") + genreTags.mid(1));
}

Task<APITournamentController::Tournaments> APITournamentController::GetTournamentsFromApi(
    ApiTypeEnum apiType, EnumTournamentGameType type, int amount, QString genreTags)
{
    co_return co_await GetDataFromAPI(APIStringBuilderGetTournaments(apiType, type, amount, genreTags));
}

Task<APITournamentController::Tournaments> APITournamentController::GetDataFromAPI(QString address)
{
    const std::optional<QByteArray> body = co_await getAuthorized(address);
    // A failed request stays distinct from an empty array, which gives an empty list.
    if (!body)
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error("tournament reply is not JSON: " + parseError.errorString().toStdString());
    if (!doc.isArray())
        throw std::runtime_error("tournament reply is not a JSON array");
    // Makes one default-constructed element per array entry; the entries themselves are not read,
    // so their shape is not checked.
    const QList<TournamentClass> list(doc.array().size());
    log::info(QStringLiteral("API request ended: ") + address);
    co_return list;
}

void TournamentManager::start()
{
    if (!APITournamentController)
        APITournamentController = SceneManager::instance().findObjectOfType<orb::APITournamentController>();
}

void TournamentManager::On_Click_GetTournamentDataAsync()
{
    fetch();
}

Task<void> TournamentManager::fetch()
{
    // The manager can be destroyed while the request runs, so it is watched from before the await
    // and tested after it.
    const QPointer<TournamentManager> self(this);
    if (!APITournamentController)
        co_return;
    const auto tournaments = co_await APITournamentController->GetTournamentsFromApi(
        ApiTypeEnum::GetTournaments, EnumTournamentGameType::artist, 5, APIChallengeController::AllGenresTagFragment());
    // A failed fetch has been logged by the client already; there is nothing to count.
    if (!self || !tournaments)
        co_return;
    log::info(QStringLiteral("Tournaments received: ") + QString::number(tournaments->size()));
}

} // namespace orb

#pragma once
// The tournament client, and the control that fetches the tournament list and logs its size. The standings
// themselves come from the hosted database.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

#include "core/gamemodel.h"
#include "engine/time/task.h"
#include "services/apibaseclass.h"

namespace orb {

// A namespace of its own: Qt keeps one meta-object per namespace per header.
namespace tournamentenums {
Q_NAMESPACE

// Its name is a path segment of the request.
enum class EnumTournamentGameType : int { trivia = 1, artist = 2 };
Q_ENUM_NS(EnumTournamentGameType)

} // namespace tournamentenums

using tournamentenums::EnumTournamentGameType;

// One element of the reply; the game reads nothing in it, it only counts them.
struct TournamentClass {
    Q_GADGET
};

class APITournamentController : public APIBaseClass {
    Q_OBJECT
public:
    using Tournaments = std::optional<QList<TournamentClass>>;

    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // genreTags is the "&tag_id=..." text of the challenge catalogue; it is sent as the query.
    Task<Tournaments> GetTournamentsFromApi(ApiTypeEnum apiType, EnumTournamentGameType type, int amount,
                                            QString genreTags);
    QString APIStringBuilderGetTournaments(ApiTypeEnum apiType, EnumTournamentGameType type, int amount,
                                           const QString& genreTags) const;
    // nullopt after a failed request (`error` set); a reply that is not a JSON array faults the task.
    Task<Tournaments> GetDataFromAPI(QString address);

    QString BaseURLTournament;
    bool UseLocalURL = false;
    QString LocalURLTournament;
};

class TournamentManager : public Component {
    Q_OBJECT
public:
    using Component::Component;
    void start() override;

    // Fetches the artist tournaments and logs how many came back.
    Q_INVOKABLE void On_Click_GetTournamentDataAsync();

    // Set up in the scene; looked up by type at start when left empty.
    orb::APITournamentController* APITournamentController = nullptr;

private:
    Task<void> fetch();
};

} // namespace orb

Q_DECLARE_METATYPE(orb::TournamentClass)

#pragma once
// Reports videos whose clip failed (stream missing, undecodable, failing while it plays), so the service can
// take them out of its question base once enough installations agree. Each report names this installation
// by the id the service issued to it (asked for before the first report, kept in the preference store), since
// the service counts only ids of its own. Fire-and-forget: nothing waits for a report or depends on its
// outcome.
#include <QMetaType>
#include <QObject>
#include <QString>

#include "engine/time/routine.h"
#include "services/apibaseclass.h"

namespace orb {

// One report; its JSON has exactly these members, in this order.
struct ErrorDetails {
    Q_GADGET
    Q_PROPERTY(QString youtube_id MEMBER youtube_id)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(QString question MEMBER question)
    Q_PROPERTY(QString installation MEMBER installation)
public:
    ErrorDetails() = default;
    ErrorDetails(QString youtubeId, QString errorText, QString questionText)
        : youtube_id(std::move(youtubeId)), error(std::move(errorText)), question(std::move(questionText))
    {
    }
    QString youtube_id;
    QString error;    // the resolver's message
    QString question; // the slot's question text
    QString installation;   // filled in by PostVideoErrorAsync; empty while the service has issued none
};

class APIErrorController : public APIBaseClass {
    Q_OBJECT
public:
    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // Sends one report; the outcome is only logged.
    Routine PostVideoErrorAsync(ErrorDetails details);
    // The id the service issued to this installation; empty until it has answered.
    static QString InstallationId();
    // Where ids are issued: beside the report endpoint ("/api/installation").
    QString InstallationURL() const;

    QString BaseURLError;
    bool UseLocalURL = false;
    QString LocalURLError;

private:
    // Asks the service for an id and keeps it; a failure is only logged (the report goes without one).
    Task<void> RequestInstallationId();
    // Reports that fail together wait for the one request for an id.
    static inline bool requestingInstallation_ = false;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::ErrorDetails)

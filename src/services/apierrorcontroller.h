#pragma once
// Reports videos whose clip failed (stream missing, undecodable, failing while it plays), so the service can
// take them out of its question base once enough installations agree. Each report names this installation
// by a random id made once and kept in the preference store. Fire-and-forget: nothing waits for a report or
// depends on its outcome.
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
    QString installation;   // filled in by PostVideoErrorAsync
};

class APIErrorController : public APIBaseClass {
    Q_OBJECT
public:
    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // Sends one report; the outcome is only logged.
    Routine PostVideoErrorAsync(ErrorDetails details);
    // This installation's id, made on first use and kept in the preference store.
    static QString InstallationId();

    QString BaseURLError;
    bool UseLocalURL = false;
    QString LocalURLError;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::ErrorDetails)

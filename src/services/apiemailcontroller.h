#pragma once
// Sends the player's feedback message through the game's web service and tells the player how it went.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>

#include "core/uienums.h"
#include "engine/time/routine.h"
#include "services/apibaseclass.h"

namespace orb {

// The feedback message; its JSON has exactly these members, in this order.
struct EmailDetails {
    Q_GADGET
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString subject MEMBER subject)
    Q_PROPERTY(QString message MEMBER message)
public:
    QString email;
    QString subject;
    QString message;
};

class APIEmailController : public APIBaseClass {
    Q_OBJECT
public:
    using APIBaseClass::APIBaseClass;
    void awake() override;
    void start() override;

    // Posts the message, announces the outcome as a dialog to show, then calls back whether it was sent; the caller
    // closes its form (once).
    Routine PostSendEmail(EmailDetails emailDetails, std::function<void(bool)> callback);

    QString BaseURLEmail;
    QString LocalURLEmail;
    bool UseLocalURL = false;

signals:
    // The text of the dialog that tells the player how the sending went (the menus show it).
    void outcomeToShow(const QString& text, EnumDialogMessageType type);
};

} // namespace orb

Q_DECLARE_METATYPE(orb::EmailDetails)

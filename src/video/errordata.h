#pragma once
// The argument of "VideoErrorEvent": why a slot's clip could not be resolved, and which slot it was.
#include <QMetaType>
#include <QObject>
#include <QString>

namespace orb {

struct ErrorData {
    Q_GADGET
    Q_PROPERTY(QString Error MEMBER Error)
    Q_PROPERTY(int VideoSlot MEMBER VideoSlot)
    Q_PROPERTY(bool GameFault MEMBER GameFault)
public:
    QString Error;
    int VideoSlot = -1;
    // The game's own failure (resolver missing, time-out, no network): logged, not reported.
    bool GameFault = false;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::ErrorData)

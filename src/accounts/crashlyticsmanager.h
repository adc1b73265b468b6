#pragma once
// CrashlyticsManager: the crash-report calls the game offers (a caught exception reported as non-fatal, a
// custom key, the user id); no other component calls them yet.
#include <QString>

#include "engine/scene/component.h"

namespace orb {

class CrashlyticsManager : public Component {
    Q_OBJECT
public:
    void LogCaughtException();
    void SetCustomKey(const QString& key, const QString& value);
    void SetUserID(const QString& id);
};

} // namespace orb

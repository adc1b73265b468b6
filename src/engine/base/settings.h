#pragma once
// The scene's settings: the values placed on the components of the main scene, kept in config/scene.json
// as one JSON object of sections keyed by component name. A file given with --settings is merged over it
// (objects merge member by member, other values replace), and a few environment variables win over both.
// Credentials live only in these files or the environment, never in the repository.
#include "engine/base/json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace orb {

class Settings {
public:
    static Settings& instance();

    // The shipped scene file: config/scene.json in the program's share folder (Paths::shareDir).
    static QString defaultScenePath();

    // Reads the scene file and the optional overlay; on a missing or invalid file logs a clear error and
    // returns false, keeping whatever was loaded before.
    bool load(const QString& sceneJsonPath, const QString& overlayPath = {});
    void loadFromJson(const QJsonObject& scene);   // for tests; environment overrides apply as in load()

    // "Section.Member.Sub"; def when any step is missing.
    QJsonValue value(const QString& dottedPath, const QJsonValue& def = {}) const;
    QJsonObject section(const QString& name) const;
    template<class T> T section(const QString& name) const { return fromJson<T>(QJsonValue(section(name))); }

    QString webUrl() const;
    QString webCredentials() const;   // "user:password"
    QString watchUrl() const;         // prefix ending in "watch?v="
    QString cloudUrl() const;
    QString dataDir() const;          // never empty: the per-user data folder when the setting is empty

private:
    Settings() = default;
    void applyEnvironment();
    QString servicesString(const QString& member) const;

    QJsonObject m_scene;
};

} // namespace orb

#include "engine/base/settings.h"

#include "engine/base/log.h"
#include "engine/base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

namespace orb {
namespace {

// Recurses only where both sides hold an object; an array, a scalar or a null in over replaces the
// whole base value. With base {"A":{"x":1,"y":2}} and over {"A":{"y":3}} the result is
// {"A":{"x":1,"y":3}}.
QJsonObject merged(QJsonObject base, const QJsonObject& over)
{
    for (auto it = over.begin(); it != over.end(); ++it) {
        const QJsonValue mine = base.value(it.key());
        if (mine.isObject() && it.value().isObject())
            base.insert(it.key(), merged(mine.toObject(), it.value().toObject()));
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

std::optional<QJsonObject> readObject(const QString& path, const char* what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log::error(QStringLiteral("Settings: cannot read the %1 file \"%2\": %3")
                       .arg(QLatin1String(what), path, file.errorString()));
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON with an array at the top parses without an error, so the object test stands on
    // its own and the log then says "not an object".
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        log::error(QStringLiteral("Settings: the %1 file \"%2\" is not a JSON object (%3 at offset %4)")
                       .arg(QLatin1String(what), path,
                            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"))
                       .arg(error.offset));
        return std::nullopt;
    }
    return doc.object();
}

// Nested QJsonObjects come out as copies, so each level is changed in its copy and inserted back
// into its parent; siblings survive. A missing or non-object step turns into a new object. path
// needs at least one step, because takeFirst requires a non-empty list.
QJsonObject withValue(QJsonObject object, QStringList path, const QJsonValue& value)
{
    const QString head = path.takeFirst();
    if (path.isEmpty())
        object.insert(head, value);
    else
        object.insert(head, withValue(object.value(head).toObject(), path, value));
    return object;
}

} // namespace

Settings& Settings::instance()
{
    static Settings settings;
    return settings;
}

QString Settings::defaultScenePath()
{
    return QDir(Paths::shareDir()).filePath(QStringLiteral("config/scene.json"));
}

bool Settings::load(const QString& sceneJsonPath, const QString& overlayPath)
{
    auto scene = readObject(sceneJsonPath, "scene settings");
    if (!scene)
        return false;
    if (!overlayPath.isEmpty()) {
        // A bad overlay returns before loadFromJson, so the scene just read is dropped and m_scene
        // stays as it was.
        const auto overlay = readObject(overlayPath, "--settings");
        if (!overlay)
            return false;
        *scene = merged(*scene, *overlay);
    }
    loadFromJson(*scene);
    return true;
}

void Settings::loadFromJson(const QJsonObject& scene)
{
    // The scene is stored first because applyEnvironment edits m_scene in place.
    m_scene = scene;
    applyEnvironment();
}

void Settings::applyEnvironment()
{
    static const struct { const char* variable; const char* path; } overrides[] = {
        {"ORBITUNE_WEB_URL", "Services.WebUrl"},
        {"ORBITUNE_WEB_CREDENTIALS", "Services.WebCredentials"},
        {"ORBITUNE_WATCH_URL", "Services.WatchUrl"},
        {"ORBITUNE_CLOUD_URL", "Services.CloudUrl"},
        {"ORBITUNE_DATA_DIR", "Services.DataDir"},
    };
    for (const auto& o : overrides) {
        // A variable that is set but empty still overrides: an empty ORBITUNE_DATA_DIR blanks
        // Services.DataDir, and dataDir then falls back to the per-user folder.
        if (qEnvironmentVariableIsSet(o.variable))
            m_scene = withValue(m_scene, QString::fromLatin1(o.path).split(QLatin1Char('.')),
                                qEnvironmentVariable(o.variable));
    }
}

QJsonValue Settings::value(const QString& dottedPath, const QJsonValue& def) const
{
    QJsonValue at = m_scene;
    for (const QString& step : dottedPath.split(QLatin1Char('.'))) {
        // Presence is tested with contains, so a member that is explicitly null is returned as
        // null and does not give def.
        if (!at.isObject() || !at.toObject().contains(step))
            return def;
        at = at.toObject().value(step);
    }
    return at;
}

QJsonObject Settings::section(const QString& name) const { return m_scene.value(name).toObject(); }

QString Settings::servicesString(const QString& member) const
{
    // A missing member and one that is not a string, such as a number, both read as an empty
    // string.
    return value(QStringLiteral("Services.") + member).toString();
}

QString Settings::webUrl() const { return servicesString(QStringLiteral("WebUrl")); }
QString Settings::webCredentials() const { return servicesString(QStringLiteral("WebCredentials")); }
QString Settings::watchUrl() const { return servicesString(QStringLiteral("WatchUrl")); }
QString Settings::cloudUrl() const { return servicesString(QStringLiteral("CloudUrl")); }

QString Settings::dataDir() const
{
    const QString configured = servicesString(QStringLiteral("DataDir"));
    if (!configured.isEmpty())
        return configured;
    // The per-user data folder of an app named "orbitune", whatever the running binary is called.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("orbitune"));
}

} // namespace orb

/*
 * Holds the preferences in a hash and writes the whole hash back as one JSON object. Getters,
 * setters and deletes first go through ensureOpen(), which loads the default file unless open()
 * has already run. A change marks the store dirty and starts a short single-shot timer, whose
 * timeout calls flush(). The quit signal and the destructor flush too, and the dirty flag turns a
 * repeated flush into a no-op.
 */
#include "engine/base/prefs.h"

#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace orb {
namespace {

constexpr int kWriteDelayMs = 300;

// Each key is stored with its type, so that an integer 1 and a float 1.0 stay apart:
// {"UserLevel": {"int": 3}, "SoundEFXVolume": {"float": 0.5}, "SelectedLanguage": {"string": "English"}}
const QString kInt = QStringLiteral("int");
const QString kFloat = QStringLiteral("float");
const QString kString = QStringLiteral("string");

std::optional<QVariant> decodeEntry(const QJsonValue& entry)
{
    // An entry that is not an object converts to an empty one, so the size test rejects it as
    // well.
    const QJsonObject o = entry.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString type = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (type == kInt && v.isDouble())
        return QVariant(v.toInt());
    if (type == kFloat && v.isDouble())
        return QVariant(float(v.toDouble()));
    if (type == kString && v.isString())
        return QVariant(v.toString());
    return std::nullopt;
}

QJsonObject encodeEntry(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: return {{kInt, value.toInt()}};
    // Widening a float to double loses nothing, so a finite value narrows back to the same float
    // on reading.
    case QMetaType::Float: return {{kFloat, double(value.toFloat())}};
    default: return {{kString, value.toString()}};
    }
}

} // namespace

PreferenceStore& PreferenceStore::instance()
{
    static PreferenceStore store;
    return store;
}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() { flush(); }

void PreferenceStore::open(const QString& filePath)
{
    // Must run before m_path changes, or the old store's pending values would be written to the
    // new file.
    if (m_open)
        flush();
    m_path = filePath;
    m_open = true;
    m_dirty = false;
    m_values.clear();

    QFile file(filePath);
    // A missing file is the normal first start: the store is open and empty, with no warning.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        log::warning(QStringLiteral("Preferences: cannot read \"%1\" (%2); starting empty").arg(filePath, file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString aside = filePath + QStringLiteral(".bad");
        // Rename does not overwrite, so an earlier ".bad" file is removed first; only the latest
        // corrupt file is kept.
        QFile::remove(aside);
        QFile::rename(filePath, aside);
        log::warning(QStringLiteral("Preferences: \"%1\" is corrupt; kept aside as \"%2\", starting empty").arg(filePath, aside));
        return;
    }
    const QJsonObject all = doc.object();
    int skipped = 0;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (const auto value = decodeEntry(it.value()))
            m_values.insert(it.key(), *value);
        else
            ++skipped;
    }
    if (skipped > 0)
        log::warning(QStringLiteral("Preferences: %1 unreadable entries in \"%2\" ignored").arg(skipped).arg(filePath));
}

// Does not open the store, so it is empty until something else has.
QString PreferenceStore::filePath() const { return m_path; }

void PreferenceStore::ensureOpen()
{
    if (!m_open)
        open(QDir(Paths::dataDir()).filePath(QStringLiteral("prefs.json")));
}

int PreferenceStore::getInt(const QString& key, int def)
{
    ensureOpen();
    const QVariant v = m_values.value(key);
    // A missing key gives an invalid QVariant, whose type differs too, so this one test covers
    // both absent and differently typed keys.
    return v.typeId() == QMetaType::Int ? v.toInt() : def;
}

float PreferenceStore::getFloat(const QString& key, float def)
{
    ensureOpen();
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::Float ? v.toFloat() : def;
}

QString PreferenceStore::getString(const QString& key, const QString& def)
{
    ensureOpen();
    const QVariant v = m_values.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : def;
}

// The C++ type of the argument fixes the stored type: setInt of 1 and setFloat of 1 produce
// different entries.
void PreferenceStore::setInt(const QString& key, int value) { set(key, QVariant(value)); }
void PreferenceStore::setFloat(const QString& key, float value) { set(key, QVariant(value)); }
void PreferenceStore::setString(const QString& key, const QString& value) { set(key, QVariant(value)); }

bool PreferenceStore::hasKey(const QString& key)
{
    ensureOpen();
    return m_values.contains(key);
}

void PreferenceStore::deleteKey(const QString& key)
{
    ensureOpen();
    // Removing an unknown key changes nothing and causes no write.
    if (m_values.remove(key) > 0)
        scheduleWrite();
}

void PreferenceStore::deleteAll()
{
    ensureOpen();
    m_values.clear();
    scheduleWrite();
}

void PreferenceStore::flush()
{
    // This write covers whatever the timer was waiting to save.
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_open || !m_dirty)
        return;
    QJsonObject all;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        all.insert(it.key(), encodeEntry(it.value()));
    // The store stays dirty when the write fails, so a later flush tries again.
    if (Files::writeAll(m_path, QJsonDocument(all).toJson(QJsonDocument::Compact)))
        m_dirty = false;
}

void PreferenceStore::set(const QString& key, const QVariant& value)
{
    ensureOpen();
    const auto it = m_values.constFind(key);
    // The type is compared as well because QVariant treats int 1 and float 1.0 as equal; without
    // that, changing a key's type would be lost. Setting the same value again costs no write.
    if (it != m_values.constEnd() && it->typeId() == value.typeId() && *it == value)
        return;
    m_values.insert(key, value);
    scheduleWrite();
}

void PreferenceStore::scheduleWrite()
{
    // Set before the direct flush below, which would otherwise return without writing.
    m_dirty = true;
    auto* app = QCoreApplication::instance();
    // Without an application there is no event loop to fire a timer, so the change is written at
    // once.
    if (!app) {
        flush();
        return;
    }
    if (!m_writeTimer) {
        m_writeTimer = std::make_unique<QTimer>();
        m_writeTimer->setSingleShot(true);
        m_writeTimer->setInterval(kWriteDelayMs);
        QObject::connect(m_writeTimer.get(), &QTimer::timeout, [this] { flush(); });
        // The timer is the connection's context object, so the connection ends when the timer is
        // destroyed.
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_writeTimer.get(), [this] { flush(); });
    }
    // A running timer is not restarted: changes at 0, 100 and 200 ms share the one write at about
    // 300 ms, and constant changes cannot postpone it.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

} // namespace orb

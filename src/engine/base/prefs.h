#pragma once
// The key-value preference store: integers, floats and strings by key, kept as JSON ("prefs.json" in the
// data folder unless opened elsewhere). Sets are written out shortly after (debounced), on flush() and at
// exit; each write replaces the file atomically. A store that cannot be read starts empty with a warning,
// and a corrupt file is kept aside as "<file>.bad". Main thread only.
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

class QTimer;

namespace orb {

class PreferenceStore {
public:
    static PreferenceStore& instance();
    ~PreferenceStore();

    // Flushes the store that was open, then reads filePath.
    void open(const QString& filePath);
    QString filePath() const;

    // A key stored with another type reads as the default.
    int getInt(const QString& key, int def = 0);
    float getFloat(const QString& key, float def = 0);
    QString getString(const QString& key, const QString& def = {});
    void setInt(const QString& key, int value);
    void setFloat(const QString& key, float value);
    void setString(const QString& key, const QString& value);
    bool hasKey(const QString& key);
    void deleteKey(const QString& key);
    void deleteAll();
    void flush();

private:
    PreferenceStore();
    void ensureOpen();
    void set(const QString& key, const QVariant& value);
    void scheduleWrite();

    QString m_path;
    bool m_open = false;
    bool m_dirty = false;
    QHash<QString, QVariant> m_values;
    std::unique_ptr<QTimer> m_writeTimer;
};

} // namespace orb

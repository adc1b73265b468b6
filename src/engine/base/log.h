#pragma once
// The platform log: three levels, written to stderr and to a rotating file in the data folder.
// Every line passes through redact() first, so secrets never reach a log line.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace orb::log {

enum class Level { Info, Warning, Error };

void info(const QString& text);
void warning(const QString& text);
void error(const QString& text);
void write(Level level, const QString& text);

// Starts writing "orbitune.log" in dir; the file rotates at 1 MiB, keeping three older files.
// An empty dir stops file logging.
void setFileFolder(const QString& dir);

// Masks authorization header values, token/password values in query strings and JSON, and the
// user:password part of addresses with "***".
QString redact(const QString& text);

// Sends qDebug/qInfo/qWarning/qCritical through this log.
void installQtMessageHandler();

// Collects the log lines written while it lives (tests).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    bool contains(const QString& text) const;      // some line contains text
    int count(const QString& text) const;          // lines that contain text
    QStringList lines() const;                     // the texts, in order
    QList<QPair<Level, QString>> entries() const;

private:
    friend void write(Level, const QString&);
    QList<QPair<Level, QString>> m_entries;
};

} // namespace orb::log

/*
 * Turns a message into one time-stamped line with its credentials masked and hands it to stderr,
 * to the log file if one is open and to the living Capture objects. The three level functions and
 * the Qt message handler all end in write(), which redacts and formats before it takes the lock,
 * and rotates the file after writing. The folder, file and capture list sit in one LogState behind
 * a non-recursive mutex, so code holding it must not log.
 */
#include "engine/base/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace orb::log {
namespace {

constexpr qint64 kRotateBytes = 1024 * 1024;
constexpr int kKeptFiles = 3;

struct LogState {
    QMutex mutex;
    QString folder;
    QFile file;
    // Not owned: a Capture adds itself when built and removes itself when destroyed.
    QList<Capture*> captures;
};

LogState& state()
{
    static LogState s;
    return s;
}

const char* levelName(Level level)
{
    switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    }
    return "info";
}

QString logPath(const QString& folder, int generation)
{
    // Generation 0 is the live file; generation 2 is "orbitune.log.2", and higher numbers are
    // older.
    const QString base = QDir(folder).filePath(QStringLiteral("orbitune.log"));
    return generation == 0 ? base : base + QLatin1Char('.') + QString::number(generation);
}

// Caller holds the mutex.
void rotateIfFull(LogState& s)
{
    // The check follows the write, so a file can exceed the limit by its last line.
    if (!s.file.isOpen() || s.file.size() < kRotateBytes)
        return;
    s.file.close();
    // QFile::rename does not overwrite, so the oldest file goes first and the rest move up from
    // old to new: 2 to 3, 1 to 2, 0 to 1. A generation that does not exist yet just makes its
    // rename fail.
    QFile::remove(logPath(s.folder, kKeptFiles));
    for (int g = kKeptFiles - 1; g >= 0; --g)
        QFile::rename(logPath(s.folder, g), logPath(s.folder, g + 1));
    s.file.setFileName(logPath(s.folder, 0));
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QString replaceAll(const QString& text, const QRegularExpression& re,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    QString out;
    // End of the previous match; the text between it and the next match is copied unchanged, and
    // the tail follows after the loop.
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replacement(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Names whose values are secrets: any name ending in "token", "password" or "secret" (pushToken, newPassword,
// client_secret…), "auth", and the API key names ("key" itself is how the hosted services take theirs).
const QString kSecretKeys = QStringLiteral(
    "[A-Za-z0-9_.-]*(?:token|password|passwd|secret)|auth|key|api[_-]?key");

} // namespace

QString redact(const QString& text)
{
    // The scheme has its own group because the credential group stops at a space: without it, only
    // the word "Bearer" would be masked and the token after it would stay.
    static const QRegularExpression authorizationHeader(
        QStringLiteral(R"re((authorization(?:\s*[:=]\s*|["']\s*[:=,]\s*)["']?)(?:(basic|bearer)\s+)?([^\s"',;)&]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    // Case-sensitive and at least eight characters long, so a phrase such as "Basic mode" is left
    // as it is.
    static const QRegularExpression schemeCredentials(
        QStringLiteral(R"re(\b(Basic|Bearer)\s+[A-Za-z0-9._~+/=-]{8,})re"));
    // kSecretKeys has only non-capturing groups, so \1 is the whole name: "pushToken=abc&x=1"
    // becomes "pushToken=***&x=1". The word boundary leaves "monkey=1" alone.
    static const QRegularExpression keyValue(
        QStringLiteral(R"re(\b(%1)=[^&\s#"',;]*)re").arg(kSecretKeys), QRegularExpression::CaseInsensitiveOption);
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the value early.
    static const QRegularExpression jsonMember(
        QStringLiteral(R"re(("(?:%1)"\s*:\s*)"(?:[^"\\]|\\.)*")re").arg(kSecretKeys),
        QRegularExpression::CaseInsensitiveOption);
    // The same inside a JSON string (a reply body quoted in a message): the quotes come escaped.
    static const QRegularExpression quotedJsonMember(
        QStringLiteral(R"re((\\"(?:%1)\\"\s*:\s*)\\"(?:[^"\\]|\\[^"])*\\")re").arg(kSecretKeys),
        QRegularExpression::CaseInsensitiveOption);
    // Neither part may contain a slash, so a port colon followed by a path with an @ in it does
    // not match.
    static const QRegularExpression userInfo(
        QStringLiteral(R"re(\b([a-z][a-z0-9+.-]*://)[^\s/@:]+:[^\s/@]*@)re"), QRegularExpression::CaseInsensitiveOption);

    // A callback is used because the space after the scheme is written only when a scheme was
    // matched. The "***" left here does not match the scheme pattern that runs next.
    QString out = replaceAll(text, authorizationHeader, [](const QRegularExpressionMatch& m) {
        const QString scheme = m.captured(2);
        return m.captured(1) + (scheme.isEmpty() ? QString() : scheme + QLatin1Char(' ')) + QStringLiteral("***");
    });
    out.replace(schemeCredentials, QStringLiteral("\\1 ***"));
    out.replace(keyValue, QStringLiteral("\\1=***"));
    out.replace(jsonMember, QStringLiteral("\\1\"***\""));
    out.replace(quotedJsonMember, QStringLiteral("\\1\\\"***\\\""));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    return out;
}

void write(Level level, const QString& text)
{
    const QString clean = redact(text);
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
                            + " [" + levelName(level) + "] " + clean.toUtf8() + '\n';
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (s.file.isOpen()) {
        s.file.write(line);
        // Flushed line by line, so the file already has the last message if the process aborts.
        s.file.flush();
        rotateIfFull(s);
    }
    // Captures get the redacted text without time stamp or level name.
    for (Capture* c : std::as_const(s.captures))
        c->m_entries.append({level, clean});
}

void info(const QString& text) { write(Level::Info, text); }
void warning(const QString& text) { write(Level::Warning, text); }
void error(const QString& text) { write(Level::Error, text); }

void setFileFolder(const QString& dir)
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.file.close();
    s.folder = dir;
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    s.file.setFileName(logPath(dir, 0));
    // Goes straight to stderr: log::warning would wait for the mutex this function already holds.
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "cannot open the log file in %s\n", qPrintable(dir));
    // A file left full by an earlier run is rotated at once; if the open failed, this returns
    // immediately.
    rotateIfFull(s);
}

void installQtMessageHandler()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        switch (type) {
        case QtDebugMsg:
        case QtInfoMsg: write(Level::Info, message); break;
        case QtWarningMsg: write(Level::Warning, message); break;
        case QtCriticalMsg: write(Level::Error, message); break;
        case QtFatalMsg:
            write(Level::Error, message);
            std::abort();
        }
    });
}

Capture::Capture()
{
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.captures.append(this);
}

Capture::~Capture()
{
    // Taking the mutex ensures that no write() is still appending to this object while it goes
    // away.
    auto& s = state();
    QMutexLocker lock(&s.mutex);
    s.captures.removeOne(this);
}

bool Capture::contains(const QString& text) const { return count(text) > 0; }

int Capture::count(const QString& text) const
{
    QMutexLocker lock(&state().mutex);
    int n = 0;
    // Counts lines, not occurrences: a line with the text in it twice adds one.
    for (const auto& e : m_entries)
        n += e.second.contains(text) ? 1 : 0;
    return n;
}

QStringList Capture::lines() const
{
    QMutexLocker lock(&state().mutex);
    QStringList out;
    for (const auto& e : m_entries)
        out.append(e.second);
    return out;
}

QList<QPair<Level, QString>> Capture::entries() const
{
    // The returned copy is made before the lock is released, so later writes do not change it.
    QMutexLocker lock(&state().mutex);
    return m_entries;
}

} // namespace orb::log

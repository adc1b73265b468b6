#include "engine/base/crashcapture.h"

#include "engine/base/files.h"
#include "engine/base/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QDateTime>

#include <algorithm>
#include <csignal>
#include <optional>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace orb::crash {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMostFrames = 64;
constexpr qsizetype kMostReportBytes = 128 * 1024;
constexpr qsizetype kMostLineChars = 400;

char g_path[4096];
alignas(16) char g_altStack[64 * 1024];

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    }
    return "signal";
}

void writeText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void writeNumber(int fd, long long v)
{
    char digits[24];
    int i = sizeof digits;
    digits[--i] = '\0';
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    do {
        digits[--i] = char('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (negative)
        digits[--i] = '-';
    writeText(fd, digits + i);
}

// Only async-signal-safe calls from here on; backtrace() was called once at install, so it loads nothing.
void onFatalSignal(int sig)
{
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        writeText(fd, "signal ");
        writeNumber(fd, sig);
        writeText(fd, " ");
        writeText(fd, signalName(sig));
        writeText(fd, "\ntime ");
        writeNumber(fd, (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
        writeText(fd, "\n");
        void* frames[kMostFrames];
        const int n = backtrace(frames, kMostFrames);
        backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    // Dies of the signal as it would have without us (exit status, core dump).
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

QString demangled(const QString& symbol)
{
    int status = 0;
    char* name = abi::__cxa_demangle(symbol.toLatin1().constData(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return symbol;
    const QString out = QString::fromLatin1(name);
    std::free(name);
    return out;
}

struct Frame {
    QString module, symbol, offset, address;
};

// "module(symbol+0xoff)[0xaddr]" as backtrace_symbols_fd writes it.
std::optional<Frame> parseFrame(const QString& line)
{
    static const QRegularExpression re(QStringLiteral(R"(^(.*)\(([^()+]*)(\+0x[0-9a-fA-F]+)?\) ?\[(0x[0-9a-fA-F]+)\]$)"));
    const auto m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return Frame{m.captured(1), m.captured(2), m.captured(3).mid(1), m.captured(4)};
}

// addr2line -f -C names the functions at those offsets of one module: two lines (function, place) each.
QStringList namesIn(const QString& module, const QStringList& offsets)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    const QFileInfo info(module);
    // Only a real file by its absolute path: the report is ours, but it is read as data all the same.
    if (tool.isEmpty() || !info.isAbsolute() || !info.isFile())
        return {};
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"), module} + offsets);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return lines.size() == 2 * offsets.size() ? lines : QStringList();
}

QStringList symbolised(const QStringList& lines)
{
    QList<std::optional<Frame>> frames;
    QHash<QString, QStringList> unnamed;   // module -> offsets to look up
    for (const QString& line : lines) {
        frames.append(parseFrame(line));
        const auto& f = frames.last();
        if (f && f->symbol.isEmpty() && !f->offset.isEmpty() && !unnamed[f->module].contains(f->offset))
            unnamed[f->module].append(f->offset);
    }
    QHash<QString, QString> found;   // module + offset -> "function (place)"
    for (auto it = unnamed.begin(); it != unnamed.end(); ++it) {
        const QStringList names = namesIn(it.key(), it.value());
        for (qsizetype i = 0; i < names.size() / 2; ++i)
            if (names[2 * i] != u"??")
                found.insert(it.key() + it.value()[i], names[2 * i] + QStringLiteral(" (") + names[2 * i + 1] + u')');
    }
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto& f = frames[i];
        QString text;
        if (!f)
            text = lines[i];
        else if (!f->symbol.isEmpty())
            text = demangled(f->symbol) + u'+' + f->offset + QStringLiteral(" in ") + QFileInfo(f->module).fileName();
        else if (const QString name = found.value(f->module + f->offset); !name.isEmpty())
            text = name + QStringLiteral(" in ") + QFileInfo(f->module).fileName();
        else
            text = QFileInfo(f->module).fileName() + u'+' + f->offset + u' ' + f->address;
        out.append(text.left(kMostLineChars));
    }
    return out;
}

} // namespace

void install(const QString& folder)
{
    const QByteArray path = QDir(folder)
                               .filePath(QStringLiteral("crash-%1-%2.txt").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch()))
                               .toLocal8Bit();
    if (path.size() >= qsizetype(sizeof g_path)) {
        log::warning(QStringLiteral("The data folder's path is too long for crash reports"));
        return;
    }
    std::memcpy(g_path, path.constData(), size_t(path.size()) + 1);
    // The first backtrace loads the unwinder; that must not happen inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        sigaction(sig, &action, nullptr);
}

QList<Report> pending(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral(R"(^crash-\d+-\d+\.txt$)"));
    QStringList files;
    for (const QString& f : Files::list(folder))
        if (name.match(f).hasMatch())
            files.append(QDir(folder).filePath(f));
    QList<Report> reports;
    for (const QString& file : files) {
        const auto bytes = Files::readAll(file);
        if (!bytes)
            continue;
        QStringList lines = QString::fromLocal8Bit(bytes->left(kMostReportBytes)).split(u'\n', Qt::SkipEmptyParts);
        Report r;
        r.file = file;
        static const QRegularExpression head(QStringLiteral(R"(^signal (\d+) (\w+)$)"));
        static const QRegularExpression time(QStringLiteral(R"(^time (\d+)$)"));
        const auto h = lines.isEmpty() ? QRegularExpressionMatch() : head.match(lines.first());
        if (!h.hasMatch()) {
            // Not a report this program wrote (or cut off before its first line): nothing to send.
            log::warning(QStringLiteral("An unreadable crash report was removed: ") + QFileInfo(file).fileName());
            Files::remove(file);
            continue;
        }
        r.signalName = h.captured(2);
        r.message = QStringLiteral("Fatal signal %1 (%2)").arg(h.captured(1), r.signalName);
        lines.removeFirst();
        if (!lines.isEmpty())
            if (const auto t = time.match(lines.first()); t.hasMatch()) {
                r.timeMs = t.captured(1).toLongLong();
                lines.removeFirst();
            }
        r.stack = symbolised(lines.mid(0, kMostFrames));
        reports.append(r);
    }
    std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) { return a.timeMs < b.timeMs; });
    // Reports that could never be sent (no network for a long time) do not pile up.
    while (reports.size() > kMostKept) {
        Files::remove(reports.first().file);
        reports.removeFirst();
    }
    return reports;
}

void crashOnPurpose()
{
    log::info(QStringLiteral("Crashing on purpose"));
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    __builtin_trap();
}

} // namespace orb::crash

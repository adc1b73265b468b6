#pragma once
// What a crash leaves behind. A fatal signal (a bad memory access, an abort, an illegal instruction, a
// bus error, a floating-point trap) writes a report into the data folder before the process dies: the
// signal and the stack as the C library's backtrace names it. The handler only makes calls that are safe
// in a signal handler (open, write, backtrace_symbols_fd, close) into a path made beforehand, and runs on
// its own stack so that a stack overflow is caught too. The next start reads the reports, names the
// frames the backtrace left unnamed (addr2line, on the program's own functions) and hands them to the
// crash-report client, which deletes each once the service has accepted it.
#include <QList>
#include <QString>
#include <QStringList>

namespace orb::crash {

struct Report {
    QString file;         // where it lies, to delete once sent
    QString signalName;   // "SIGSEGV"
    QString message;      // "Fatal signal 11 (SIGSEGV)"
    qint64 timeMs = 0;    // when it happened
    QStringList stack;    // innermost frame first
};

constexpr int kMostKept = 10;   // reports waiting in the folder; older ones go

// Installs the handler; a report goes into `folder` as "crash-<pid>-<start time>.txt".
void install(const QString& folder);
// The reports waiting in `folder`, oldest first.
QList<Report> pending(const QString& folder);
// Crashes the program with a real invalid memory access (`orbitune --crash-test`).
[[noreturn]] void crashOnPurpose();

} // namespace orb::crash

#include "engine/cloud/internal/cloud_keychain.h"

#include "engine/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace orb::internal {

namespace {
// Said once a run: a machine without a desktop session would otherwise repeat it on every token renewal.
void noteUnavailable(const QKeychain::Job& job)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    log::warning(QStringLiteral("No keychain is reachable (%1): the session is kept for this run only").arg(job.errorString()));
}

bool unreachable(QKeychain::Error e)
{
    return e != QKeychain::NoError && e != QKeychain::EntryNotFound;
}

// Writes and deletions still on their way when the game quits are let finish (within a bound), or the next
// run would come back with a token the service has since replaced, or one the player signed out of.
int& pending()
{
    static int count = 0;
    return count;
}
QEventLoop* quitting = nullptr;

void jobDone()
{
    if (--pending() == 0 && quitting)
        quitting->quit();
}

void finishPendingAtQuit()
{
    static bool hooked = false;
    if (hooked || !QCoreApplication::instance())
        return;
    hooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        if (pending() == 0)
            return;
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(5000);
        quitting = &loop;
        loop.exec();
        quitting = nullptr;
    });
}

template <class J>
J* newJob(const QString& key)
{
    auto* job = new J(keychainService());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);   // a clear-text copy is exactly what the keychain is for avoiding
    job->setKey(key);
    return job;
}
} // namespace

QString keychainService()
{
    return QStringLiteral("Orbitune");
}

QString keychainKey(const QString& sessionFile)
{
    return QStringLiteral("refresh-token:") + QDir::cleanPath(QFileInfo(sessionFile).absolutePath());
}

void readSecret(const QString& key, QObject* context, std::function<void(const QString&)> done)
{
    auto* job = newJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        if (unreachable(job->error()))
            noteUnavailable(*job);
        done(job->error() == QKeychain::NoError ? job->textData() : QString());
    });
    job->start();
}

void writeSecret(const QString& key, const QString& secret)
{
    finishPendingAtQuit();
    ++pending();
    auto* job = newJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job, [job] {
        jobDone();
        if (unreachable(job->error()))
            noteUnavailable(*job);
    });
    job->start();
}

void deleteSecret(const QString& key)
{
    finishPendingAtQuit();
    ++pending();
    auto* job = newJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [job] {
        jobDone();
        if (unreachable(job->error()))
            noteUnavailable(*job);
    });
    job->start();
}

} // namespace orb::internal

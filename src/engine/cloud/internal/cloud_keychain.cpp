#include "engine/cloud/internal/cloud_keychain.h"

#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/cloud/internal/cloud_session.h"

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
    log::warning(QStringLiteral("No keychain is reachable (%1): the session is kept in a private file in the data folder")
                     .arg(job.errorString()));
}

SecretStore& store()
{
    static SecretStore where = SecretStore::Unknown;
    return where;
}

QString readFile(const QString& path)
{
    const auto bytes = Files::readAll(path);
    return bytes ? QString::fromUtf8(bytes->trimmed()) : QString();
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

SecretPlace secretPlace(const QString& sessionFile)
{
    const QString folder = QDir::cleanPath(QFileInfo(sessionFile).absolutePath());
    return {QStringLiteral("refresh-token:") + folder, folder + QStringLiteral("/cloud-token")};
}

SecretStore lastSecretStore()
{
    return store();
}

void readSecret(const SecretPlace& place, QObject* context, std::function<void(const QString&)> done)
{
    auto* job = newJob<QKeychain::ReadPasswordJob>(place.key);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, place, done = std::move(done)] {
        if (unreachable(job->error())) {
            noteUnavailable(*job);
            store() = SecretStore::PrivateFile;
            done(readFile(place.file));
            return;
        }
        store() = SecretStore::Keychain;
        if (job->error() == QKeychain::NoError) {
            Files::remove(place.file); // a copy left from a run without a keychain is stale now
            done(job->textData());
            return;
        }
        // A keychain has appeared since a run that kept the token in the file: it moves in.
        const QString kept = readFile(place.file);
        if (!kept.isEmpty())
            writeSecret(place, kept);
        done(kept);
    });
    job->start();
}

void writeSecret(const SecretPlace& place, const QString& secret)
{
    finishPendingAtQuit();
    ++pending();
    auto* job = newJob<QKeychain::WritePasswordJob>(place.key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, place, secret] {
        if (unreachable(job->error())) {
            noteUnavailable(*job);
            store() = SecretStore::PrivateFile;
            writePrivateFile(place.file, secret.toUtf8());
        } else {
            store() = SecretStore::Keychain;
            Files::remove(place.file);
        }
        jobDone();
    });
    job->start();
}

void deleteSecret(const SecretPlace& place)
{
    Files::remove(place.file);
    finishPendingAtQuit();
    ++pending();
    auto* job = newJob<QKeychain::DeletePasswordJob>(place.key);
    QObject::connect(job, &QKeychain::Job::finished, job, [job] {
        jobDone();
        if (unreachable(job->error()))
            noteUnavailable(*job);
    });
    job->start();
}

} // namespace orb::internal

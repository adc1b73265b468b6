/*
 * Runs the real web service as a child process for a test and offers helpers to step the game loop
 * and to read the service's database. Construction writes the bank and credentials files into a
 * temporary folder, lets an import run to its end, then starts the service on the same data folder
 * and takes its address from the first line it prints. The address is stored last, so a failure on
 * the way leaves it empty and the reason in failure_. Tests should check ok() before they use the
 * address or the settings.
 */
#include "webservice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>
#include <sqlite3.h>

#include "engine/time/gameloop.h"
#include "engine/base/settings.h"

namespace orbtest {

namespace {
#ifdef ORBITUNE_WEB_BIN
const QString kServer = QStringLiteral(ORBITUNE_WEB_BIN);
#else
const QString kServer;
#endif
} // namespace

WebService::WebService(const QByteArray& bankJson)
{
    // With ORBITUNE_WEB_BIN undefined the path is empty, and construction ends before a file is
    // written or a process started.
    if (kServer.isEmpty()) {
        failure_ = QStringLiteral("the web service is not part of this build");
        return;
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    const QString bank = dir_.filePath(QStringLiteral("bank.json"));
    const QString credentials = dir_.filePath(QStringLiteral("credentials"));
    QFile bankFile(bank);
    QFile credentialsFile(credentials);
    if (!bankFile.open(QIODevice::WriteOnly) || !credentialsFile.open(QIODevice::WriteOnly)) {
        failure_ = QStringLiteral("cannot write the test files");
        return;
    }
    bankFile.write(bankJson);
    // Closing flushes the buffered bytes; the import is a separate process and reads the file from
    // disk.
    bankFile.close();
    credentialsFile.write(QByteArray(kUser) + ':' + kPassword + '\n');
    credentialsFile.close();

    QProcess import;
    import.start(kServer, {QStringLiteral("import"), bank, QStringLiteral("--data"), data});
    // A false result covers both a program that could not start and one still busy after ten
    // seconds.
    if (!import.waitForFinished(10000) || import.exitCode() != 0) {
        failure_ = QStringLiteral("import failed: ") + QString::fromUtf8(import.readAllStandardError());
        return;
    }

    process_ = std::make_unique<QProcess>();
    // Keeps log output on stderr out of the address line, and leaves it readable for the failure
    // text.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    process_->start(kServer, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), data,
                              QStringLiteral("--credentials-file"), credentials});
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // Ends on a whole line, after ten seconds, or as soon as the process exits, so a crash at
    // startup does not use up the full wait.
    while (!out.contains('\n') && timer.elapsed() < 10000 && process_->state() != QProcess::NotRunning) {
        process_->waitForReadyRead(100);
        out += process_->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    const QByteArray prefix = "listening on ";
    if (!line.startsWith(prefix)) {
        failure_ = QStringLiteral("the service did not start: ") + QString::fromUtf8(process_->readAllStandardError());
        return;
    }
    url_ = QString::fromUtf8(line.mid(prefix.size()));
}

WebService::~WebService()
{
    // The service lets idle keep-alive connections run out before it stops; a test's data folder goes anyway.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(200))
            process_->kill();
        // Waits for the killed process to be gone before dir_, destroyed after this body, removes
        // the folder.
        process_->waitForFinished(1000);
    }
}

QString WebService::databasePath() const
{
    return dir_.filePath(QStringLiteral("data/orbitune-web.sqlite"));
}

void WebService::applySettings(const QString& credentials) const
{
    const QString pair = credentials.isEmpty() ? QString::fromLatin1(kUser) + u':' + QString::fromLatin1(kPassword)
                                               : credentials;
    orb::Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("WebUrl"), url_}, {QStringLiteral("WebCredentials"), pair}}},
    });
}

// `done` is called up to twice per frame and once more for the result, so it should be cheap and
// free of side effects. The short sleep gives the service real time to answer.
bool stepUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        orb::GameLoop::instance().step();
        if (!done())
            QThread::msleep(1);
    }
    return done();
}

void stepFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        orb::GameLoop::instance().step();
        QThread::msleep(1);
    }
}

QStringList queryDatabase(const QString& path, const QString& sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, so it is closed here too.
        // Read-only mode does not create a missing file; the caller gets an empty list.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            // A NULL column gives a null pointer and ends up as empty text, so the two look alike
            // in the result.
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
            rows << columns.join(QChar(0x1f));
        }
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

} // namespace orbtest

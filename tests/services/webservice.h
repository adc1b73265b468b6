#pragma once
// The real game web service for one test: a question bank imported into a fresh data folder, the service
// started on a free loopback port, stopped when the object goes.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace orbtest {

class WebService {
public:
    static constexpr const char* kUser = "orbitest";
    static constexpr const char* kPassword = "pa55:word-12";

    // Imports `bankJson`, then starts the service. ok() tells whether both worked.
    explicit WebService(const QByteArray& bankJson);
    ~WebService();

    bool ok() const { return !url_.isEmpty(); }
    QString url() const { return url_; }   // "http://127.0.0.1:PORT"
    QString failure() const { return failure_; }
    QString databasePath() const;
    // Points the scene settings at this service with the right credentials.
    void applySettings(const QString& credentials = {}) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    QString url_;
    QString failure_;
};

// Steps the game loop until `done` holds or a few seconds of real time pass; returns done().
bool stepUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Steps a few frames (lets a request that should not call back finish and prove it).
void stepFrames(int frames);

// The rows of a query on an SQLite file, each row's columns joined with '\x1f'.
QStringList queryDatabase(const QString& path, const QString& sql);

} // namespace orbtest

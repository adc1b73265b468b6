#pragma once
// The real hosted-backend stand-in for a test or a bench: a fresh data folder, the server on a free loopback
// port (restartable on the same port), and an operator key for seeding the tree over HTTP.
#include <QByteArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "engine/time/gameloop.h"
#include "engine/time/task.h"

namespace accountstest {

class CloudServer {
public:
    explicit CloudServer(QStringList extraArgs = {});
    static QString binary();   // empty when the server is not part of this build
    ~CloudServer();
    bool ok() const { return m_port > 0; }
    QString failure() const { return m_failure; }
    QString url() const;
    QString adminKey() const { return m_adminKey; }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("cloud")); }
    bool restart();   // stops, then serves the same data folder on the same port
    void stop();

private:
    bool start(int port);
    QTemporaryDir m_dir;
    QStringList m_extra;
    QString m_adminKey;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_failure;
};

// Steps the game loop until `done` holds or timeoutMs of real time pass; returns done().
bool stepUntil(const std::function<bool()>& done, int timeoutMs = 8000);
void stepFrames(int frames);

// Operator writes and reads straight over HTTP (the operator key of the server).
bool adminSend(const CloudServer& server, const QByteArray& verb, const QString& path, const QByteArray& json);
inline bool adminPut(const CloudServer& server, const QString& path, const QByteArray& json)
{
    return adminSend(server, "PUT", path, json);
}
QJsonValue adminGet(const CloudServer& server, const QString& path);

} // namespace accountstest

#pragma once
// The real hosted-backend stand-in for one test: a fresh data folder, the server on a free loopback port
// (restartable on the same port), an operator key for seeding the tree, and a game-side fixture with the
// clients pointed at it and a scene holding the accounts components.
#include <QByteArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "platform/gameloop.h"
#include "platform/task.h"

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "core/scene.h"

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

// Waits for a task on the stepped loop; fails the test when it does not finish.
template <class T>
T await(orb::Task<T> task, int timeoutMs = 8000)
{
    EXPECT_TRUE(stepUntil([&] { return task.isReady(); }, timeoutMs));
    return task.result();
}

// Operator writes and reads straight over HTTP (the operator key of the server).
bool adminPut(const CloudServer& server, const QString& path, const QByteArray& json);
QJsonValue adminGet(const CloudServer& server, const QString& path);

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual QStringList serverArgs() const { return {}; }

    // Creates an account through the auth client and leaves it signed in; its uid, or "" on failure.
    QString signUp(const QString& email, const QString& password = QStringLiteral("s3cret-pass"));
    // The signed-in player as AuthModel would hold it after the sync.
    void setDetails(const QString& name, const QString& country, const QString& photoUrl);

    std::unique_ptr<CloudServer> server;
    QTemporaryDir gameData;
    std::unique_ptr<orb::Scene> scene;
    orb::DataController* data = nullptr;
    orb::AuthModel* auth = nullptr;
    orb::DataBaseModel* db = nullptr;
};

} // namespace accountstest

#pragma once
// The game-side fixture of the accounts tests: the clients pointed at a fresh stand-in and a scene holding
// the accounts components.
#include <gtest/gtest.h>
#include <memory>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "cloudserver.h"
#include "../common/holdproxy.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"

namespace accountstest {

// Waits for a task on the stepped loop; fails the test when it does not finish.
template <class T>
T await(orb::Task<T> task, int timeoutMs = 8000)
{
    EXPECT_TRUE(stepUntil([&] { return task.isReady(); }, timeoutMs));
    return task.result();
}

// The refresh token the keychain keeps for this run's data folder, "" when it keeps none.
QString keychainToken();
// Whether any file under `folder` contains `text`.
bool folderContains(const QString& folder, const QString& text);

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual QStringList serverArgs() const { return {}; }
    // The game reaches the stand-in through a proxy that can hold its replies back (`proxy`).
    virtual bool throughProxy() const { return false; }
    // More components for the scene, added before it starts.
    virtual void addComponents(orb::Scene&) {}

    // Builds and starts the scene and the clients, as a run of the game does; restartGame() is a new run.
    void startGame();
    void restartGame();
    // Creates an account through the auth client and leaves it signed in once the sign-in's experience
    // merge has run (it writes the new player's "stat" record); its uid, or "" on failure.
    QString signUp(const QString& email, const QString& password = QStringLiteral("s3cret-pass"));
    // The signed-in player as AuthModel would hold it after the sync.
    void setDetails(const QString& name, const QString& country, const QString& photoUrl);

    std::unique_ptr<CloudServer> server;
    std::unique_ptr<orbtest::HoldProxy> proxy;
    QTemporaryDir gameData;
    std::unique_ptr<orb::Scene> scene;
    orb::DataController* data = nullptr;
    orb::AuthModel* auth = nullptr;
    orb::DataBaseModel* db = nullptr;
};

} // namespace accountstest

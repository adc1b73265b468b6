#pragma once
// The leaderboard screen with its three panels and the profile card, over the database and sign-in clients
// pointed at a fresh hosted-backend stand-in; the operator seeds the tree over HTTP.
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "../accounts/cloudserver.h"
#include "../common/holdproxy.h"
#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "leaderboards/dailytournamentmanager.h"
#include "leaderboards/leaderboardmanager.h"
#include "leaderboards/leaderboardscreen.h"
#include "leaderboards/leaderboardxpmanager.h"
#include "leaderboards/uiuserprofile.h"
#include "ui/uicontroller.h"

// Readable failure messages for the row texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace boardstest {

using accountstest::adminGet;
using accountstest::adminPut;
using accountstest::stepFrames;
using accountstest::stepUntil;

// Waits for a task on the stepped loop; fails the test when it does not finish.
template <class T>
T await(orb::Task<T> task, int timeoutMs = 8000)
{
    EXPECT_TRUE(stepUntil([&] { return task.isReady(); }, timeoutMs));
    return task.result();
}

// One genre leaderboard entry or tournament row.
QJsonObject entry(const QString& name, int score, const QString& country = QStringLiteral("Chile"),
                  const QString& photo = QStringLiteral("Graphics/Avatar/male/2"), int round = 3, int level = 4);
// A player node as the experience list reads it.
QJsonObject player(const QString& name, int total, int level = 5, const QString& country = QStringLiteral("Peru"));

class Boards : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The game reaches the stand-in through a proxy that can hold its replies back (`proxy`).
    virtual bool throughProxy() const { return false; }

    // Creates an account, leaves it signed in as AuthModel holds it; its uid.
    QString signIn(const QString& email, const QString& name, const QString& country, const QString& photo);
    void seed(const QString& path, const QJsonObject& value);
    // The drawn rows: rank, name and score of each, the extra row last.
    QStringList drawn() const;
    orb::LeaderBoardRowPrefab* row(int i) const { return screen->rowList().value(i); }
    QList<orb::DialogPopup*> dialogs() const { return ui->dialogs(); }

    std::unique_ptr<accountstest::CloudServer> server;
    std::unique_ptr<orbtest::HoldProxy> proxy;
    QTemporaryDir gameData;
    std::unique_ptr<orb::Scene> scene;
    orb::DataController* data = nullptr;
    orb::AuthModel* auth = nullptr;
    orb::DataBaseModel* db = nullptr;
    orb::UIController* ui = nullptr;
    orb::LeaderBoardScreen* screen = nullptr;
    orb::UIUserProfile* profile = nullptr;
    orb::LeaderBoardXPManager* xp = nullptr;
    orb::LeaderBoardManager* genres = nullptr;
    orb::DailyTournamentManager* tournaments = nullptr;
};

} // namespace boardstest

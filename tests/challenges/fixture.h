#pragma once
// The challenge components on a fresh web service (a bank of test artists) and a fresh hosted-backend
// stand-in, with the accounts components that give the signed-in state and the stored progress.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>

#include "../accounts/cloudserver.h"
#include "../services/webservice.h"
#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "services/apichallengecontroller.h"

namespace challengestest {

// Test artists: id, name, genre, rank.
struct Artist {
    const char* mbid;
    const char* name;
    int genre;
    int rank;
};
extern const Artist kArtists[];
extern const int kArtistCount;

class ChallengesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new account, signed in; its uid.
    QString signUp(const QString& email);
    void signOut();
    // Stored progress of the signed-in player (written and read back through the real database).
    void store(const QString& mbid, const QString& name, int genre, int level);
    // Opens the catalogue on a genre and waits for the filling to end.
    void fillCatalogue(orb::GameGenreEnum genre);
    QStringList shownNames() const;
    orb::ChallengeRow* shownRow(const QString& name) const;

    std::unique_ptr<orbtest::WebService> web;
    std::unique_ptr<accountstest::CloudServer> cloud;
    QTemporaryDir gameData;
    QTemporaryDir serverFiles; // what the servers are started with
    std::unique_ptr<orb::Scene> scene;
    orb::DataController* data = nullptr;
    orb::AuthModel* auth = nullptr;
    orb::DataBaseModel* db = nullptr;
    orb::APIChallengeController* api = nullptr;
    orb::ChallengesManager* challenges = nullptr;
    orb::UIArtistChallengeManager* screens = nullptr;
};

} // namespace challengestest

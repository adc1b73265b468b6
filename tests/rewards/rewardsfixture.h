#pragma once
// A main scene with what the rewards need: the bus, the store, the screen controller with the wheel panel and
// the result panels, the dial, the advert controller on the house network (ready at once), the notification
// manager and the wheel. The wall clock is injected and follows the stepped loop.
#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/datacontroller.h"
#include "engine/scene/scene.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "rewards/localnotificationmanager.h"
#include "ui/buttonrotation.h"
#include "ui/uicontroller.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orbtest {

class RewardsScene : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and starts the scene; adverts on or off.
    void build(bool advertsOn = true);
    void buildScene(orb::Scene& scene);
    void settle(double seconds = 1.0);
    // Slides to a screen and waits for the slide to end.
    void goTo(const QString& screen);
    // Spins once and waits until the wheel has come to rest.
    void spinToRest();
    QString current() const;

    static const QDateTime kStart;
    QTemporaryDir store;
    orb::DataController* data = nullptr;
    orb::UIController* ui = nullptr;
    orb::FortuneWheelAccess* access = nullptr;
    orb::ButtonRotation* dial = nullptr;
    orb::AdMobController* ads = nullptr;
    orb::FortuneWheelManager* wheel = nullptr;
    orb::FortuneWheelSettings wheelSettings;
    orb::AdMobControllerSettings adSettings;
    orb::HouseAdNetworkSettings houseSettings;
};

} // namespace orbtest

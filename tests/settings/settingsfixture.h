#pragma once
// A main scene with just what the settings features need: the local store, the screen controller with the
// real panel list, and the e-mail client. Steps the loop until a condition holds.
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/datacontroller.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "services/apiemailcontroller.h"
#include "ui/uicontroller.h"

namespace settingstest {

inline bool stepUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        orb::GameLoop::instance().step(1);
    return done();
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orb::PreferenceStore::instance().deleteAll();
        data = scene.addNode(QStringLiteral("DataController"))->add<orb::DataController>();
        ui = scene.addNode(QStringLiteral("Canvas"))->add<orb::UIController>();
        ui->configure(orb::Settings::instance().section<orb::UIControllerSettings>(QStringLiteral("UIController")));
    }
    void TearDown() override { orb::tweens::killAll(); }

    orb::Scene scene{"Game"};
    orb::DataController* data = nullptr;
    orb::UIController* ui = nullptr;
};

} // namespace settingstest

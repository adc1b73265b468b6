#pragma once
// The fixture shared by the app-core tests: a private data folder and preference store per test, the loop
// back at frame 0, and every scene, tween and deferred deletion cleared afterwards.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/prefs.h"
#include "engine/base/settings.h"
#include "engine/time/tween.h"

namespace coretest {

inline void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        orb::Settings::instance().loadFromJson(settings());
        orb::PreferenceStore::instance().open(dir.filePath(QStringLiteral("prefs.json")));
        orb::GameLoop::instance().resetForTest();
    }
    void TearDown() override
    {
        orb::SceneManager::instance().unloadAll();
        orb::tweens::killAll();
        flushDeletes();
        orb::PreferenceStore::instance().flush();
    }
    // The scene settings of the test; subclasses add their sections.
    virtual QJsonObject settings() const
    {
        return QJsonObject{{QStringLiteral("Services"), QJsonObject{{QStringLiteral("DataDir"), dir.path()}}}};
    }
    // Steps frames until cond holds (network replies arrive between frames) or `ms` of wall time pass.
    template <class F>
    bool stepUntil(F cond, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!cond() && !deadline.hasExpired()) {
            orb::GameLoop::instance().step();
            QThread::msleep(1);
        }
        return cond();
    }

    QTemporaryDir dir;
};

} // namespace coretest

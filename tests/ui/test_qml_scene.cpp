// Loads the real QML root offscreen with the real scenes, and takes pictures of the main menu and of every
// dialog type so a person can look at them.
#include <QDir>
#include <QMetaEnum>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "app/appmodel.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/device/images.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"
#include "common/qmlapp.h"

using namespace orb;

namespace {

// Runs the whole application once, from the start-up scene through the main menu, every dialog
// type and the gameplay effects to the quit prompt, saving pictures along the way. The order
// matters, because each stage builds on the state the previous one left. Few checks look at the
// pictures themselves. Faults show up mainly at the end, when the QML warnings and log lines
// gathered during the run are examined.
TEST(QmlScene, StartUpThenMainMenuWithoutWarningsAndPicturesOfEachDialog)
{
    // The capture starts before the application is built, so that messages from its construction
    // are kept as well.
    log::Capture logLines;
    orbtest::QmlApp app;
    orb::AppModel& model = app.model;
    // A reference, not a copy: warnings added during the run are visible in the check at the end.
    const QStringList& warnings = app.warnings;
    QQuickWindow* window = app.window;
    ASSERT_NE(window, nullptr);

    SceneManager::instance().load("StartUp");
    EXPECT_TRUE(model.startUpLoaded());
    GameLoop::instance().advance(0.9);
    EXPECT_FALSE(model.gameLoaded()) << "the start-up scene shows for at least a second";
    // The clock now reads 0.9 + 0.3 = 1.2 s, past the one-second minimum. The start-up scene may
    // remain for a while after the game has loaded, so its removal is checked a second later.
    GameLoop::instance().advance(0.3);
    ASSERT_TRUE(model.gameLoaded());
    GameLoop::instance().advance(1.0);
    EXPECT_FALSE(model.startUpLoaded());

    const QString dir = ORBITUNE_SCREENSHOT_DIR;
    QDir().mkpath(dir);
    EXPECT_TRUE(encodePng(grabWindow(window)).size() > 1000);
    grabWindow(window).save(dir + "/main-menu.png");

    UIController* ui = model.ui();
    const QMetaEnum types = QMetaEnum::fromType<EnumDialogMessageType>();
    // The loop walks the enum's own keys, so a newly added message type gets its dialog and
    // picture without a change here.
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = EnumDialogMessageType(types.value(i));
        ui->InstantiateDialogPopUp(QStringLiteral("A <color=#ff3366>%1</color> message for the player").arg(types.key(i)),
                                   type);
        GameLoop::instance().advance(0.4);
        grabWindow(window).save(dir + "/dialog-" + types.key(i) + ".png");
    }
    // The gameplay screen's own effects, drawn frame by frame: answer marks, pop-ups, lives, progress.
    ui->SlideMenus("GamePlayPanel");
    GameLoop::instance().advance(1.0);
    GamePlayScreen* screen = ui->GamePlay();
    screen->UpdateQuestionText("Which tune is this?");
    screen->UpdateAnswersText({"Greensleeves", "Scarborough Fair", "Danny Boy", "Ode to Joy"});
    screen->AddLifes(3, 0, 3);
    screen->UpdateRoundText(1, "Round");
    for (int i = 0; i < 3; ++i) {
        // The first pass sends matching indices with 7, the next two differing ones with 0, so
        // both outcomes are drawn.
        screen->UpdateAnswerButtonColorAndSubmitNotification(1, i == 0 ? 1 : 2, i == 0 ? 7 : 0);
        screen->UpdateProgressBar(i, 10, i == 0);
        // Passes 1 and 2 remove lives 2 and 1; the first pass removes none.
        if (i)
            screen->DestoryLife(3 - i);
        // These grabs are not saved. They force each of the 3 × 40 frames to be rendered, so that
        // a warning raised only halfway through an effect is caught too.
        for (int f = 0; f < 40; ++f) {
            GameLoop::instance().step();
            grabWindow(window);
        }
    }
    screen->TimeOutNotification();
    GameLoop::instance().advance(0.3);
    grabWindow(window).save(dir + "/gameplay-effects.png");
    ui->ShowMainMenu();
    GameLoop::instance().advance(1.0);

    ui->OnClick_QuitGamePanel();
    GameLoop::instance().advance(1.0);
    grabWindow(window).save(dir + "/quit-prompt.png");

    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_FALSE(logLines.contains("The dialog has no look for the message type")) << "every message type has its look in the scene";
    EXPECT_FALSE(logLines.contains("JSON mapper")) << logLines.lines().join("\n").toStdString();
    tweens::killAll();
    SceneManager::instance().unloadAll();
}

} // namespace

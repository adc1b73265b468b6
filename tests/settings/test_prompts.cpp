// The rating prompt, the update notice and sharing.
#include <QDir>

#include "engine/base/files.h"
#include "engine/base/paths.h"
#include "settings/buttonscroll.h"
#include "settings/fingerhints.h"
#include "settings/nativecontroller.h"
#include "settings/uirankus.h"
#include "settings/uiupdatenotification.h"
#include "settingsfixture.h"

using namespace orb;

namespace {

class RankUs : public settingstest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        rank = scene.addNode(QStringLiteral("Settings"))->add<UIRankUs>();
        rank->configure(UIRankUsSettings{6, 5, 2});
        rank->timeAway = [this] { return away; };
        rank->resetTimeAway = [this] { away = 0; };
        rank->prepareWheel = [this](int spins) { prepared << spins; };
        rank->uiController = ui;
        scene.startAll();
        data->URLToApp.clear(); // no browser in a test
    }
    double away = 0;
    QList<int> prepared;
    UIRankUs* rank = nullptr;
};

TEST_F(RankUs, RewardOnlyAfterLongEnoughAway)
{
    struct Case {
        double secondsAway;
        bool rewarded;
    };
    // The limit is exclusive: 7 seconds earn the reward, exactly 6 do not.
    for (const Case c : {Case{7.0, true}, Case{5.0, false}, Case{6.0, false}}) {
        SCOPED_TRACE(c.secondsAway);
        // Undoes what a rewarded case stored; the 7-second case comes first and would otherwise
        // count as already rated for the two after it.
        data->setRankGameClicked(0);
        prepared.clear();
        // Any value other than 0 would do; it lets the check after the tap prove that the time was
        // really reset.
        away = 99;
        rank->OnClick_RankUs();
        EXPECT_EQ(away, 0) << "the time away is measured from the tap";
        GameLoop::instance().step(2);
        away = c.secondsAway; // as the game controller measures it when the app comes back
        GameLoop::instance().step(2);
        EXPECT_EQ(rank->rewardGrantedVisible(), c.rewarded);
        EXPECT_EQ(data->RankGameClicked(), c.rewarded ? 1 : 0);
        EXPECT_EQ(prepared, c.rewarded ? QList<int>{2} : QList<int>{});
        EXPECT_EQ(rank->checking(), !c.rewarded) << "a short visit leaves the check running";
        // Closing ends the check that a short visit leaves running, so that it does not reach into
        // the next case.
        rank->OnClick_LaterOrClose();
        EXPECT_FALSE(rank->checking());
    }
}

TEST_F(RankUs, ClosingThePromptAnyWayEndsTheCheck)
{
    ui->SubMenuSlide(ui->panel(QStringLiteral("RankUsPanel")));
    GameLoop::instance().advance(1.0);
    rank->OnClick_RankUs();
    ASSERT_TRUE(rank->checking());
    ui->OnClick_CloseCurrentActiveSub(); // the back key
    GameLoop::instance().advance(1.0);
    EXPECT_FALSE(rank->checking());
    away = 8; // back from somewhere else long after
    GameLoop::instance().step(2);
    EXPECT_TRUE(prepared.isEmpty()) << "a closed prompt still granted its spins";
    EXPECT_FALSE(rank->rewardGrantedVisible());
}

// The second visit is as long as the first and the stored mark is not cleared in between, so
// `prepared` has to keep its single entry.
TEST_F(RankUs, TheRewardIsGivenOnce)
{
    rank->OnClick_RankUs();
    away = 8;
    GameLoop::instance().step(2);
    rank->OnClick_RankUs();
    away = 8;
    GameLoop::instance().step(2);
    EXPECT_EQ(prepared, QList<int>{2});
}

TEST(UpdateNoticeVersions, ComparedAsMajorMinor)
{
    struct Case {
        const char* app;
        float below;
        bool shown;
    };
    // The parts are compared as whole numbers: 1.10 is not below 1.9, since 10 is more than 9,
    // though as a decimal it would be. A third part is ignored, a missing minor counts as 0, and
    // blanks around the text do no harm. Text that is no version counts as below even 0.5. The
    // equal pairs guard against float rounding, as 1.1 has no exact binary form.
    const Case cases[] = {
        {"1.4", 1.5f, true},   {"1.5", 1.5f, false},  {"1.1", 1.1f, false}, {"1.6", 1.5f, false},
        {"1.10", 1.9f, false}, {"1.4.2", 1.5f, true}, {"2", 1.5f, false},   {"not a version", 0.5f, true},
        {"1.4", 0.0f, false},  {" 1.4 ", 1.5f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIUpdateNotification::isBelow(QString::fromLatin1(c.app), c.below), c.shown)
            << c.app << " below " << c.below;
}

// Fixes the app version at 1.4, so each notice in these tests is judged against that and not
// against the version of the build.
class UpdateNotice : public settingstest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        notice = scene.addNode(QStringLiteral("Settings"))->add<UIUpdateNotification>();
        notice->app.version = QStringLiteral("1.4");
        scene.startAll();
    }
    // Leaving out the title sends an empty one, which lets a test see the heading the panel
    // supplies itself.
    static NotificationDataRecived make(float below, bool critical, bool noButton, QString title = {})
    {
        NotificationDataRecived n;
        n.Title = std::move(title);
        n.BelowVersion = below;
        n.IsCritical = critical;
        n.IsDisableUpdateButton = noButton;
        n.Message = QStringLiteral("<b>Please</b> update");
        return n;
    }
    UIUpdateNotification* notice = nullptr;
};

TEST_F(UpdateNotice, ACriticalNoticeCannotBeClosed)
{
    notice->CheckUpdateNotificationData(make(1.5f, true, false));
    ASSERT_TRUE(notice->panelVisible());
    EXPECT_TRUE(notice->critical());
    EXPECT_EQ(notice->title(), "IMPORTANT UPDATE NOTIFICATION");
    EXPECT_EQ(notice->message(), "<b>Please</b> update") << "kept as it is: the panel shows it as plain text";
    // The close handler is called directly, so the refusal has to sit in the handler and not just
    // in a hidden button.
    notice->OnClick_CloseUpdateNotificationPanel();
    EXPECT_TRUE(notice->panelVisible());
}

// Guards against state left on the panel: the first notice hides the button, and the second has to
// bring it back and not inherit the hidden one.
TEST_F(UpdateNotice, TheUpdateButtonComesBackForALaterNoticeThatAllowsIt)
{
    notice->CheckUpdateNotificationData(make(1.5f, false, true, QStringLiteral("New songs")));
    EXPECT_FALSE(notice->updateButtonVisible());
    EXPECT_EQ(notice->title(), "New songs");
    notice->OnClick_CloseUpdateNotificationPanel();
    EXPECT_FALSE(notice->panelVisible());
    notice->CheckUpdateNotificationData(make(1.6f, false, false));
    EXPECT_TRUE(notice->panelVisible());
    EXPECT_TRUE(notice->updateButtonVisible());
}

// The limit equals the app's 1.4 and "below" is strict, so nothing appears; being critical does
// not override the version check.
TEST_F(UpdateNotice, NotShownToThisVersionOrLater)
{
    notice->CheckUpdateNotificationData(make(1.4f, true, false));
    EXPECT_FALSE(notice->panelVisible());
}

class Sharing : public settingstest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        share = scene.addNode(QStringLiteral("Settings"))->add<NativeController>();
        share->grabScreen = [] {
            QImage shot(64, 32, QImage::Format_ARGB32);
            shot.fill(Qt::magenta);
            return shot;
        };
        share->shareSheet = [this](const QString& file, const QString& subject, const QString& text) {
            shared.append({file, subject, text});
            return true;
        };
        scene.startAll();
        data->URLToApp = QStringLiteral("https://store.example/app");
    }
    bool run(Routine r)
    {
        const auto id = host.start(std::move(r));
        return settingstest::stepUntil([&] { return !host.isRunning(id); });
    }
    RoutineHost host;
    NativeController* share = nullptr;
    QList<QStringList> shared;
};

TEST_F(Sharing, TheScreenshotGoesIntoThisPlayersCacheFolder)
{
    ASSERT_TRUE(run(share->TakeSSAndShare(QStringLiteral("Orbitune"), QStringLiteral("Look!"))));
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0][0], QDir(Paths::cacheDir()).filePath("shared img.png"));
    EXPECT_TRUE(shared[0][0].startsWith(Paths::dataDir()));
    EXPECT_EQ(shared[0].mid(1), QStringList({"Orbitune", "Look!"}));
    // Reads the file back from disk, which shows that it was completely written by the time the
    // routine ended. PNG is lossless, so the colour can be compared exactly.
    const QImage written(shared[0][0]);
    EXPECT_EQ(written.size(), QSize(64, 32));
    EXPECT_EQ(written.pixelColor(3, 3), QColor(Qt::magenta));
}

TEST_F(Sharing, TheDownloadPictureIsWrittenOnceAndReused)
{
    ASSERT_TRUE(run(share->GameDownloadURLShare()));
    ASSERT_EQ(shared.size(), 1);
    const QString file = shared[0][0];
    EXPECT_TRUE(file.startsWith(Paths::persistentDir()));
    EXPECT_TRUE(Files::exists(file));
    EXPECT_TRUE(shared[0][2].endsWith("https://store.example/app"));
    const auto before = QFileInfo(file).lastModified();
    // With the picture gone, the second share can only succeed by using the file from the first.
    share->TextureShared = QImage(); // a second share must not need the picture again
    ASSERT_TRUE(run(share->GameDownloadURLShare()));
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared[1][0], file);
    // An unchanged time shows that the file was not written again. A new QFileInfo is made for
    // this because an existing one may answer from its cache.
    EXPECT_EQ(QFileInfo(file).lastModified(), before);
}

TEST_F(Sharing, WithNothingToShowThePictureThePlayerIsToldWhatToDo)
{
    share->shareSheet = [](const QString&, const QString&, const QString&) { return false; };
    QStringList told;
    QObject::connect(share, &NativeController::sharingUnavailable, [&told](const QString& m) { told << m; });
    ASSERT_TRUE(run(share->GameDownloadURLShare()));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("shared trivia.png")) << told[0].toStdString();
}

} // namespace

namespace {

TEST(ButtonScrollRule, FiresOnReleaseAfterAPressWithoutADrag)
{
    // One gesture and whether it should click. The flag given to released() tells whether the
    // finger was lifted inside the button, as the "lifted outside" row shows.
    struct Step {
        const char* what;
        std::function<void(ButtonScroll&)> gesture;
        bool fires;
    };
    // A small slip still counts as a tap: the first row moves by 2 and 1. The drag row goes 70
    // away and comes back to within 2 of the start, yet must not fire, so a drag once seen is not
    // forgiven by the place of release.
    const QList<Step> steps{
        {"tap", [](ButtonScroll& b) { b.pressed({10, 10}); b.released({12, 11}, true); }, true},
        {"drag", [](ButtonScroll& b) { b.pressed({10, 10}); b.moved({10, 80}); b.released({10, 12}, true); }, false},
        {"lifted outside", [](ButtonScroll& b) { b.pressed({10, 10}); b.released({10, 12}, false); }, false},
        {"hover-out only", [](ButtonScroll& b) { b.moved({500, 10}); }, false},
        {"release without press", [](ButtonScroll& b) { b.released({10, 10}, true); }, false},
        {"list took the gesture", [](ButtonScroll& b) { b.pressed({10, 10}); b.canceled(); b.released({10, 10}, true); }, false},
        {"not usable", [](ButtonScroll& b) { b.interactable = false; b.pressed({1, 1}); b.released({1, 1}, true); }, false},
    };
    for (const Step& step : steps) {
        // A new button for each row, so that a press or drag left over from one gesture cannot
        // affect the next.
        ButtonScroll button;
        int clicks = 0;
        QObject::connect(&button, &ButtonScroll::clicked, [&] { ++clicks; });
        step.gesture(button);
        EXPECT_EQ(clicks, step.fires ? 1 : 0) << step.what;
    }
}

class Hints : public settingstest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        hints = scene.addNode(QStringLiteral("Hints"))->add<FingerHints>();
        scene.startAll();
    }
    FingerHints* hints = nullptr;
};

TEST_F(Hints, TheBounceLastsItsLoopsAndFadesOutAtTheEnd)
{
    // A QPointer turns null when the hint is deleted, so the assertions below catch a hint that
    // went too early instead of reading freed memory.
    QPointer<FingerHint> hint = hints->InstantiateFingerBounce({100, 200});
    GameLoop::instance().advance(5.4);
    ASSERT_TRUE(hint);
    EXPECT_DOUBLE_EQ(hint->opacity, 1.0);
    // Time adds up across the calls: at 5.4 seconds the hint is still opaque, at 5.75 it is
    // fading, and at 6.25 it is gone.
    GameLoop::instance().advance(0.35);
    ASSERT_TRUE(hint);
    EXPECT_LT(hint->opacity, 1.0);
    GameLoop::instance().advance(0.5);
    EXPECT_TRUE(hints->hints().isEmpty());
}

TEST_F(Hints, TheArcRunsTwiceThenGoesAndDisablingEndsItAtOnce)
{
    QPointer<FingerHint> arc = hints->InstantiateFingerArcMovement({100, 200});
    EXPECT_EQ(arc->opacity, 0.0);
    GameLoop::instance().advance(1.9);
    // The start was (100, 200), so after 1.9 seconds the arc has gone more than 200 along x and
    // more than 150 along y.
    EXPECT_GT(arc->x, 300.0);
    EXPECT_GT(arc->y, 350.0);
    // This makes 3.5 seconds, with the hint still listed; the next half second brings it to 4.0,
    // when it has to be gone.
    GameLoop::instance().advance(1.6);
    ASSERT_EQ(hints->hints().size(), 1);
    GameLoop::instance().advance(0.5);
    EXPECT_TRUE(hints->hints().isEmpty());

    FingerHint* bounce = hints->InstantiateFingerBounce({0, 0});
    GameLoop::instance().advance(1.0);
    // No frame is stepped between this call and the checks, so both the hint and its named tween
    // have to end inside Disable(). `bounce` is not used after this point.
    hints->Disable(bounce);
    EXPECT_TRUE(hints->hints().isEmpty());
    EXPECT_FALSE(tweens::isRunning(QStringLiteral("FingerBounce")));
}

} // namespace

// Dialog pop-ups: looks by type, placement, lifetime and the one-at-a-time rule.
#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"
#include "engine/base/richtext.h"
#include "engine/time/tween.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIControllerSettings s;
        DialogSettings alert;
        alert.EnumType = EnumDialogMessageType::Alert;
        alert.EnumPosition = EnumDialogMessagePosition::Top;
        alert.OffSet = 120;
        alert.DialogColor = "#ff0000";
        alert.DelayBeforeFade = 2.0f;
        DialogSettings reward;
        reward.EnumType = EnumDialogMessageType::Reward;
        reward.EnumPosition = EnumDialogMessagePosition::Bottom;
        reward.OffSet = 200;
        reward.DelayBeforeFade = 1.0f;
        s.DialogSettingsTable = {alert, reward};
        s.SubMenus = {"EmailLoginPanel", "SettingsPanel"};
        ui = scene.addNode("Canvas")->add<UIController>();
        ui->configure(s);
        scene.startAll();
    }
    void TearDown() override { tweens::killAll(); }

    Scene scene{"Game"};
    UIController* ui = nullptr;
};

TEST_F(Dialogs, CardFadesInStaysForItsTypesTimeThenGoes)
{
    DialogPopup* d = ui->InstantiateDialogPopUp("Saved", EnumDialogMessageType::Alert);
    EXPECT_EQ(d->opacity(), 0.0);
    GameLoop::instance().advance(0.3);
    EXPECT_DOUBLE_EQ(d->opacity(), 1.0);
    EXPECT_EQ(d->dialogColor(), QColor("#ff0000"));
    // This brings the total to 1.8 seconds, still inside the alert's two-second delay. The next
    // advance reaches 2.8, by which time the card has faded and gone.
    GameLoop::instance().advance(1.5);
    EXPECT_EQ(ui->dialogs().size(), 1);
    GameLoop::instance().advance(1.0);
    EXPECT_TRUE(ui->dialogs().isEmpty());
}

TEST_F(Dialogs, ANewCardEndsTheOlderOneAtOnce)
{
    DialogPopup* first = ui->InstantiateDialogPopUp("first", EnumDialogMessageType::Alert);
    GameLoop::instance().advance(0.5);
    // No time passes after this call, so the older card must leave at once, without its fade. From
    // here first is compared as an address and not read.
    ui->InstantiateDialogPopUp("second", EnumDialogMessageType::Reward);
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_NE(ui->dialogs().first(), first);
    EXPECT_EQ(ui->dialogs().first()->rawText(), "second");
}

// A form the player fills in is never covered: a notice waits until the form has slid away (the latest of
// them), while the form's own answers and any card over other sub-menus show at once.
TEST_F(Dialogs, ANoticeWaitsUntilTheOpenFormIsLeft)
{
    ui->SubMenuSlide(ui->panel("EmailLoginPanel"));
    GameLoop::instance().advance(1.0);
    EXPECT_EQ(ui->InstantiateDialogPopUp("ranked up", EnumDialogMessageType::Reward), nullptr);
    EXPECT_EQ(ui->InstantiateDialogPopUp("ranked up again", EnumDialogMessageType::Reward), nullptr);
    EXPECT_TRUE(ui->dialogs().isEmpty());
    ASSERT_NE(ui->InstantiateDialogPopUp("wrong password", EnumDialogMessageType::Alert), nullptr);
    GameLoop::instance().advance(5.0);
    EXPECT_TRUE(ui->dialogs().isEmpty());

    ui->OnClick_CloseCurrentActiveSub();
    EXPECT_TRUE(ui->dialogs().isEmpty()); // still sliding out over the screen
    GameLoop::instance().advance(1.0);
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().first()->rawText(), "ranked up again");
    GameLoop::instance().advance(5.0);
    EXPECT_TRUE(ui->dialogs().isEmpty());

    ui->SubMenuSlide(ui->panel("SettingsPanel"));
    GameLoop::instance().advance(1.0);
    EXPECT_NE(ui->InstantiateDialogPopUp("ranked up", EnumDialogMessageType::Reward), nullptr);
}

TEST_F(Dialogs, PlacedFromTheTopOrBottomEdgeByOffset)
{
    DialogPopup* top = ui->InstantiateDialogPopUp("t", EnumDialogMessageType::Alert);
    EXPECT_DOUBLE_EQ(top->centerY(), 120.0);
    // Making the second card ends the first, so the top card's position has to be read before this
    // line.
    DialogPopup* bottom = ui->InstantiateDialogPopUp("b", EnumDialogMessageType::Reward);
    EXPECT_DOUBLE_EQ(bottom->centerY(), ui->canvasHeight() - 200.0);
}

TEST_F(Dialogs, ATypeWithoutARowWarnsAndStays)
{
    // The capture has to exist before the call, as the warning is logged while the card is being
    // made.
    log::Capture cap;
    DialogPopup* d = ui->InstantiateDialogPopUp("?", EnumDialogMessageType::AppleLogin);
    EXPECT_TRUE(cap.contains("The dialog has no look for the message type [AppleLogin]"));
    // Ten seconds is far beyond either configured delay; a card without a row has no time after
    // which to leave.
    GameLoop::instance().advance(10.0);
    ASSERT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(ui->dialogs().first(), d);
}

TEST_F(Dialogs, ColourTagsBecomeStyledText)
{
    DialogPopup* d = ui->InstantiateDialogPopUp("Hi <color=#ff0000>there</color>", EnumDialogMessageType::Alert);
    EXPECT_FALSE(d->text().contains("<color")) << d->text().toStdString();
    EXPECT_TRUE(d->text().contains("there"));
}

TEST_F(Dialogs, AServerTextEscapedByItsCallerShowsAsItCame)
{
    const QString why = "Tom & Jerry <x>";
    // The caller escapes only the foreign text, so its own colour tag still works. The line break
    // becomes <br>, & becomes &amp; and must not turn into &amp;amp; on the way to the card.
    DialogPopup* d = ui->InstantiateDialogPopUp("<color=#000000>Failed sending message</color>\r\n" + escapeText(why),
                                                EnumDialogMessageType::Alert);
    EXPECT_TRUE(d->text().endsWith("<br>Tom &amp; Jerry &lt;x&gt;")) << d->text().toStdString();
    EXPECT_FALSE(d->text().contains("&amp;amp;")) << "escaped twice";
}

} // namespace

// Messages over the real QML: a pop-up message is drawn above whatever made it, even a panel that dims the
// whole screen (the critical update notice), so the player can read it.
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "app/appmodel.h"
#include "common/qmlapp.h"
#include "engine/device/images.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"
#include "settings/uiupdatenotification.h"
#include "ui/dialogpopup.h"
#include "ui/uicontroller.h"

using namespace orb;

namespace {

// The visible item of that name in the window's item tree.
QQuickItem* visibleItem(QQuickItem* from, const QString& name)
{
    if (from->objectName() == name && from->isVisible())
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = visibleItem(child, name))
            return found;
    return nullptr;
}

TEST(MessageStacking, AMessageIsDrawnAboveTheDimmedNoticeThatCameFirst)
{
    orbtest::QmlApp app;
    ASSERT_NE(app.window, nullptr);
    SceneManager::instance().load("StartUp");
    GameLoop::instance().advance(1.2);
    ASSERT_TRUE(app.model.gameLoaded());
    GameLoop::instance().advance(1.0);

    NotificationDataRecived notice;
    notice.BelowVersion = 99.0f;
    notice.IsCritical = true;
    notice.Message = QStringLiteral("Please update to keep playing.");
    auto* update = SceneManager::instance().findObjectOfType<UIUpdateNotification>();
    ASSERT_NE(update, nullptr);
    update->CheckUpdateNotificationData(notice);
    GameLoop::instance().advance(0.5);
    ASSERT_TRUE(update->panelVisible());

    DialogPopup* dialog = app.model.ui()->InstantiateDialogPopUp(QStringLiteral("Please connect to the internet"),
                                                                  EnumDialogMessageType::Alert);
    GameLoop::instance().advance(1.0);   // faded in, still showing
    ASSERT_GT(dialog->opacity(), 0.99);
    QQuickItem* card = visibleItem(app.window->contentItem(), QStringLiteral("dialog"));
    ASSERT_NE(card, nullptr);
    // A point of the card's own colour: left of its icon, halfway down.
    const QPointF spot = card->mapToScene(QPointF(22, card->height() / 2));
    const QImage picture = grabWindow(app.window);
    const qreal ratio = picture.width() / qreal(app.window->width());
    const QColor seen = picture.pixelColor(int(spot.x() * ratio), int(spot.y() * ratio));
    const QColor expected = dialog->dialogColor();
    EXPECT_LT(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()),
              30)
        << "saw " << seen.name().toStdString() << " where the card is " << expected.name().toStdString();
    EXPECT_TRUE(app.warnings.isEmpty()) << app.warnings.join("\n").toStdString();
    tweens::killAll();
    SceneManager::instance().unloadAll();
}

} // namespace

// The tour's reading check on a small window of known faults: what starts a row on the wrong half, a text
// wider than its holder, English left over in a translated language; and what it lets be (an elided text, a
// name, a brand, a text that fits).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "app/tourcheck.h"

namespace {

// A 400 px wide window: a back button on the left, a row start on the right, a text too wide for its pill,
// an elided one, an untranslated interface text, a player's name, a greeting with that name and one with a
// name the screen does not show as a name, and a brand.
const char* kScreen = R"(
import QtQuick
Window {
    width: 400; height: 300; visible: true
    Rectangle { objectName: "back"; readonly property bool readingStart: true; x: 10; y: 10; width: 60; height: 40 }
    Rectangle { objectName: "rank"; readonly property bool readingStart: true; x: 330; y: 10; width: 60; height: 40 }
    Rectangle {
        objectName: "pill"; x: 100; y: 60; width: 80; height: 40
        Text { anchors.centerIn: parent; text: "A label far too long for its pill"; font.pixelSize: 20 }
    }
    Rectangle {
        objectName: "elided"; x: 100; y: 110; width: 80; height: 40
        Text { anchors.fill: parent; elide: Text.ElideRight; text: "A label far too long for its pill"; font.pixelSize: 20 }
    }
    Text { objectName: "untranslated"; x: 10; y: 160; text: qsTr("Nobody translated this") }
    Text { objectName: "player"; x: 10; y: 190; readonly property bool isName: true; text: "Ana Vidal" }
    Text { objectName: "welcome"; x: 200; y: 190; text: "\u0645\u0631\u062d\u0628\u064b\u0627 Ana Vidal!" }
    Text { objectName: "stranger"; x: 200; y: 160; text: "\u0645\u0631\u062d\u0628\u064b\u0627 Omar Haddad!" }
    Text { objectName: "brand"; x: 10; y: 220; text: "\u0641\u064a\u0633\u0628\u0648\u0643 Facebook" }
    Text { objectName: "hidden"; x: 10; y: 250; visible: false; text: "Never shown" }
}
)";

QStringList faultsIn(const char* language)
{
    orb::TourCheck check(QString::fromLatin1(language));
    QQmlApplicationEngine engine;
    engine.loadData(kScreen);
    EXPECT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    EXPECT_TRUE(window);
    QCoreApplication::processEvents();
    return check.faults(window);
}

bool saysOf(const QStringList& faults, const QString& item, const QString& what)
{
    for (const QString& f : faults)
        if (f.startsWith(item + QLatin1Char(':')) || f.startsWith(item + QStringLiteral("/text:")))
            if (f.contains(what))
                return true;
    return false;
}

TEST(TourCheck, RightToLeftFindsTheUnmirroredTheOverflowingAndTheEnglish)
{
    const QStringList faults = faultsIn("ar");
    const std::string all = faults.join('\n').toStdString();
    EXPECT_TRUE(saysOf(faults, "back", "left half")) << all;
    EXPECT_FALSE(saysOf(faults, "rank", "half")) << all;
    EXPECT_TRUE(saysOf(faults, "pill", "runs out of its holder")) << all;
    EXPECT_FALSE(saysOf(faults, "elided", "runs out")) << all;
    EXPECT_FALSE(saysOf(faults, "elided", "wide")) << all;
    EXPECT_TRUE(saysOf(faults, "pill", "left in English")) << all; // Latin letters right to left
    EXPECT_TRUE(saysOf(faults, "untranslated", "left in English")) << all;
    EXPECT_FALSE(saysOf(faults, "player", "")) << all;
    EXPECT_FALSE(saysOf(faults, "welcome", "")) << all;  // the name it holds is shown as a name
    EXPECT_TRUE(saysOf(faults, "stranger", "left in English")) << all;
    EXPECT_FALSE(saysOf(faults, "brand", "")) << all;
    EXPECT_FALSE(saysOf(faults, "hidden", "")) << all;
}

TEST(TourCheck, LeftToRightWantsRowStartsOnTheLeftAndLeavesEnglishBe)
{
    const QStringList faults = faultsIn("en");
    const std::string all = faults.join('\n').toStdString();
    EXPECT_FALSE(saysOf(faults, "back", "half")) << all;
    EXPECT_TRUE(saysOf(faults, "rank", "right half")) << all;
    EXPECT_TRUE(saysOf(faults, "pill", "runs out of its holder")) << all;
    EXPECT_FALSE(saysOf(faults, "untranslated", "")) << all;
}

TEST(TourCheck, SpanishFindsTheUntranslatedButNotLatinLetters)
{
    const QStringList faults = faultsIn("es");
    const std::string all = faults.join('\n').toStdString();
    EXPECT_TRUE(saysOf(faults, "untranslated", "left in English")) << all;
    EXPECT_FALSE(saysOf(faults, "brand", "")) << all;
    EXPECT_FALSE(saysOf(faults, "pill", "left in English")) << all; // not an interface text
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

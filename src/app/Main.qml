// The window: a fixed 1080x1920 canvas scaled to fit, showing the start-up scene and the main scene on top.
import QtQuick
import QtQuick.Window

Window {
    id: window
    width: 432
    height: 768
    visible: true
    color: "#0d0620"
    title: "Orbitune"

    Item {
        id: canvas
        width: 1080
        height: 1920
        anchors.centerIn: parent
        scale: Math.min(window.width / width, window.height / height)

        Loader {
            anchors.fill: parent
            active: app.startUpLoaded
            source: "StartUp.qml"
        }
        Loader {
            anchors.fill: parent
            active: app.gameLoaded
            source: "Game.qml"
        }
    }

    // The keyboard's focus ring, around the control it would press.
    Rectangle {
        readonly property var keyboard: app.keyboard
        readonly property rect around: keyboard ? keyboard.focusRect : Qt.rect(0, 0, 0, 0)
        objectName: "focusRing"
        visible: keyboard ? keyboard.focusShown : false
        x: around.x - 5; y: around.y - 5
        width: around.width + 10; height: around.height + 10
        radius: 12
        color: "transparent"
        border.color: "#ffd84a"; border.width: 4
    }
}

// The window: the fixed 1080x1920 portrait canvas scaled to fit, showing the start-up scene and the main scene
// on top, on a backdrop of the chosen genre's colours with a few still orbits where the window is wider or
// taller than the canvas. The program shows the window at its kept size and place.
import QtQuick
import QtQuick.Window

Window {
    id: window
    width: 432
    height: 768
    visible: false
    color: "#0d0620"
    title: "Orbitune"

    readonly property var backdrop: app.ui && app.ui.backdrop.length === 2 ? app.ui.backdrop : ["#2a0f5c", "#0d0620"]
    readonly property real side: (width - canvas.width * canvas.scale) / 2
    // Minimised, nothing is drawn, also where the window system leaves the window mapped.
    readonly property bool away: visibility === Window.Minimized || visibility === Window.Hidden

    Rectangle {
        anchors.fill: parent
        visible: !window.away
        gradient: Gradient {
            GradientStop { position: 0.0; color: window.backdrop[0]; Behavior on color { ColorAnimation { duration: 600 } } }
            GradientStop { position: 1.0; color: window.backdrop[1]; Behavior on color { ColorAnimation { duration: 600 } } }
        }
    }
    // Orbits on both sides, cut by the window's edges; none where the canvas leaves no room.
    Repeater {
        model: [
            { left: true, size: 1.9, y: 0.12 }, { left: true, size: 1.1, y: 0.62 },
            { left: false, size: 1.5, y: 0.30 }, { left: false, size: 0.8, y: 0.78 }
        ]
        Rectangle {
            required property var modelData
            visible: window.side > 24 && !window.away
            width: window.side * modelData.size
            height: width
            radius: width / 2
            x: modelData.left ? window.side * 0.55 - width : window.width - window.side * 0.55
            y: window.height * modelData.y - height / 2
            color: "transparent"
            border.width: Math.max(2, width / 40)
            border.color: Qt.lighter(window.backdrop[0], 2.2)
            opacity: 0.28
        }
    }

    Item {
        id: canvas
        width: 1080
        height: 1920
        anchors.centerIn: parent
        scale: Math.min(window.width / width, window.height / height)
        // Panels slide in from beside the canvas: only the canvas itself shows them.
        clip: true
        visible: !window.away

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

// A burst of confetti from the top centre of its parent, falling for a few seconds while running.
import QtQuick

Item {
    id: root
    property bool running: false
    width: 1
    height: 1
    visible: running

    Repeater {
        model: root.running ? 48 : 0
        Rectangle {
            required property int index
            readonly property real spread: ((index * 37) % 48) / 47 - 0.5
            width: 22 + (index % 3) * 8
            height: 12 + (index % 4) * 4
            color: ["#ffd23f", "#ff5fd2", "#2ecc71", "#2f8cff", "#ff4d6d", "#ffffff"][index % 6]
            x: 0
            y: 0
            rotation: index * 29
            NumberAnimation on x { from: 0; to: spread * 1100; duration: 1400 + (index % 5) * 150; easing.type: Easing.OutQuad }
            NumberAnimation on y { from: 0; to: 500 + (index % 7) * 110; duration: 1400 + (index % 5) * 150; easing.type: Easing.OutQuad }
            NumberAnimation on rotation { from: index * 29; to: index * 29 + 540; duration: 1800 }
        }
    }
}

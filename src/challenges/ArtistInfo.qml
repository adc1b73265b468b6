// The artist part of a challenge panel: title, picture, name, genre, the "+N% RANK" strip and the level
// marks, sliding in by the panel's offsets, with the fireworks drawn over it. Used by the pre-game panel and
// by the three panels after a level (continue, master, game over).
import QtQuick
import Orbitune.Pictures 1.0

Item {
    id: info
    property var vm
    property bool showTitle: true
    width: 1080
    height: 1300

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        visible: info.showTitle && info.vm && info.vm.title !== ""
        text: info.vm ? info.vm.title : ""
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 78
        font.bold: true
        scale: info.vm ? info.vm.titleScale : 1
    }
    Rectangle {
        id: picture
        x: (parent.width - width) / 2 + (info.vm ? info.vm.pictureOffset : 0)
        y: 130
        width: 460; height: 460; radius: 40
        color: "#2a0f5c"
        border.color: "#ffffff"; border.width: 6
        clip: true
        visible: !info.vm || info.vm.infoVisible
        Loader {
            anchors.fill: parent; anchors.margins: 6
            active: !!info.vm
            sourceComponent: PictureView {
                image: info.vm.picture
            }
        }
        Image {
            visible: info.vm && info.vm.tripleLife
            anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 16
            width: 150; height: 100
            source: "qrc:/assets/Graphics/Challenges/tripleLife.svg"
            sourceSize: Qt.size(150, 100)
        }
    }
    Column {
        x: info.vm ? info.vm.nameOffset : 0
        y: 620
        width: parent.width
        spacing: 8
        visible: !info.vm || info.vm.infoVisible
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            readonly property bool isName: true // data, shown as it came
            text: info.vm ? info.vm.artistName : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#ffffff"
            font.pixelSize: 70
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: info.vm ? info.vm.genreText : ""
            textFormat: Text.PlainText
            color: "#d9ccff"
            font.pixelSize: 42
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 800
        visible: info.vm && info.vm.rankStrip !== ""
        width: 420; height: 90; radius: 45
        color: "#ff5fd2"
        Text { anchors.centerIn: parent; text: info.vm ? info.vm.rankStrip : ""; color: "#ffffff"; font.pixelSize: 48; font.bold: true }
    }
    LevelMarks {
        x: (parent.width - width) / 2 + (info.vm ? info.vm.levelsOffset : 0)
        y: 930
        vm: info.vm ? info.vm.levels : null
        visible: !info.vm || info.vm.infoVisible
    }
    Repeater {
        model: info.vm ? info.vm.fireworks : []
        Item {
            id: firework
            readonly property color tint: ["#ffd34d", "#ff5fd2", "#5fe0ff", "#7dff6b"][modelData.template % 4]
            property real radius: 0
            x: modelData.x
            y: modelData.y - info.y
            NumberAnimation on radius { from: 0; to: 150; duration: 900; easing.type: Easing.OutQuad }
            Repeater {
                model: 12
                Rectangle {
                    readonly property real angle: index * Math.PI / 6
                    width: 20; height: 20; radius: 10
                    color: firework.tint
                    x: Math.cos(angle) * firework.radius - 10
                    y: Math.sin(angle) * firework.radius - 10
                }
            }
        }
    }
}

// The main menu. The game modes join it as they are built; for now it offers what works: leaving the game.
import QtQuick
import "../widgets"

Item {
    property var ui

    Column {
        anchors.centerIn: parent
        spacing: 60
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "ORBITUNE"
            color: "#ffffff"
            font.pixelSize: 130
            font.bold: true
            font.letterSpacing: 10
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Name the tune before the clock runs out"
            color: "#c9b8ff"
            font.pixelSize: 46
        }
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 180
        label: "QUIT"
        onClicked: ui.OnClick_QuitGamePanel()
    }
}

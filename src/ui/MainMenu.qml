// The main menu: the three-mode dial with its centre play button, and the way out.
import QtQuick

Item {
    property var ui
    property var dial

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 300
        text: "ORBITUNE"
        color: "#ffffff"
        font.pixelSize: 130
        font.bold: true
        font.letterSpacing: 10
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 470
        text: "Turn the dial, press play"
        color: "#c9b8ff"
        font.pixelSize: 46
    }
    Dial {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 620
        dial: parent.dial
    }
    BonusRows {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1380
        challenges: app.challenges
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 290
        width: 480
        height: 120
        label: "LEADERS"
        accent: "#ff5fd2"
        onClicked: ui.OnClick_HighScoreBoardsPanel()
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 140
        width: 360
        height: 120
        label: "QUIT"
        accent: "#4a3a66"
        onClicked: ui.OnClick_QuitGamePanel()
    }
}

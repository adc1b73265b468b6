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
        text: qsTr("Turn the dial, press play")
        color: "#c9b8ff"
        font.pixelSize: 46
    }
    // The free-spin badge: the countdown or "SPIN NOW", beside the dial's wheel button.
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1460
        spacing: 30
        visible: ui.fortuneWheel.textTimerBonus.visible
        WheelButton {
            objectName: "mainWheel"
            width: 170; height: 170
            bridge: ui.fortuneWheel.bridge("MainSpinButton")
            access: ui.fortuneWheel
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 420; height: 120; radius: 60
            color: "#3b1a78"; border.color: "#ffd23f"; border.width: 5
            Text {
                objectName: "mainSpinTimer"
                anchors.centerIn: parent
                text: ui.fortuneWheel.textTimerBonus.text
                scale: ui.fortuneWheel.textTimerBonus.scale
                color: "#ffd23f"; font.pixelSize: 62; font.bold: true
            }
        }
    }
    Dial {
        objectName: "dial"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 620
        dial: parent.dial
    }
    // The daily bonus artists, while the player has them.
    BonusRows {
        anchors.horizontalCenter: parent.horizontalCenter
        compact: ui.fortuneWheel.textTimerBonus.visible
        y: compact ? 1636 : 1500
        challenges: app.challenges
    }
    // The settings and share buttons either side of the leaderboards and the way out.
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60
        spacing: 24
        GameButton {
            width: 120
            height: 120
            label: "⚙"
            objectName: "mainSettings"; Accessible.name: qsTranslate("SettingsPanel", "SETTINGS")
            accent: "#4a3a66"
            onClicked: app.settings.OnClick_OpenSettings()
        }
        GameButton {
            width: 380
            height: 120
            label: qsTr("LEADERS")
            objectName: "mainLeaders"
            accent: "#ff5fd2"
            onClicked: ui.OnClick_HighScoreBoardsPanel()
        }
        GameButton {
            width: 260
            height: 120
            label: qsTr("QUIT")
            objectName: "mainQuit"
            accent: "#4a3a66"
            onClicked: ui.OnClick_QuitGamePanel()
        }
        GameButton {
            width: 120
            height: 120
            label: "⇪"
            objectName: "mainShare"; Accessible.name: qsTr("SHARE")
            accent: "#4a3a66"
            onClicked: app.share.OnClick_ShowNativeShareDialogeBox()
        }
    }
}

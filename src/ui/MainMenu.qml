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
        // While it looks like a button it is one: the same way to the wheel as the icon beside it.
        Rectangle {
            id: spinBadge
            objectName: "spinBadge"
            readonly property var bridge: ui.fortuneWheel.bridge("MainSpinButton")
            anchors.verticalCenter: parent.verticalCenter
            width: 420; height: 120; radius: 60
            // Not usable (a countdown with no advert to offer): a plain label, no button frame.
            readonly property bool usable: bridge && bridge.usable
            color: !usable ? "transparent" : spinArea.pressed ? Qt.darker("#3b1a78", 1.3) : "#3b1a78"
            border.color: "#ffd23f"; border.width: usable ? 5 : 0
            Accessible.role: Accessible.Button
            Accessible.name: badgeText.text
            Text {
                id: badgeText
                objectName: "mainSpinTimer"
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 30
                text: ui.fortuneWheel.textTimerBonus.text
                scale: ui.fortuneWheel.textTimerBonus.scale
                color: "#ffd23f"; font.pixelSize: 62; font.bold: true
            }
            MouseArea {
                id: spinArea
                anchors.fill: parent
                enabled: spinBadge.usable
                onClicked: ui.fortuneWheel.OnClick_ShowRewardAdForFortuneWheel(spinBadge.bridge)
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
            width: 280
            height: 120
            label: qsTr("LEADERS")
            objectName: "mainLeaders"
            accent: "#ff5fd2"
            onClicked: ui.OnClick_HighScoreBoardsPanel()
        }
        GameButton {
            width: 200
            height: 120
            label: qsTr("DUEL")
            objectName: "mainDuel"
            accent: "#ff9f1c"
            onClicked: ui.OnClick_DuelsPanel()
        }
        GameButton {
            width: 200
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

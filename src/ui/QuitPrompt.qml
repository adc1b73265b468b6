// The quit prompt, laid over the current screen.
import QtQuick

Item {
    property var ui
    Rectangle { anchors.fill: parent; color: "#99000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: 860
        height: 560
        radius: 48
        color: "#3b1a78"
        border.color: "#ff5fd2"
        border.width: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 90
            text: qsTr("Leave the game?")
            color: "#ffffff"
            font.pixelSize: 64
            font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 80
            spacing: 60
            GameButton { objectName: "quitNo"; label: qsTr("NO"); width: 320; onClicked: ui.OnClick_CloseCurrentActiveSub() }
            GameButton { objectName: "quitYes"; label: qsTr("YES"); width: 320; accent: "#ff5f7a"; onClicked: ui.OnClick_QuitGame() }
        }
    }
}

// The loading panel with its tip and, below it, the keys a desktop player plays with.
import QtQuick

Rectangle {
    property var ui
    objectName: "loading"
    visible: ui.loadingVisible
    color: "#d90d0620"
    MouseArea { anchors.fill: parent } // swallows taps while loading

    Column {
        anchors.centerIn: parent
        spacing: 40
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("LOADING…")
            color: "#ffffff"
            font.pixelSize: 80
            font.bold: true
        }
        Rectangle {
            width: 700; height: 30; radius: 15; color: "#33ffffff"
            Rectangle {
                anchors.left: parent.left // fills from the right in a right-to-left layout
                width: parent.width * (app.topBar ? app.topBar.loadingFill : 0); height: parent.height; radius: 15
                color: "#ff5fd2"
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: app.topBar ? app.topBar.loadingText : ""
            textFormat: Text.PlainText
            color: "#c9b8ff"; font.pixelSize: 40
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 300
        width: 900
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: ui.tipText
        textFormat: Text.PlainText
        color: "#c9b8ff"
        font.pixelSize: 44
        opacity: ui.tip.opacity
    }
    Text {
        objectName: "loadingKeys"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 120
        width: 900
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: qsTranslate("SettingsPanel", "Keys: 1–4 answer · arrows or Tab move · Return presses · Space turns the dial and spins the wheel · Esc goes back")
        color: "#9d8cd6"
        font.pixelSize: 32
    }
}

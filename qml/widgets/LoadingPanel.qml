// The loading panel with its tip.
import QtQuick

Rectangle {
    property var ui
    visible: ui.loadingVisible
    color: "#d90d0620"
    MouseArea { anchors.fill: parent } // swallows taps while loading

    Text {
        anchors.centerIn: parent
        text: "LOADING…"
        color: "#ffffff"
        font.pixelSize: 80
        font.bold: true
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
}

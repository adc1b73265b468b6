// The frame of an account sub-panel: a dimmed canvas, a card with a title, and a close button.
import QtQuick

Item {
    id: card
    property string title
    property var ui
    property int cardHeight: 1300
    default property alias content: body.data
    Rectangle { anchors.fill: parent; color: "#99000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: 920; height: card.cardHeight; radius: 48
        color: "#3b1a78"; border.color: "#2f8cff"; border.width: 6
        // The title keeps clear of the close button, in every language: a long one is set smaller.
        Text {
            x: 120; y: 50; width: parent.width - 240; height: 80
            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 32
            text: card.title; color: "#ffffff"; font.pixelSize: 64; font.bold: true
        }
        Rectangle {
            x: parent.width - 110; y: 30; width: 80; height: 80; radius: 40; color: "#2a0f5c"
            // Named after the panel that holds the card: several cards can be open at once.
            objectName: (card.parent ? card.parent.objectName : "") + "Close"
            Accessible.role: Accessible.Button; Accessible.name: qsTranslate("SettingsPanel", "CLOSE")
            Text { anchors.centerIn: parent; text: "✕"; color: "#ffffff"; font.pixelSize: 44 }
            MouseArea { anchors.fill: parent; onClicked: card.ui.OnClick_CloseCurrentActiveSub() }
        }
        Column {
            id: body
            anchors.horizontalCenter: parent.horizontalCenter
            y: 170; spacing: 34
        }
    }
}

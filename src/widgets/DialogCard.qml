// One dialog pop-up card drawn from its view model (text already converted to styled text).
import QtQuick

Rectangle {
    id: card
    property var dialog
    property real containerWidth: 1080
    objectName: "dialog"
    Accessible.role: Accessible.AlertMessage
    Accessible.name: body.text
    width: 920
    height: Math.max(220, body.implicitHeight + 100)
    x: (containerWidth - width) / 2
    y: dialog.centerY - height / 2
    radius: 36
    color: dialog.dialogColor
    opacity: dialog.opacity
    border.color: Qt.darker(dialog.dialogColor, 1.3)
    border.width: 4

    Rectangle {
        id: icon
        width: 120
        height: 120
        radius: 60
        anchors.left: parent.left
        anchors.leftMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        color: dialog.iconColor
        scale: dialog.iconScale
        Image {
            anchors.fill: parent
            anchors.margins: 20
            source: dialog.icon
            sourceSize: Qt.size(80, 80)
            visible: dialog.icon !== ""
        }
    }
    Text {
        id: body
        anchors.left: icon.right
        anchors.leftMargin: 40
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        // A long address has no space to break at: it breaks anywhere rather than run off the card.
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: dialog.text
        color: dialog.textColor
        font.pixelSize: 46
    }
}

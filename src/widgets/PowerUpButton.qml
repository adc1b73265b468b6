// A power-up button with its count (empty for one).
import QtQuick

Rectangle {
    id: button
    property var item
    property string icon
    property string accessibleName
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: if (item.clickable) clicked()
    width: 150; height: 120; radius: 30
    color: item.clickable ? "#7b3cff" : "#4a3a66"
    Image { anchors.centerIn: parent; source: button.icon; width: 70; height: 70; sourceSize: Qt.size(70, 70) }
    Rectangle {
        visible: button.item.text !== ""
        anchors.right: parent.right; anchors.top: parent.top; anchors.margins: -10
        width: 54; height: 54; radius: 27; color: "#ff5fd2"
        Text { anchors.centerIn: parent; text: button.item.text; color: "white"; font.pixelSize: 32; font.bold: true }
    }
    MouseArea { objectName: button.objectName + "Tap"; anchors.fill: parent; enabled: button.item.clickable; onClicked: button.clicked() }
}

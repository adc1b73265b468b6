// One answer button drawn from its view-model item.
import QtQuick

Rectangle {
    id: button
    property var answer
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: answer.text
    Accessible.onPressAction: if (answer.clickable) clicked()
    width: 900; height: 104; radius: 52
    color: answer.color
    border.color: answer.selected ? "#ffffff" : "#7b3cff"
    border.width: answer.selected ? 8 : 4
    Text {
        anchors.fill: parent; anchors.leftMargin: 40; anchors.rightMargin: 40
        verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight; textFormat: Text.StyledText
        readonly property bool isName: true // data, shown as it came
        text: button.answer.text; color: button.answer.textColor; font.pixelSize: 44; font.bold: true
    }
    MouseArea { objectName: button.objectName + "Tap"; anchors.fill: parent; enabled: button.answer.clickable; onClicked: button.clicked() }
}

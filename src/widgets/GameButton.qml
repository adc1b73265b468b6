// A rounded game button.
import QtQuick

Rectangle {
    id: button
    property string label
    property color accent: "#7b3cff"
    property int fontSize: 60
    signal clicked()
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (enabled) clicked()
    width: 520
    height: 150
    radius: 75
    color: area.pressed ? Qt.darker(accent, 1.3) : accent
    border.color: "#ffffff"
    border.width: 4
    // A long translation shrinks to fit, down to a floor, and is cut short below it: it never leaves the button.
    Text {
        anchors.fill: parent
        anchors.leftMargin: button.radius / 2 + 16
        anchors.rightMargin: button.radius / 2 + 16
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.label
        color: "#ffffff"
        font.pixelSize: button.fontSize
        font.bold: true
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.round(button.fontSize * 0.6)
        elide: Text.ElideRight
    }
    MouseArea { id: area; objectName: button.objectName + "Tap"; anchors.fill: parent; onClicked: button.clicked() }
}

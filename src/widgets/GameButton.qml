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
    // A long label (or a longer language) is set smaller rather than run past the button's edges.
    Text {
        anchors.centerIn: parent
        width: button.width - 48
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 24
        text: button.label
        color: "#ffffff"
        font.pixelSize: button.fontSize
        font.bold: true
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: button.clicked() }
}

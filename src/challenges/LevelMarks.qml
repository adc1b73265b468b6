// The five level marks of an artist challenge: marks up to the level are green, the blinking one pulses
// towards red without end; under them the difficulty name and the level's points.
import QtQuick

Column {
    id: marks
    property var vm
    spacing: 10
    Row {
        spacing: 16
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: 5
            Rectangle {
                readonly property int mark: index + 1
                readonly property bool green: marks.vm && mark <= marks.vm.level
                readonly property bool blinking: marks.vm && marks.vm.blinkingMark === mark
                width: 84; height: 84; radius: 42
                color: green ? "#3fbf3f" : "#f2c200"
                border.color: "#ffffff"; border.width: 4
                SequentialAnimation on color {
                    running: blinking
                    loops: Animation.Infinite
                    ColorAnimation { to: "#ff2b2b"; duration: 500; easing.type: Easing.InOutQuad }
                    ColorAnimation { to: "#3fbf3f"; duration: 500; easing.type: Easing.InOutQuad }
                }
                Text {
                    anchors.centerIn: parent
                    text: mark
                    color: green ? "#ffffff" : "#6b6b6b"
                    font.pixelSize: 40
                    font.bold: blinking
                }
            }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: marks.vm ? qsTr("%1  ·  %2 PTS").arg(marks.vm.difficulty).arg(marks.vm.levelBonus) : ""
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 40
    }
}

// The audio-spectrum bars and the twirl at the top of the screen.
import QtQuick

Item {
    id: deco
    property bool spectrumOn: false
    property bool twirlOn: false
    // Right of the top bar's name, experience and rank, which it must not run under.
    width: 400
    height: 200

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        visible: deco.spectrumOn
        Repeater {
            model: 12
            Rectangle {
                required property int index
                width: 24
                radius: 6
                anchors.bottom: parent.bottom
                height: 20 + 60 * Math.abs(Math.sin(index * 0.7))
                opacity: 0.7
                color: Qt.hsla(0.75 + index / 96, 0.8, 0.6, 0.8)
            }
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 20
        width: 380
        height: 8
        radius: 4
        visible: deco.twirlOn
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: "#ff5fd2" }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
}

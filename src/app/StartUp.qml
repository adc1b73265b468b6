// The light start-up scene shown while the main scene loads.
import QtQuick

Rectangle {
    objectName: "StartUp"
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#2a0f5c" }
        GradientStop { position: 1.0; color: "#0d0620" }
    }
    Column {
        anchors.centerIn: parent
        spacing: 40
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "ORBITUNE"
            color: "#ffffff"
            font.pixelSize: 150
            font.bold: true
            font.letterSpacing: 12
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("music-video trivia")
            color: "#c9b8ff"
            font.pixelSize: 56
        }
    }
}

// The daily bonus on the main menu: one card per bonus artist (picture, name, the triple-life badge), shown
// only while the player has a bonus. A card opens the challenge screen on its artist's genre.
import QtQuick
import Orbitune.Pictures 1.0

Column {
    id: bonus
    property var challenges
    spacing: 10
    readonly property var rows: challenges ? challenges.bonusRows : []
    readonly property bool anyVisible: {
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].visible)
                return true
        return false
    }
    visible: anyVisible

    // Without the title when space is short (the free-spin badge shows above).
    property bool compact: false
    Text {
        visible: !bonus.compact
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("DAILY BONUS · TRIPLE LIFE")
        color: "#ffd34d"
        font.pixelSize: 38
        font.bold: true
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        Repeater {
            model: bonus.rows
            Rectangle {
                required property var modelData
                required property int index
                objectName: "bonusRow" + index; Accessible.role: Accessible.Button; Accessible.name: modelData.artistName
                visible: modelData.visible
                width: 320; height: 100; radius: 22
                gradient: Gradient {
                    GradientStop { position: 0; color: "#f28c00" }
                    GradientStop { position: 1; color: "#b34700" }
                }
                border.color: "#ffffff"; border.width: 4
                Rectangle {
                    anchors.left: parent.left; anchors.leftMargin: 12; y: 12; width: 76; height: 76; radius: 14
                    color: "#2a0f5c"
                    clip: true
                    PictureView { anchors.fill: parent; image: modelData.picture }
                }
                Text {
                    anchors.left: parent.left; anchors.leftMargin: 100; y: 10; width: parent.width - 112
                    readonly property bool isName: true // data, shown as it came
                    text: modelData.artistName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#ffffff"
                    font.pixelSize: 30
                    font.bold: true
                }
                Image {
                    anchors.left: parent.left; anchors.leftMargin: 100; y: 52; width: 96; height: 38
                    source: "qrc:/assets/Graphics/Challenges/tripleLife.svg"
                    sourceSize: Qt.size(96, 64)
                    fillMode: Image.PreserveAspectFit
                }
                MouseArea { anchors.fill: parent; onClicked: modelData.OnClick_Row() }
            }
        }
    }
}

// The daily bonus on the main menu: one card per bonus artist (picture, name, level marks, the triple-life
// badge), shown only while the player has a bonus. A card opens the challenge screen on its artist's genre.
import QtQuick
import Orbitune.Pictures 1.0

Column {
    id: bonus
    property var challenges
    spacing: 14
    readonly property var rows: challenges ? challenges.bonusRows : []
    readonly property bool anyVisible: {
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].visible)
                return true
        return false
    }
    visible: anyVisible

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "DAILY BONUS · TRIPLE LIFE"
        color: "#ffd34d"
        font.pixelSize: 38
        font.bold: true
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 24
        Repeater {
            model: bonus.rows
            Rectangle {
                required property var modelData
                visible: modelData.visible
                width: 310; height: 200; radius: 26
                gradient: Gradient {
                    GradientStop { position: 0; color: "#f28c00" }
                    GradientStop { position: 1; color: "#b34700" }
                }
                border.color: "#ffffff"; border.width: 4
                Rectangle {
                    x: 16; y: 16; width: 96; height: 96; radius: 16
                    color: "#2a0f5c"
                    clip: true
                    PictureView { anchors.fill: parent; image: modelData.picture }
                }
                Image {
                    x: 130; y: 28; width: 150; height: 72
                    source: "qrc:/assets/Graphics/Challenges/tripleLife.svg"
                    sourceSize: Qt.size(150, 100)
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    x: 16; y: 122; width: parent.width - 32
                    text: modelData.artistName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#ffffff"
                    font.pixelSize: 32
                    font.bold: true
                }
                Text {
                    x: 16; y: 160
                    text: modelData.genreText
                    textFormat: Text.PlainText
                    color: "#ffe3b3"
                    font.pixelSize: 26
                }
                MouseArea { anchors.fill: parent; onClicked: modelData.OnClick_Row() }
            }
        }
    }
}

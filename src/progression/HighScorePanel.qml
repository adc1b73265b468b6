// The device's own high scores: the best survival totals, best first, the best one in bold.
import QtQuick

Item {
    id: panel
    property var ui
    property var scores

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 260; width: parent.width - 80; horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 40
        text: qsTr("HIGH SCORES"); color: "#ffffff"; font.pixelSize: 96; font.bold: true
    }
    Rectangle {
        x: 80; y: 440; width: 920; height: 880; radius: 40
        color: "#3b1a78"; border.color: "#ff5fd2"; border.width: 5
        // Centred, so that the table keeps its margins mirrored too.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter; y: 40
            Repeater {
                model: [{ t: "#", w: 120 }, { t: qsTr("GENRE"), w: 320 }, { t: qsTr("SCORE"), w: 240 }, { t: qsTr("ROUND"), w: 180 }]
                Text { required property var modelData; required property int index; readonly property bool readingStart: index === 0; width: modelData.w; horizontalAlignment: Text.AlignLeft; text: modelData.t; color: "#c9b8ff"; font.pixelSize: 36 }
            }
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter; y: 120
            spacing: 26
            Repeater {
                model: panel.scores.rows
                Row {
                    required property var modelData
                    required property int index
                    readonly property var row: modelData
                    objectName: "highScoreRow" + index; Accessible.role: Accessible.Row; Accessible.name: row.NumberText + " " + row.GenreText + " " + row.ScoreText + " " + row.RoundText
                    Repeater {
                        model: [{ t: row.NumberText, w: 120 }, { t: row.GenreText, w: 320 }, { t: row.ScoreText, w: 240 }, { t: row.RoundText, w: 180 }]
                        Text {
                            required property var modelData
                            required property int index
                            readonly property bool readingStart: index === 0
                            // Set, not left to the text's own direction, so that every cell mirrors alike.
                            width: modelData.w; horizontalAlignment: Text.AlignLeft; text: modelData.t; textFormat: Text.PlainText
                            color: row.bold ? "#ffd23f" : "#ffffff"; font.pixelSize: 54; font.bold: row.bold
                        }
                    }
                }
            }
        }
        Text {
            anchors.centerIn: parent
            visible: panel.scores.rows.length === 0
            text: qsTr("No scores yet: play a game!"); color: "#c9b8ff"; font.pixelSize: 44
        }
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1500; label: qsTr("MENU"); width: 400; objectName: "highScoresMenu"
        onClicked: panel.ui.ShowMainMenu()
    }
}

// A duel's result (DuelResultPanel): both players' answers side by side (right or wrong, time, points), the
// totals, the winner, REMATCH.
import QtQuick

Item {
    id: panel
    property var ui
    property var duels
    readonly property var result: duels ? duels.result : null

    Text {
        objectName: "duelVerdict"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 240; width: 1000; horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 40
        text: panel.result.verdict; textFormat: Text.PlainText
        color: "#ffd23f"; font.pixelSize: 84; font.bold: true
    }
    Rectangle {
        x: 60; y: 380; width: 960; height: 1160; radius: 40
        color: "#3b1a78"; border.color: "#ff9f1c"; border.width: 5
        // Every cell aligns to its column's reading start, whatever script its text is in (a name or a
        // number would otherwise follow its own direction and leave its column in Arabic).
        Row {
            x: 30; y: 30
            Text { horizontalAlignment: Text.AlignLeft; width: 100; text: "#"; color: "#c9b8ff"; font.pixelSize: 36 }
            Text { horizontalAlignment: Text.AlignLeft; readonly property bool isName: true; width: 400; text: panel.result.myName; textFormat: Text.PlainText; elide: Text.ElideRight; color: "#c9b8ff"; font.pixelSize: 36; font.bold: true }
            Text { horizontalAlignment: Text.AlignLeft; readonly property bool isName: true; width: 400; text: panel.result.theirName; textFormat: Text.PlainText; elide: Text.ElideRight; color: "#c9b8ff"; font.pixelSize: 36; font.bold: true }
        }
        Column {
            x: 30; y: 100; spacing: 12
            Repeater {
                model: panel.result.rows
                Row {
                    required property var modelData
                    required property int index
                    objectName: "duelResultRow" + index
                    Accessible.role: Accessible.Row
                    Accessible.name: modelData.n + " " + modelData.mine + " " + modelData.myPoints + " " + modelData.theirs + " " + modelData.theirPoints
                    Text { horizontalAlignment: Text.AlignLeft; width: 100; text: modelData.n; color: "#ffffff"; font.pixelSize: 44 }
                    Text { horizontalAlignment: Text.AlignLeft; width: 290; text: modelData.mine; color: modelData.myRight ? "#2ecc71" : "#ff8fa3"; font.pixelSize: 44 }
                    Text { horizontalAlignment: Text.AlignLeft; width: 110; text: "+" + modelData.myPoints; color: "#ffd23f"; font.pixelSize: 44 }
                    Text { horizontalAlignment: Text.AlignLeft; width: 290; text: modelData.theirs; color: modelData.theirRight ? "#2ecc71" : "#ff8fa3"; font.pixelSize: 44 }
                    Text { horizontalAlignment: Text.AlignLeft; width: 110; text: "+" + modelData.theirPoints; color: "#ffd23f"; font.pixelSize: 44 }
                }
            }
        }
        Row {
            x: 30; y: 1060
            Text { horizontalAlignment: Text.AlignLeft; width: 100; text: "Σ"; color: "#ffffff"; font.pixelSize: 52; font.bold: true }
            Text { horizontalAlignment: Text.AlignLeft; objectName: "duelMyTotal"; width: 400; text: panel.result.myTotal; color: "#ffd23f"; font.pixelSize: 52; font.bold: true }
            Text { horizontalAlignment: Text.AlignLeft; objectName: "duelTheirTotal"; width: 400; text: panel.result.theirTotal; color: "#ffd23f"; font.pixelSize: 52; font.bold: true }
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1600; spacing: 40
        GameButton {
            width: 440; label: qsTr("REMATCH"); objectName: "duelRematch"; accent: "#ff9f1c"
            visible: panel.result.canRematch; enabled: !panel.duels.busy
            onClicked: panel.result.OnClick_Rematch()
        }
        GameButton {
            width: 440; label: qsTr("DUELS"); objectName: "duelResultClose"
            onClicked: panel.result.OnClick_Close()
        }
    }
}

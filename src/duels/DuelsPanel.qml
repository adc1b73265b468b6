// The duels panel (DuelsPanel): NEW DUEL, ENTER CODE, and the player's duels, newest first; a row plays the
// player's turn or shows the duel's result.
import QtQuick

Item {
    id: panel
    property var ui
    property var duels

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 250; text: qsTr("DUELS"); color: "#ffffff"; font.pixelSize: 96; font.bold: true
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 400; spacing: 40
        GameButton {
            width: 440; label: qsTr("NEW DUEL"); objectName: "duelsNew"; accent: "#ff9f1c"
            enabled: !panel.duels.busy
            onClicked: panel.duels.OnClick_NewDuel()
        }
        GameButton {
            width: 440; label: qsTr("ENTER CODE"); objectName: "duelsCode"; accent: "#2f8cff"
            enabled: !panel.duels.busy
            onClicked: panel.duels.OnClick_EnterCode()
        }
    }
    Flickable {
        id: list
        objectName: "duelsList"
        x: 60; y: 580; width: 960; height: 1180
        contentHeight: rows.height; clip: true
        Column {
            id: rows
            width: list.width
            spacing: 20
            Repeater {
                model: panel.duels.rows
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "duelRow" + index
                    Accessible.role: Accessible.Button; Accessible.name: modelData.title + " " + modelData.status
                    width: rows.width; height: 170; radius: 30
                    color: modelData.kind === "turn" ? "#5a2aa8" : "#3b1a78"
                    border.width: 4
                    border.color: ({ turn: "#ff9f1c", waiting: "#c9b8ff", won: "#2ecc71", lost: "#e74c3c",
                                     draw: "#ffd23f", expired: "#6b5a8a" })[modelData.kind] || "#c9b8ff"
                    Text {
                        anchors.left: parent.left; anchors.right: parent.right; anchors.margins: 30
                        readonly property bool isName: true // holds the other player's name or the code
                        y: 24; text: modelData.title; textFormat: Text.PlainText; elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        color: "#ffffff"; font.pixelSize: 44; font.bold: true
                    }
                    Text {
                        objectName: "duelRow" + index + "Status"
                        anchors.left: parent.left; anchors.right: parent.right; anchors.margins: 30
                        readonly property bool isName: true
                        y: 94; text: modelData.status; textFormat: Text.PlainText; elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        color: parent.border.color; font.pixelSize: 40
                    }
                    ScrollTap { anchors.fill: parent; onTapped: panel.duels.OnClick_Row(index) }
                }
            }
        }
    }
    Text {
        objectName: "duelsMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 900; width: 900; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter
        visible: panel.duels.rows.length === 0
        text: panel.duels.loading ? qsTr("Loading…") : panel.duels.message
        textFormat: Text.PlainText; color: "#c9b8ff"; font.pixelSize: 44
    }
    BackButton { objectName: "duelsBack"; onClicked: panel.duels.OnClick_Back() }
}

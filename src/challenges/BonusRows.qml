// The daily bonus rows of the main menu: one per bonus artist, shown only while the bonus holds one.
import QtQuick

Column {
    id: bonus
    property var challenges
    spacing: 16
    Text {
        visible: rows.count > 0 && bonus.anyVisible
        anchors.horizontalCenter: parent.horizontalCenter
        text: "DAILY BONUS · TRIPLE LIFE"
        color: "#ffd34d"
        font.pixelSize: 40
        font.bold: true
    }
    readonly property bool anyVisible: {
        const list = challenges ? challenges.bonusRows : []
        for (let i = 0; i < list.length; ++i)
            if (list[i].visible)
                return true
        return false
    }
    Repeater {
        id: rows
        model: bonus.challenges ? bonus.challenges.bonusRows : []
        ChallengeRowView {
            vm: modelData
            visible: modelData.visible
            width: 900
            height: 150
        }
    }
}

// The rate-the-game prompt and, once the player has come back from the store, the spins it gave.
import QtQuick

Item {
    id: panel
    property var ui
    property var vm
    property var language
    LayoutMirroring.enabled: language ? language.rightToLeft : false
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: "#99000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: 900; height: 820; radius: 48
        color: "#3b1a78"; border.color: "#ffb02e"; border.width: 6
        Column {
            anchors.centerIn: parent
            width: parent.width - 120
            spacing: 40
            visible: !(panel.vm && panel.vm.rewardGrantedVisible)
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "★★★★★"; color: "#ffb02e"; font.pixelSize: 110
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Enjoying the game? Rate us and get a free spin of the fortune wheel!")
                color: "#ffffff"; font.pixelSize: 46
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40
                GameButton { objectName: "rankUsRate"; width: 340; height: 120; label: qsTr("RATE US"); accent: "#ffb02e"; onClicked: panel.vm.OnClick_RankUs() }
                GameButton { objectName: "rankUsLater"; width: 340; height: 120; label: qsTr("LATER"); accent: "#5a4a86"; onClicked: panel.vm.OnClick_LaterOrClose() }
            }
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 120
            spacing: 40
            visible: panel.vm ? panel.vm.rewardGrantedVisible : false
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Thank you for rating us! You won %n free spin(s).", "", panel.vm ? panel.vm.spinReward : 1)
                color: "#ffffff"; font.pixelSize: 50; font.bold: true
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 460; height: 120
                label: qsTr("SPIN NOW"); accent: "#6fd62b"; objectName: "rankUsSpin"
                onClicked: panel.vm.OnClick_OpenRewardWheel()
            }
        }
    }
}

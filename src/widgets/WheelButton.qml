// A fortune-wheel button: the small wheel that spins as an invitation, with the "free" or "advert" badge its
// bridge shows. Usable only while the bridge says so.
import QtQuick

Item {
    id: root
    property var bridge
    property var access
    Accessible.role: Accessible.Button
    Accessible.name: qsTranslate("FortuneWheel", "FORTUNE WHEEL")
    width: 220
    height: 220
    opacity: root.bridge && root.bridge.usable ? 1.0 : 0.35

    Item {
        anchors.fill: parent
        rotation: root.bridge ? root.bridge.rotation : 0
        Repeater {
            model: 8
            Rectangle {
                required property int index
                x: root.width / 2 - 8
                y: 10
                width: 16
                height: root.height / 2 - 10
                radius: 8
                color: index % 2 === 0 ? "#ffd23f" : "#ff5fd2"
                transformOrigin: Item.Bottom
                rotation: index * 45
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: root.width * 0.36; height: width; radius: width / 2
            color: "#2a0f5c"; border.color: "#ffffff"; border.width: 4
        }
    }
    Rectangle {
        visible: root.bridge && root.bridge.freeSpinIconVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 120; height: 56; radius: 28
        color: "#2ecc71"
        scale: root.bridge ? root.bridge.scale : 1
        Text { anchors.centerIn: parent; width: parent.width - 14; horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 16; text: qsTr("FREE"); color: "white"; font.pixelSize: 34; font.bold: true }
    }
    Rectangle {
        visible: root.bridge && root.bridge.rewardAdIconVisible
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 84; height: 56; radius: 12
        color: "#ffd23f"
        Text { anchors.centerIn: parent; text: "\u25B6"; color: "#2a0f5c"; font.pixelSize: 36; font.bold: true }
    }
    MouseArea {
        objectName: root.objectName + "Tap"
        anchors.fill: parent
        enabled: root.bridge && root.bridge.usable
        onClicked: root.access.OnClick_ShowRewardAdForFortuneWheel(root.bridge)
    }
}

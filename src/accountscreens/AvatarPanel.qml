// The avatar picker (AvatarPanel): the built-in pictures of one gender and the Facebook tile last.
import QtQuick

Item {
    id: picker
    property var avatars
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 260; text: qsTr("CHOOSE YOUR AVATAR"); color: "#ffffff"; font.pixelSize: 64; font.bold: true
    }
    GridView {
        id: grid
        objectName: "avatarGrid"
        x: 90; y: 400; width: 900; height: 1180
        cellWidth: 300; cellHeight: 300
        clip: true
        model: picker.avatars.tiles
        delegate: Item {
            width: 300; height: 300
            objectName: "avatar" + index; Accessible.role: Accessible.Button; Accessible.name: qsTr("CHOOSE YOUR AVATAR") + " " + (index + 1)
            Rectangle {
                anchors.fill: parent; anchors.margins: 14; radius: 40
                color: "#2a0f5c"
                border.color: modelData.selected ? "#ffd23f" : "transparent"; border.width: 10
                Image {
                    anchors.fill: parent; anchors.margins: 28
                    source: modelData.picture; sourceSize: Qt.size(240, 240)
                    fillMode: Image.PreserveAspectFit
                }
            }
            MouseArea { anchors.fill: parent; onClicked: picker.avatars.OnClick_Avatar(index) }
        }
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1640; width: 760; label: qsTr("CONFIRM"); objectName: "avatarConfirm"
        onClicked: picker.avatars.OnClick_ConfirmAvatar()
    }
}

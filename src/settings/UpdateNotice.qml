// The update notice. A critical one blocks the whole screen and has no close button. Its title and message
// come from the hosted database and are shown as plain text.
import QtQuick

Item {
    id: notice
    property var vm
    property var language
    visible: vm ? vm.panelVisible : false
    LayoutMirroring.enabled: language ? language.rightToLeft : false
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: "#cc000000"; visible: notice.vm ? notice.vm.critical : false }
    MouseArea { anchors.fill: parent; enabled: notice.vm ? notice.vm.critical : false }
    Rectangle {
        anchors.centerIn: parent
        width: 920; height: 900; radius: 48
        color: "#3b1a78"; border.color: notice.vm && notice.vm.critical ? "#ff5f7a" : "#ff5fd2"; border.width: 6
        MouseArea { anchors.fill: parent }
        Column {
            anchors.top: parent.top; anchors.topMargin: 70
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 120
            spacing: 36
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                text: notice.vm ? notice.vm.title : ""
                textFormat: Text.PlainText
                color: "#ffffff"; font.pixelSize: 54; font.bold: true
            }
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                text: notice.vm ? notice.vm.message : ""
                textFormat: Text.PlainText
                color: "#e6dcff"; font.pixelSize: 42
            }
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter
                text: qsTr("Your version: %1").arg(notice.vm ? notice.vm.versionText : "")
                color: "#c9b8ff"; font.pixelSize: 34
            }
        }
        GameButton {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom; anchors.bottomMargin: 60
            width: 480; height: 120
            visible: notice.vm ? notice.vm.updateButtonVisible : false
            label: qsTr("UPDATE NOW"); accent: "#6fd62b"; objectName: "updateNow"
            onClicked: notice.vm.OnClick_UpgradeNow()
        }
        Rectangle {
            visible: notice.vm ? !notice.vm.critical : false
            anchors.top: parent.top; anchors.right: parent.right; anchors.margins: 24
            width: 90; height: 90; radius: 45; color: "#5a4a86"
            objectName: "updateClose"; Accessible.role: Accessible.Button; Accessible.name: qsTranslate("SettingsPanel", "CLOSE")
            Text { anchors.centerIn: parent; text: "✕"; color: "#ffffff"; font.pixelSize: 48 }
            MouseArea { anchors.fill: parent; onClicked: notice.vm.OnClick_CloseUpdateNotificationPanel() }
        }
    }
}

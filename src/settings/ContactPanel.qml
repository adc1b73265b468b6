// The feedback form: the player's address and message, sent through the game's service or the mail app.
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
        width: 940; height: 1260; radius: 48
        color: "#3b1a78"; border.color: "#ff5fd2"; border.width: 6
        Column {
            anchors.fill: parent
            anchors.margins: 60
            spacing: 30
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("CONTACT US"); color: "#ffffff"; font.pixelSize: 64; font.bold: true
            }
            Text { text: qsTr("Your e-mail address"); color: "#c9b8ff"; font.pixelSize: 38 }
            Rectangle {
                width: parent.width; height: 100; radius: 20; color: "#ffffff"
                TextInput {
                    objectName: "contactEmail"; Accessible.role: Accessible.EditableText; Accessible.name: qsTr("Your e-mail address")
                    anchors.fill: parent; anchors.margins: 24
                    text: panel.vm ? panel.vm.inputEmail : ""
                    onTextEdited: panel.vm.inputEmail = text
                    font.pixelSize: 40; color: "#201040"; clip: true
                    inputMethodHints: Qt.ImhEmailCharactersOnly
                }
            }
            Text { text: qsTr("Your message"); color: "#c9b8ff"; font.pixelSize: 38 }
            Rectangle {
                width: parent.width; height: 440; radius: 20; color: "#ffffff"
                TextEdit {
                    objectName: "contactMessage"; Accessible.role: Accessible.EditableText; Accessible.name: qsTr("Your message")
                    anchors.fill: parent; anchors.margins: 24
                    text: panel.vm ? panel.vm.inputMessage : ""
                    onTextChanged: if (panel.vm && panel.vm.inputMessage !== text) panel.vm.inputMessage = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 40; color: "#201040"; clip: true
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40
                GameButton {
                    width: 380; height: 120
                    label: qsTr("SEND"); fontSize: 44; objectName: "contactSend"
                    enabled: panel.vm ? panel.vm.sendEnabled : false
                    opacity: enabled ? 1 : 0.5
                    onClicked: panel.vm.OnClick_SendEmail()
                }
                GameButton {
                    width: 380; height: 120
                    label: qsTr("MAIL APP"); accent: "#ffb02e"; fontSize: 44; objectName: "contactMailApp"
                    onClicked: panel.vm.OnClick_OpenEmailClient()
                }
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 400; height: 110
                label: qsTr("CLOSE"); accent: "#5a4a86"; objectName: "contactClose"
                onClicked: panel.ui.OnClick_CloseCurrentActiveSub()
            }
        }
    }
}

// The settings panel: volumes, notifications, language, version, account and the ways to contact us.
// Laid out with anchors and positioners only, so right-to-left languages mirror it.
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
        id: card
        anchors.centerIn: parent
        width: 940
        height: 1500
        radius: 48
        color: "#3b1a78"
        border.color: "#ff5fd2"
        border.width: 6

        Text {
            id: heading
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 50
            text: qsTr("SETTINGS")
            color: "#ffffff"
            font.pixelSize: 68
            font.bold: true
        }
        Column {
            anchors.top: heading.bottom
            anchors.topMargin: 40
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 60
            anchors.rightMargin: 60
            spacing: 34

            SettingsSlider { objectName: "settingsEffects"; width: parent.width; label: qsTr("Sound effects"); value: panel.vm ? panel.vm.effectsVolume : 0; onMoved: v => panel.vm.effectsVolume = v }
            SettingsSlider { objectName: "settingsMusic"; width: parent.width; label: qsTr("Music"); value: panel.vm ? panel.vm.musicVolume : 0; onMoved: v => panel.vm.musicVolume = v }
            Item {
                width: parent.width
                height: 90
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Notifications")
                    color: "#ffffff"
                    font.pixelSize: 44
                }
                Rectangle {
                    id: toggle
                    objectName: "settingsNotifications"; Accessible.role: Accessible.CheckBox; Accessible.name: qsTr("Notifications"); Accessible.checked: on
                    readonly property bool on: panel.vm ? panel.vm.notificationsOn : false
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170; height: 84; radius: 42
                    color: on ? "#6fd62b" : "#5a4a86"
                    Rectangle {
                        width: 70; height: 70; radius: 35; color: "#ffffff"
                        anchors.verticalCenter: parent.verticalCenter
                        x: toggle.on !== panel.LayoutMirroring.enabled ? parent.width - width - 7 : 7
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.vm.PushMessageToggleChanged(!toggle.on) }
                }
            }
            Text { text: qsTr("Language"); color: "#ffffff"; font.pixelSize: 44 }
            Row {
                spacing: 20
                Repeater {
                    model: panel.vm ? panel.vm.languages : []
                    Rectangle {
                        readonly property bool current: panel.language && panel.language.currentLanguage === modelData
                        objectName: "settingsLanguage" + modelData; Accessible.role: Accessible.RadioButton; Accessible.name: languageName.text; Accessible.checked: current
                        width: 250; height: 100; radius: 50
                        color: current ? "#ff5fd2" : "#5a4a86"
                        border.color: "#ffffff"; border.width: current ? 4 : 0
                        Text {
                            id: languageName
                            anchors.centerIn: parent
                            // Each language is named in its own words.
                            readonly property bool isName: true
                            text: ({ "English": "English", "Spanish": "Español", "Arabic": "العربية" })[modelData]
                            color: "#ffffff"; font.pixelSize: 40; font.bold: parent.current
                        }
                        MouseArea { anchors.fill: parent; onClicked: panel.vm.OnClick_Language(modelData) }
                    }
                }
            }
            Item {
                width: parent.width
                height: 110
                visible: panel.vm ? panel.vm.signOutVisible : false
                Text {
                    anchors.left: parent.left
                    anchors.right: signOut.left
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property bool isName: true // data, shown as it came
                    text: panel.vm ? panel.vm.accountName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#c9b8ff"; font.pixelSize: 40
                }
                GameButton {
                    id: signOut
                    objectName: "settingsSignOut"
                    anchors.right: parent.right
                    width: 360; height: 100
                    label: qsTr("SIGN OUT"); accent: "#ff5f7a"; fontSize: 40
                    onClicked: panel.vm.OnClick_SignOut()
                }
            }
            Text {
                objectName: "settingsSessionPlace"
                width: parent.width
                visible: text !== ""
                text: panel.vm ? panel.vm.sessionPlace : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: "#c9b8ff"; font.pixelSize: 30
            }
            Text {
                objectName: "settingsKeys"
                width: parent.width
                text: qsTr("Keys: 1–4 answer · arrows or Tab move · Return presses · Space turns the dial and spins the wheel · Esc goes back")
                wrapMode: Text.WordWrap
                color: "#c9b8ff"; font.pixelSize: 30
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 600; height: 110
                label: qsTr("CONTACT US")
                objectName: "settingsContact"
                onClicked: panel.vm.OnClick_OpenContact()
            }
            GameButton {
                objectName: "settingsShareGame"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 600; height: 110
                label: qsTr("SHARE THE GAME")
                accent: "#2f8cff"
                onClicked: app.share.OnClick_ShowNativeGameDownloadShareDialogeBox()
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 600; height: 110
                visible: panel.vm ? panel.vm.rankUsVisible : false
                label: qsTr("RATE US")
                objectName: "settingsRateUs"
                accent: "#ffb02e"
                onClicked: panel.vm.OnClick_RateUs()
            }
        }
        Text {
            anchors.bottom: close.top
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Version %1").arg(panel.vm ? panel.vm.versionText : "")
            color: "#c9b8ff"; font.pixelSize: 34
        }
        GameButton {
            id: close
            objectName: "settingsClose"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 50
            width: 400; height: 120
            label: qsTr("CLOSE")
            onClicked: panel.ui.OnClick_CloseCurrentActiveSub()
        }
    }
}

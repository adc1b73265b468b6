// The profile screen (ProfileUpdateDataPanel): the player's picture, name, gender and country, the save
// button (bright while there are changes), the invitation and account buttons.
import QtQuick
import QtQuick.Controls

Item {
    id: screen
    property var profile
    property var login
    property var ui

    // Below the top bar and inside the canvas, whatever the window: everything of a signed-in player fits at
    // the smallest window, and a longer column (larger texts) scrolls.
    Flickable {
        id: scroller
        objectName: "profileScroll"
        x: 0; y: 210; width: parent.width; height: parent.height - 210 - 30
        clip: true
        contentWidth: width; contentHeight: column.height + 40
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20; spacing: 26

            Item {
                width: 280; height: 280; anchors.horizontalCenter: parent.horizontalCenter
                Image {
                    anchors.fill: parent; source: screen.profile.userImage
                    sourceSize: Qt.size(280, 280); fillMode: Image.PreserveAspectFit
                }
                MouseArea {
                    objectName: "profilePicture"; Accessible.role: Accessible.Button; Accessible.name: qsTr("Tap the picture to change it")
                    anchors.fill: parent; onClicked: screen.profile.OnClick_OpenAvatarPicker()
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Tap the picture to change it"); color: "#9fd0ff"; font.pixelSize: 36
            }
            AccountField {
                objectName: "profileName"
                label: qsTr("Name"); maximumLength: 32; text: screen.profile.name
                onEdited: (value) => screen.profile.name = value
            }
            Row {
                spacing: 40; anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: [{ label: qsTr("MALE"), female: false }, { label: qsTr("FEMALE"), female: true }]
                    GameButton {
                        objectName: modelData.female ? "profileFemale" : "profileMale"
                        readonly property bool chosen: screen.profile.female === modelData.female
                        // The choice is marked, not told by its colour alone.
                        width: 360; height: 130; label: (chosen ? "\u2713 " : "") + modelData.label
                        accent: chosen ? "#2f8cff" : "#4a2a88"
                        onClicked: screen.profile.female = modelData.female
                    }
                }
            }
            ComboBox {
                id: country
                objectName: "profileCountry"; Accessible.name: displayText
                width: 760; height: 110; font.pixelSize: 40
                model: screen.profile.countries
                currentIndex: screen.profile.countryIndex
                displayText: screen.profile.countryText
                onActivated: (index) => screen.profile.countryIndex = index
                // Drawn as the form's other fields are, not in the platform's grey.
                background: Rectangle {
                    radius: 24; color: "#ffffff"
                    border.color: country.activeFocus ? "#2f8cff" : "#7b3cff"; border.width: 4
                }
                contentItem: Text {
                    leftPadding: 24; rightPadding: 70
                    verticalAlignment: Text.AlignVCenter; elide: Text.ElideRight
                    readonly property bool isName: true // data, shown as it came
                    text: country.displayText; textFormat: Text.PlainText
                    font: country.font; color: "#1a0a3a"
                }
                indicator: Rectangle {
                    // A chevron drawn, not written: the box's text is the country alone.
                    x: country.width - 56; anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 22; rotation: 45; color: "transparent"
                    border.color: "#7b3cff"; border.width: 5
                }
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 760; height: 130; label: qsTr("SAVE"); objectName: "profileSave"
                accent: screen.profile.saveActive ? "#20b060" : "#4a2a88"
                onClicked: screen.profile.OnClick_SaveUserUpdatedInfo()
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.profile.inviteVisible && screen.login.loggedIn
                width: 760; height: 130; label: qsTr("INVITE FRIENDS"); accent: "#3b5998"; objectName: "profileInvite"
                onClicked: screen.profile.OnClick_InviteFacebook()
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 760; height: 130; label: screen.login.loggedIn ? qsTr("ACCOUNT") : qsTr("SIGN IN"); accent: "#7b3cff"; objectName: "profileAccount"
                onClicked: screen.login.ShowLoginPanel()
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 760; height: 130; label: qsTr("BACK"); accent: "#4a2a88"; objectName: "profileBack"
                onClicked: screen.ui.ShowMainMenu()
            }
        }
    }
}

// The player profile card, laid over the leaderboard: what the tapped row shows and the player's artist
// challenges, the furthest first.
import QtQuick
import Orbitune.Pictures 1.0

Item {
    id: card
    property var ui
    property var profile

    Rectangle { anchors.fill: parent; color: "#aa000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        id: box
        anchors.centerIn: parent
        width: 940; height: 1480; radius: 52
        color: "#2d1659"; border.color: "#ff5fd2"; border.width: 6

        GameButton {
            x: parent.width - width - 30; y: 30; width: 110; height: 100
            label: "✕"
            objectName: "userProfileClose"; Accessible.name: qsTranslate("SettingsPanel", "CLOSE")
            accent: "#4a3a66"
            onClicked: card.ui.OnClick_CloseCurrentActiveSub()
        }
        PictureView {
            id: photo
            anchors.horizontalCenter: parent.horizontalCenter
            y: 70; width: 260; height: 260
            round: true
            image: card.profile.ImageUserProfile
            source: card.profile.ImageUserProfileSource
        }
        Image {
            x: photo.x + photo.width - 70; y: photo.y + photo.height - 70; width: 96; height: 72
            sourceSize: Qt.size(96, 72)
            source: card.profile.ImageCountry
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 350; width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            readonly property bool isName: true // data, shown as it came
            text: card.profile.TextUserName
            color: "#ffffff"; font.pixelSize: 64; font.bold: true
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 450; spacing: 40
            Repeater {
                model: [
                    { label: qsTr("RANK"), value: card.profile.TextLeaderBoardRank },
                    { label: qsTr("LEVEL"), value: card.profile.TextUserLevel },
                    { label: qsTr("POINTS"), value: card.profile.TextXPPoints }
                ]
                Rectangle {
                    required property var modelData
                    width: 250; height: 150; radius: 30
                    color: "#3b1a78"; border.color: "#7b3cff"; border.width: 4
                    Text { anchors.horizontalCenter: parent.horizontalCenter; y: 16; text: modelData.label; color: "#c9b8ff"; font.pixelSize: 32; font.bold: true }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter; y: 62; width: parent.width - 20
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 24
                        text: modelData.value; color: "#ffffff"; font.pixelSize: 52; font.bold: true
                    }
                }
            }
        }
        Text {
            objectName: "userProfileDuels"
            anchors.left: parent.left; anchors.leftMargin: 50; y: 612; width: parent.width - 420
            textFormat: Text.PlainText; elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            text: card.profile.TextDuelRecord
            color: "#c9b8ff"; font.pixelSize: 32
        }
        GameButton {
            anchors.right: parent.right; anchors.rightMargin: 40
            y: 600; width: 320; height: 90
            label: qsTr("CHALLENGE")
            objectName: "userProfileChallengeDuel"
            accent: "#ff9f1c"
            visible: card.profile.canChallenge
            onClicked: card.profile.OnClick_Challenge()
        }
        Text {
            anchors.left: parent.left; anchors.leftMargin: 50; y: 655
            text: qsTr("ARTIST CHALLENGES")
            color: "#ffd23f"; font.pixelSize: 40; font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 900
            visible: card.profile.GO_TextNoChallenges
            text: card.profile.textNoChallenges
            color: "#c9b8ff"; font.pixelSize: 44
        }
        ListView {
            id: challenges
            objectName: "userProfileChallenges"
            x: 20; y: 710; width: parent.width - 40; height: 740
            clip: true
            spacing: 14
            model: card.profile.rows
            delegate: Item {
                required property var modelData
                required property int index
                objectName: "userProfileChallenge" + index; Accessible.role: Accessible.ListItem; Accessible.name: modelData.TextArtist
                width: challenges.width; height: 170
                Image { anchors.fill: parent; source: modelData.ImageBackground; sourceSize: Qt.size(width, height) }
                PictureView {
                    readonly property bool readingStart: true
                    anchors.left: parent.left; anchors.leftMargin: 24; y: 20; width: 130; height: 130
                    round: true
                    image: modelData.ImageArtist
                }
                Text {
                    anchors.left: parent.left; anchors.leftMargin: 180; y: 28; width: 520
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    readonly property bool isName: true // data, shown as it came
                    text: modelData.TextArtist
                    color: "#ffffff"; font.pixelSize: 44; font.bold: true
                }
                Row {
                    anchors.left: parent.left; anchors.leftMargin: 180; y: 100; spacing: 18
                    Repeater {
                        model: 5
                        Rectangle {
                            required property int index
                            width: 44; height: 44; radius: 22
                            color: index < modelData.greenMarks ? "#3ddc84" : "#4a3a66"
                            border.color: "#ffffff"; border.width: 3
                        }
                    }
                }
                Image {
                    visible: modelData.completed
                    x: parent.width - 150; y: 25; width: 120; height: 120
                    sourceSize: Qt.size(120, 120)
                    source: "qrc:/assets/Graphics/Challenges/completed.svg"
                }
            }
            Connections {
                target: card.profile
                function onScrolledToStart() { challenges.contentY = 0 }
            }
        }
    }
}

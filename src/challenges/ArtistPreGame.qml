// The pre-game panel of an artist challenge: the artist, the level to play with its points and rank share,
// the triple-life badge of a daily bonus, and the play button.
import QtQuick

Item {
    id: panel
    property var ui
    property var screens

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 170
        text: qsTr("ARTIST CHALLENGE")
        color: "#ffffff"
        font.pixelSize: 72
        font.bold: true
    }
    ArtistInfo { y: 180; vm: panel.screens ? panel.screens.preGame : null }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1450
        label: qsTr("PLAY"); objectName: "artistPlay"
        onClicked: panel.ui.OnClick_PlayArtistChallenge()
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        width: 360; height: 120
        label: qsTr("BACK"); objectName: "artistBack"
        accent: "#4a3a66"
        onClicked: panel.ui.OnClick_ChallengesPanel(0)
    }
}

// The invitation to sign in that a result may raise for a guest (LoginPanel): why signing in is worth it.
import QtQuick

Item {
    id: notices
    property var results
    property var ui
    Rectangle { anchors.fill: parent; color: "#99000000" }
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: 880; height: 600; radius: 48
        color: "#3b1a78"; border.color: "#2f8cff"; border.width: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 70; text: qsTr("SIGN IN"); color: "#ffffff"; font.pixelSize: 64; font.bold: true
        }
        Text {
            x: 70; y: 190; width: parent.width - 140
            wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
            color: "#e6dcff"; font.pixelSize: 42
            text: notices.results.PanelGloalScoreNotify ? qsTr("Your total would enter the leaderboard! Sign in to claim your place.")
                : notices.results.PanelLoginChallengeBenefitsNotify ? qsTr("Sign in to keep your challenge progress on every device.")
                : qsTr("Sign in to keep your experience and enter the leaderboards.")
        }
        GameButton {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom; anchors.bottomMargin: 60
            label: qsTr("LATER"); width: 360
            onClicked: notices.ui.OnClick_CloseCurrentActiveSub()
        }
    }
}

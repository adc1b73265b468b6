// The login panel (LoginPanel): why signing in is worth it, and the three ways in; for a signed-in player,
// log-out and the deletion of the account after a confirmation.
import QtQuick

AccountCard {
    id: panel
    property var login
    title: login.loggedIn ? qsTr("ACCOUNT") : qsTr("SIGN IN")
    cardHeight: login.loggedIn ? 1160 : 900
    Text {
        width: 760; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        color: "#e6dcff"; font.pixelSize: 40
        visible: !panel.login.loggedIn
        text: panel.login.panelGloalScoreNotify ? qsTr("Your total would enter the leaderboard! Sign in to claim your place.")
            : panel.login.panelLoginChallengeBenefitsNotify ? qsTr("Sign in to keep your challenge progress on every device.")
            : qsTr("Sign in to keep your experience, enter the leaderboards and invite your friends.")
    }
    GameButton {
        visible: !panel.login.loggedIn
        label: qsTr("E-MAIL"); width: 760; accent: "#7b3cff"; objectName: "loginEmail"
        onClicked: panel.login.ShowEmailLoginPanel()
    }
    GameButton {
        visible: !panel.login.loggedIn
        label: panel.login.facebookLoginEnabled ? qsTr("FACEBOOK") : qsTr("WAITING FOR FACEBOOK…"); width: 760; accent: "#3b5998"
        objectName: "loginFacebook"
        opacity: panel.login.facebookLoginEnabled ? 1 : 0.5
        onClicked: panel.login.OnClick_LoginToFacebook()
    }
    GameButton {
        visible: !panel.login.loggedIn
        label: panel.login.appleLoginEnabled ? qsTr("SIGN IN WITH APPLE") : qsTr("WAITING FOR APPLE…"); width: 760; accent: "#111111"
        objectName: "loginApple"
        opacity: panel.login.appleLoginEnabled ? 1 : 0.5
        onClicked: panel.login.OnClick_AppleLogin()
    }
    GameButton {
        visible: panel.login.loggedIn && !panel.login.deleteConfirmVisible
        label: qsTr("LOG OUT"); width: 760; accent: "#7b3cff"; objectName: "loginLogOut"
        onClicked: panel.login.Logout()
    }
    GameButton {
        visible: panel.login.loggedIn && !panel.login.deleteConfirmVisible
        label: qsTr("DELETE ACCOUNT"); width: 760; accent: "#b3261e"; objectName: "loginDelete"
        onClicked: panel.login.OnClick_DeleteAccount()
    }
    Text {
        visible: panel.login.deleteConfirmVisible
        width: 760; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter
        color: "#ffffff"; font.pixelSize: 40
        text: qsTr("Delete your account? Your experience, challenges and leaderboard entries are removed for good.")
    }
    GameButton {
        visible: panel.login.deleteConfirmVisible
        label: qsTr("DELETE FOR GOOD"); width: 760; accent: "#b3261e"; objectName: "loginDeleteConfirm"
        onClicked: panel.login.OnClick_ConfirmDeleteAccount()
    }
    GameButton {
        visible: panel.login.deleteConfirmVisible
        label: qsTr("KEEP MY ACCOUNT"); width: 760; accent: "#7b3cff"; objectName: "loginDeleteCancel"
        onClicked: panel.login.OnClick_CancelDeleteAccount()
    }
}

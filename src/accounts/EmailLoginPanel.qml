// The e-mail sign-in form (EmailLoginPanel).
import QtQuick

AccountCard {
    id: panel
    property var login
    title: "E-MAIL SIGN IN"
    AccountField {
        label: "E-mail"; text: panel.login.loginEmail
        onEdited: (value) => panel.login.loginEmail = value
    }
    AccountField {
        label: "Password"; secret: true; maximumLength: 128; text: panel.login.loginPassword
        onEdited: (value) => panel.login.loginPassword = value
    }
    GameButton {
        label: panel.login.emailLoginEnabled ? "SIGN IN" : "SIGNING IN…"; width: 760
        opacity: panel.login.emailLoginEnabled ? 1 : 0.5
        onClicked: panel.login.OnClick_LoginEmail()
    }
    Text {
        text: "Forgot your password?"; color: "#9fd0ff"; font.pixelSize: 40; font.underline: true
        MouseArea { anchors.fill: parent; onClicked: panel.login.ShowPasswordRecoveryPanel() }
    }
    Text {
        text: "New here? Create an account"; color: "#9fd0ff"; font.pixelSize: 40; font.underline: true
        MouseArea { anchors.fill: parent; onClicked: panel.login.ShowEmailSignUpPanel() }
    }
}

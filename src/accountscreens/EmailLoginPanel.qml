// The e-mail sign-in form (EmailLoginPanel).
import QtQuick

AccountCard {
    id: panel
    property var login
    title: qsTr("E-MAIL SIGN IN")
    AccountField {
        objectName: "emailLoginEmail"
        label: qsTr("E-mail"); text: panel.login.loginEmail
        onEdited: (value) => panel.login.loginEmail = value
    }
    AccountField {
        objectName: "emailLoginPassword"
        label: qsTr("Password"); secret: true; maximumLength: 128; text: panel.login.loginPassword
        onEdited: (value) => panel.login.loginPassword = value
    }
    GameButton {
        label: panel.login.emailLoginEnabled ? qsTr("SIGN IN") : qsTr("SIGNING IN…"); width: 760
        objectName: "emailLoginSubmit"
        opacity: panel.login.emailLoginEnabled ? 1 : 0.5
        onClicked: panel.login.OnClick_LoginEmail()
    }
    Text {
        text: qsTr("Forgot your password?"); color: "#9fd0ff"; font.pixelSize: 40; font.underline: true
        objectName: "emailLoginForgot"; Accessible.role: Accessible.Link; Accessible.name: text
        MouseArea { anchors.fill: parent; onClicked: panel.login.ShowPasswordRecoveryPanel() }
    }
    Text {
        text: qsTr("New here? Create an account"); color: "#9fd0ff"; font.pixelSize: 40; font.underline: true
        objectName: "emailLoginSignUp"; Accessible.role: Accessible.Link; Accessible.name: text
        MouseArea { anchors.fill: parent; onClicked: panel.login.ShowEmailSignUpPanel() }
    }
}

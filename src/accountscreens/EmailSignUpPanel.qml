// The e-mail sign-up form (EmailSignUpPanel): name, address, password and an avatar.
import QtQuick

AccountCard {
    id: panel
    property var login
    property var avatars
    title: qsTr("CREATE ACCOUNT")
    cardHeight: 1420
    AccountField {
        objectName: "signUpName"
        label: qsTr("Name"); maximumLength: 32; text: panel.login.signUpName
        onEdited: (value) => panel.login.signUpName = value
    }
    AccountField {
        objectName: "signUpEmail"
        label: qsTr("E-mail"); text: panel.login.signUpEmail
        onEdited: (value) => panel.login.signUpEmail = value
    }
    AccountField {
        objectName: "signUpPassword"
        label: qsTr("Password (at least 6 characters)"); secret: true; maximumLength: 128; text: panel.login.signUpPassword
        onEdited: (value) => panel.login.signUpPassword = value
    }
    GameButton {
        label: qsTr("CHOOSE AVATAR"); width: 760; accent: "#2f8cff"; objectName: "signUpAvatar"
        onClicked: panel.avatars.OnClick_OpenForSignUp()
    }
    GameButton {
        label: panel.login.emailSignUpEnabled ? qsTr("SIGN UP") : qsTr("CREATING…"); width: 760
        objectName: "signUpSubmit"
        opacity: panel.login.emailSignUpEnabled ? 1 : 0.5
        onClicked: panel.login.OnClick_SignUpEmail()
    }
}

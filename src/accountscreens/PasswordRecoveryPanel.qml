// The password recovery form (PasswordRecoveryPanel): a reset mail goes to the address.
import QtQuick

AccountCard {
    id: panel
    property var login
    title: qsTr("PASSWORD RECOVERY")
    cardHeight: 900
    Text {
        width: 760; wrapMode: Text.Wrap; color: "#e6dcff"; font.pixelSize: 40
        text: qsTr("Type the address of your account. We send it a link to choose a new password.")
    }
    AccountField {
        objectName: "recoveryEmail"
        label: qsTr("E-mail"); text: panel.login.recoveryEmail
        onEdited: (value) => panel.login.recoveryEmail = value
    }
    GameButton {
        label: qsTr("SEND"); width: 760; objectName: "recoverySend"
        onClicked: panel.login.OnClick_PassowrdRecovery()
    }
}

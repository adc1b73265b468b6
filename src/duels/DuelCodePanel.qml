// The code dialog (DuelCodePanel): the six letters of a duel shared by hand.
import QtQuick

AccountCard {
    id: panel
    property var duels
    title: qsTr("DUEL CODE")
    cardHeight: 900
    Text {
        width: 760; wrapMode: Text.Wrap; color: "#e6dcff"; font.pixelSize: 40
        text: qsTr("Type the six letters your friend shared with you.")
    }
    AccountField {
        id: field
        objectName: "duelCodeField"
        label: qsTr("Code"); maximumLength: 6
    }
    Text {
        objectName: "duelCodeError"
        width: 760; wrapMode: Text.Wrap; color: "#ff8fa3"; font.pixelSize: 36
        text: panel.duels ? panel.duels.codeError : ""; textFormat: Text.PlainText
        visible: text !== ""
    }
    GameButton {
        label: qsTr("PLAY"); width: 760; objectName: "duelCodePlay"
        enabled: panel.duels ? !panel.duels.busy : false
        onClicked: panel.duels.OnClick_JoinCode(field.text)
    }
}

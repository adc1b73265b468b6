// One input of the account forms: a label and a line of text. The text is the player's own, shown as typed.
import QtQuick

Column {
    id: field
    property string label
    property alias text: input.text
    property bool secret: false
    property int maximumLength: 254
    signal edited(string value)
    spacing: 10
    width: 760
    Text { text: field.label; color: "#e6dcff"; font.pixelSize: 38; textFormat: Text.PlainText }
    Rectangle {
        width: field.width; height: 110; radius: 24
        color: "#ffffff"; border.color: input.activeFocus ? "#2f8cff" : "#7b3cff"; border.width: 4
        TextInput {
            id: input
            Accessible.role: Accessible.EditableText; Accessible.name: field.label; Accessible.passwordEdit: field.secret
            anchors.fill: parent; anchors.margins: 24
            verticalAlignment: TextInput.AlignVCenter
            font.pixelSize: 44; color: "#1a0a3a"; clip: true
            maximumLength: field.maximumLength
            echoMode: field.secret ? TextInput.Password : TextInput.Normal
            inputMethodHints: field.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
            onTextEdited: field.edited(text)
        }
    }
}

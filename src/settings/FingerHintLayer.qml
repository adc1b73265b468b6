// Draws the finger hints where their view models put them.
import QtQuick

Item {
    property var hints
    Repeater {
        model: hints ? hints.hints : []
        Text {
            objectName: "fingerHint" + index
            x: modelData.x - width / 2
            y: modelData.y - height / 2
            opacity: modelData.opacity
            text: "☝"
            color: "#ffffff"
            style: Text.Outline
            styleColor: "#3b1a78"
            font.pixelSize: 150
        }
    }
}

// A labelled volume slider of the settings panel (0..1); it reports where the player moved it.
import QtQuick

Item {
    id: slider
    property string label
    property real value: 0
    signal moved(real v)
    Accessible.role: Accessible.Slider
    Accessible.name: label
    height: 130
    Text { anchors.left: parent.left; anchors.top: parent.top; text: slider.label; color: "#ffffff"; font.pixelSize: 44 }
    Rectangle {
        id: track
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.bottomMargin: 22
        height: 16; radius: 8; color: "#5a4a86"
        Rectangle {
            readonly property real shown: slider.LayoutMirroring.enabled ? 1 - slider.value : slider.value
            x: slider.LayoutMirroring.enabled ? shown * track.width : 0
            width: (slider.LayoutMirroring.enabled ? 1 - shown : shown) * track.width
            height: parent.height; radius: 8; color: "#ff5fd2"
        }
        Rectangle {
            width: 54; height: 54; radius: 27; color: "#ffffff"
            anchors.verticalCenter: parent.verticalCenter
            x: (slider.LayoutMirroring.enabled ? 1 - slider.value : slider.value) * track.width - width / 2
        }
        MouseArea {
            objectName: slider.objectName + "Tap"
            anchors.fill: parent; anchors.margins: -30
            function report(mx) {
                const f = Math.max(0, Math.min(1, (mx - 30) / track.width));
                slider.moved(slider.LayoutMirroring.enabled ? 1 - f : f);
            }
            onPressed: m => report(m.x)
            onPositionChanged: m => report(m.x)
        }
    }
}

// The main-menu dial: reports the pointer to its component, draws the rotation and the lights it is given.
// A right-to-left layout shows the dial's mirror image (the modes run the other way round), with the pointer
// mirrored back for the component and each label drawn straight and unmirrored, so Arabic stays joined.
import QtQuick

Item {
    id: root
    property var dial
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property int side: mirrored ? -1 : 1
    width: 800
    height: 800

    Rectangle {
        id: glow
        anchors.centerIn: parent
        width: 780; height: 780; radius: 390
        color: "transparent"
        border.width: 24
        border.color: root.dial.glowColor
        opacity: root.dial.glowVisible ? 0.8 : 0.15
    }
    // The mirror: the wheel and everything turning with it.
    Item {
        anchors.fill: parent
        transform: Scale { origin.x: root.width / 2; xScale: root.side }
        Item {
            id: wheel
            anchors.fill: parent
            rotation: -root.dial.rotation   // the component counts angles counter-clockwise
            Rectangle {
                anchors.centerIn: parent
                width: 700; height: 700; radius: 350
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#4b2a8f" }
                    GradientStop { position: 1.0; color: "#1d0b45" }
                }
                border.color: "#7b3cff"; border.width: 6
            }
            Repeater {
                model: [ { name: qsTr("TRIVIA"), angle: 0, sel: 0 }, { name: qsTr("BONUS"), angle: 120, sel: 2 }, { name: qsTr("CHALLENGE"), angle: 240, sel: 1 } ]
                Item {
                    required property var modelData
                    anchors.fill: parent
                    rotation: modelData.angle
                    Text {
                        id: label
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 80
                        transform: Scale { origin.x: label.width / 2; xScale: root.side }
                        text: modelData.name
                        font.pixelSize: 50; font.bold: true
                        color: (modelData.sel === 0 && root.dial.triviaEnabled) || (modelData.sel === 1 && root.dial.challengeEnabled)
                               ? root.dial.labelColor
                               : (modelData.sel === 2 && root.dial.bonusEnabled ? root.dial.glowColor : "#6f5a96")
                    }
                }
            }
            Rectangle { objectName: "dialHandle"; anchors.horizontalCenter: parent.horizontalCenter; y: 30; width: 30; height: 30; radius: 15; color: "#ffffff" }
        }
    }
    // The collider named MainSpinButton: a press on the ring starts a drag.
    MouseArea {
        anchors.fill: parent
        objectName: "dialRing"; Accessible.role: Accessible.Dial; Accessible.name: qsTr("TRIVIA") + " / " + qsTr("CHALLENGE") + " / " + qsTr("BONUS")
        onPressed: (m) => root.dial.pointerPressed(root.side * (m.x - width / 2), m.y - height / 2,
                                                   Math.hypot(m.x - width / 2, m.y - height / 2) > 200 ? "MainSpinButton" : "")
        onPositionChanged: (m) => root.dial.pointerMoved(root.side * (m.x - width / 2), m.y - height / 2)
        onReleased: root.dial.pointerReleased()
        onCanceled: root.dial.pointerReleased()
    }
    Rectangle {
        anchors.centerIn: parent
        width: 320; height: 320; radius: 160
        color: centre.pressed ? "#c2399f" : "#ff5fd2"
        border.color: "#ffffff"; border.width: 8
        opacity: root.dial.armed ? 1.0 : 0.6
        Text { anchors.centerIn: parent; text: qsTr("PLAY"); color: "white"; font.pixelSize: 72; font.bold: true }
        objectName: "mainPlay"; Accessible.role: Accessible.Button; Accessible.name: qsTr("PLAY")
        MouseArea { id: centre; anchors.fill: parent; onClicked: root.dial.OnClick_CenterButton() }
    }
}

// The press area of a row or tab inside a scrolling list. It fires `tapped` by the scrolling-list button rule
// (ButtonScroll): when the finger lifts over it after a press that did not turn into a drag. Scrolling the
// list therefore never presses the row the finger started on.
import QtQuick
import Orbitune.Widgets 1.0

MouseArea {
    id: area
    // Named after the row or tab it presses, unless the row names it itself.
    objectName: parent && parent.objectName ? parent.objectName + "Tap" : ""
    signal tapped()
    ButtonScroll { id: rule; onClicked: area.tapped() }
    onPressed: mouse => rule.pressed(Qt.point(mouse.x, mouse.y))
    onPositionChanged: mouse => rule.moved(Qt.point(mouse.x, mouse.y))
    onReleased: mouse => rule.released(Qt.point(mouse.x, mouse.y), area.containsMouse)
    onCanceled: rule.canceled()
}

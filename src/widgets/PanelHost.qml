// Places one controller panel: its centre is the panel's position, it is drawn only while active.
import QtQuick

Item {
    property var vm
    objectName: vm ? vm.name : ""
    width: 1080
    height: 1920
    x: vm ? vm.x - width / 2 : 0
    y: vm ? vm.y - height / 2 : 0
    visible: vm ? vm.active : false
    opacity: vm ? vm.opacity : 1
}

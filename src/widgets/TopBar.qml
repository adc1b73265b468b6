// The top bar: level in its experience ring, total experience and the player's name.
import QtQuick
import QtQuick.Shapes

Item {
    id: bar
    property var vm
    width: 1080; height: 200
    opacity: vm.interactable ? 1.0 : 0.7

    Item {
        id: ring
        x: 40; y: 40; width: 130; height: 130
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "#33ffffff"; strokeWidth: 14; fillColor: "transparent"
                PathAngleArc { centerX: 65; centerY: 65; radiusX: 56; radiusY: 56; startAngle: -90; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: "#ff5fd2"; strokeWidth: 14; fillColor: "transparent"; capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 65; centerY: 65; radiusX: 56; radiusY: 56; startAngle: -90; sweepAngle: 360 * Math.min(1, bar.vm.fillAmount) }
            }
        }
        Text { anchors.centerIn: parent; text: bar.vm.level; color: "white"; font.pixelSize: 56; font.bold: true }
    }
    Column {
        anchors.left: ring.right; anchors.leftMargin: 30; anchors.verticalCenter: ring.verticalCenter
        Text { visible: bar.vm.nameVisible; text: bar.vm.userName; textFormat: Text.PlainText; color: "white"; font.pixelSize: 44; font.bold: true }
        Text { visible: bar.vm.totalVisible; text: bar.vm.totalKP + " XP"; color: "#ffd23f"; font.pixelSize: 40 }
    }
}

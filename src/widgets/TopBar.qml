// The top bar: level in its experience ring, the player's name, total experience with its score badge and
// rank on the experience leaderboard, and a glow each time the player levels up.
import QtQuick
import QtQuick.Shapes

Item {
    id: bar
    property var vm
    // The player's picture or name was tapped: the way to the profile screen.
    signal profileClicked()
    objectName: "topBar"
    width: 1080; height: 200
    opacity: vm.interactable ? 1.0 : 0.7
    enabled: vm.interactable

    Item {
        id: ring
        // Anchored, not placed at an x, so that the bar mirrors as a whole right to left.
        anchors.left: parent.left; anchors.leftMargin: 40
        readonly property bool readingStart: true
        y: 40; width: 130; height: 130
        property real sparkDistance: 0
        // ps_LevelUpGlow: a burst of light behind the ring, started by every level-up.
        Rectangle {
            id: glow
            anchors.centerIn: parent
            width: parent.width; height: parent.height; radius: width / 2
            color: "#ffd23f"; opacity: 0
        }
        Repeater {
            id: sparks
            model: 8
            Rectangle {
                readonly property real angle: index * Math.PI / 4
                x: 65 + Math.cos(angle) * ring.sparkDistance - 8; y: 65 + Math.sin(angle) * ring.sparkDistance - 8
                width: 16; height: 16; radius: 8; color: "#fff2b3"; opacity: glow.opacity
            }
        }
        ParallelAnimation {
            id: levelUpGlow
            NumberAnimation { target: glow; property: "opacity"; from: 0.9; to: 0; duration: 1200; easing.type: Easing.OutQuad }
            NumberAnimation { target: glow; property: "scale"; from: 1.0; to: 1.9; duration: 1200; easing.type: Easing.OutQuad }
            NumberAnimation { target: ring; property: "sparkDistance"; from: 40; to: 120; duration: 1200; easing.type: Easing.OutQuad }
        }
        Connections {
            target: bar.vm
            function onLevelUpGlowsChanged() { levelUpGlow.restart() }
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "#33ffffff"; strokeWidth: 14; fillColor: "transparent"
                PathAngleArc { centerX: 65; centerY: 65; radiusX: 56; radiusY: 56; startAngle: -90; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: "#ff5fd2"; strokeWidth: 14; fillColor: "transparent"; capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 65; centerY: 65; radiusX: 56; radiusY: 56; startAngle: -90; sweepAngle: (bar.LayoutMirroring.enabled ? -360 : 360) * Math.min(1, bar.vm.fillAmount) }
            }
        }
        Text { anchors.centerIn: parent; text: bar.vm.level; color: "white"; font.pixelSize: 56; font.bold: true }
    }
    Image {
        id: picture
        anchors.left: ring.right; anchors.leftMargin: 24; anchors.verticalCenter: ring.verticalCenter
        width: bar.vm.userPicture !== "" ? 110 : 0; height: 110
        source: bar.vm.userPicture; sourceSize: Qt.size(110, 110); fillMode: Image.PreserveAspectFit
    }
    MouseArea {
        objectName: "topBarProfile"; Accessible.role: Accessible.Button; Accessible.name: bar.vm.userName
        anchors.left: picture.left; anchors.right: info.right; anchors.top: ring.top; anchors.bottom: ring.bottom
        onClicked: bar.profileClicked()
    }
    Column {
        id: info
        anchors.left: picture.right; anchors.leftMargin: 30; anchors.verticalCenter: ring.verticalCenter
        // Set smaller rather than run under the equaliser bars at the far end (the top decoration, 400 wide).
        readonly property bool mirrored: LayoutMirroring.enabled
        readonly property real fromStart: mirrored ? bar.width - x - width : x
        transformOrigin: mirrored ? Item.Right : Item.Left
        scale: Math.min(1, (bar.width - 430 - fromStart) / Math.max(1, implicitWidth))
        Text { readonly property bool isName: true; visible: bar.vm.nameVisible; text: bar.vm.userName; textFormat: Text.PlainText; color: "white"; font.pixelSize: 44; font.bold: true }
        Row {
            visible: bar.vm.totalVisible
            spacing: 14
            // ImageLeaderBoardScore
            Text { text: "\u2605"; color: bar.vm.scoreBadgeColor; font.pixelSize: 40; anchors.verticalCenter: parent.verticalCenter }
            Text { text: qsTr("%1 XP").arg(bar.vm.totalKP); color: "#ffd23f"; font.pixelSize: 40 }
            Text {
                visible: bar.vm.userXPRanking !== ""
                text: "#" + bar.vm.userXPRanking; color: bar.vm.rankColor; font.pixelSize: 40; font.bold: true
            }
        }
    }
}

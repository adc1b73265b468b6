// The fortune wheel panel: the eight-sector wheel under its pointer, the spin button with the spins left, and
// the reward pop-up with its rows, confetti and the collect and double buttons. Everything it shows comes from
// the wheel's component.
import QtQuick

Item {
    id: root
    property var wheel

    // Sector i (angle A) is drawn at 360 - A clockwise from the top, so it sits under the pointer when the
    // wheel rests at -A.
    readonly property var sectors: [
        { label: qsTr("TIME"), icon: "qrc:/assets/Graphics/PowerUps/moretime.svg", color: "#7b3cff" },
        { label: qsTr("SKIP"), icon: "qrc:/assets/Graphics/PowerUps/skipquestion.svg", color: "#ff5fd2" },
        { label: qsTr("ALL"), icon: "", color: "#2ecc71" },
        { label: qsTr("+%1 SPINS").arg(root.wheel.spinAmountReward), icon: "", color: "#ffd23f" },
        { label: qsTr("HEART"), icon: "qrc:/assets/Graphics/PowerUps/life.svg", color: "#ff4d6d" },
        { label: "50:50", icon: "qrc:/assets/Graphics/PowerUps/halfanswer.svg", color: "#2f8cff" },
        { label: qsTr("FORWARD"), icon: "qrc:/assets/Graphics/PowerUps/skipforward.svg", color: "#ff8c1a" },
        { label: "?", icon: "", color: "#b23cff" }
    ]
    readonly property var angles: [45, 90, 135, 180, 225, 270, 315, 360]

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 230
        width: parent.width - 80; horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 40
        text: qsTr("FORTUNE WHEEL")
        color: "#ffffff"
        font.pixelSize: 96
        font.bold: true
    }

    Item {
        id: disc
        width: 900
        height: 900
        anchors.horizontalCenter: parent.horizontalCenter
        y: 430
        rotation: -root.wheel.wheelRotation // the component counts angles counter-clockwise

        Canvas {
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                const r = width / 2
                ctx.reset()
                for (let i = 0; i < 8; ++i) {
                    const centre = (360 - root.angles[i]) * Math.PI / 180 - Math.PI / 2
                    ctx.beginPath()
                    ctx.moveTo(r, r)
                    ctx.arc(r, r, r - 10, centre - Math.PI / 8, centre + Math.PI / 8)
                    ctx.closePath()
                    ctx.fillStyle = root.sectors[i].color
                    ctx.fill()
                    ctx.lineWidth = 6
                    ctx.strokeStyle = "#ffffff"
                    ctx.stroke()
                }
            }
        }
        Repeater {
            model: 8
            Item {
                required property int index
                anchors.fill: parent
                rotation: 360 - root.angles[index]
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 70
                    width: 120; height: 120
                    sourceSize: Qt.size(120, 120)
                    source: root.sectors[index].icon
                    visible: source !== ""
                }
                Text {
                    objectName: "wheelSector" + index
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: root.sectors[index].icon === "" ? 100 : 200
                    // No wider than the sector is across at that height (it narrows to the centre): shrink to fit.
                    width: root.sectors[index].icon === "" ? 240 : 170
                    horizontalAlignment: Text.AlignHCenter
                    fontSizeMode: Text.HorizontalFit; minimumPixelSize: 20
                    text: root.sectors[index].label
                    color: "#ffffff"
                    font.pixelSize: root.sectors[index].icon === "" ? 64 : 40
                    font.bold: true
                }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 170; height: 170; radius: 85
            color: "#2a0f5c"; border.color: "#ffffff"; border.width: 10
        }
    }
    // ArrowSprite: the pointer, shaking on each click.
    Canvas {
        width: 120; height: 150
        anchors.horizontalCenter: parent.horizontalCenter
        y: 380
        rotation: root.wheel.rotation
        transformOrigin: Item.Top
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.beginPath()
            ctx.moveTo(10, 0); ctx.lineTo(110, 0); ctx.lineTo(60, 150); ctx.closePath()
            ctx.fillStyle = "#ffffff"; ctx.fill()
            ctx.lineWidth = 6; ctx.strokeStyle = "#ff5fd2"; ctx.stroke()
        }
    }

    // The spins left.
    Rectangle {
        visible: root.wheel.spinCounter.visible
        anchors.left: parent.left; anchors.leftMargin: 780; y: 1380
        width: 200; height: 120; radius: 60
        color: "#ffd23f"
        scale: root.wheel.spinCounter.scale
        Text {
            anchors.centerIn: parent
            objectName: "wheelSpinsLeft"
            text: "x" + root.wheel.spinCounter.text
            color: "#2a0f5c"; font.pixelSize: 64; font.bold: true
        }
    }
    Rectangle {
        id: spin
        objectName: "wheelSpin"; Accessible.role: Accessible.Button; Accessible.name: qsTr("SPIN")
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1540
        width: 560; height: 170; radius: 85
        color: root.wheel.spinButton.clickable ? (spinArea.pressed ? "#c2399f" : "#ff5fd2") : "#5a4a78"
        border.color: "#ffffff"; border.width: 6
        Text {
            anchors.centerIn: parent
            text: qsTr("SPIN")
            scale: root.wheel.spinButton.scale
            color: root.wheel.spinButton.clickable ? "#ffffff" : root.wheel.spinButton.textColor
            font.pixelSize: 84; font.bold: true
        }
        MouseArea {
            id: spinArea
            anchors.fill: parent
            enabled: root.wheel.spinButton.clickable
            onClicked: root.wheel.OnClick_TurnWheel()
        }
    }

    // YourRewardPanel
    Rectangle {
        anchors.fill: parent
        visible: root.wheel.rewardPopupVisible
        color: "#cc0d0620"
        MouseArea { anchors.fill: parent } // the wheel underneath is not touched while the reward shows

        Rectangle {
            id: popup
            objectName: "wheelReward"; Accessible.role: Accessible.Dialog; Accessible.name: qsTr("YOUR REWARD")
            anchors.centerIn: parent
            width: 900; height: 1200; radius: 50
            color: "#3b1a78"; border.color: "#ffd23f"; border.width: 8

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 60
                text: qsTr("YOUR REWARD")
                color: "#ffd23f"; font.pixelSize: 80; font.bold: true
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 190
                spacing: 10
                Repeater {
                    model: root.wheel.rewardRows
                    Item {
                        required property var modelData
                        width: 600; height: 120
                        opacity: modelData.opacity
                        scale: modelData.scale
                        Image {
                            anchors.left: parent.left; anchors.leftMargin: 40; anchors.verticalCenter: parent.verticalCenter
                            width: 100; height: 100; sourceSize: Qt.size(100, 100)
                            source: modelData.icon
                        }
                        Text {
                            anchors.left: parent.left; anchors.leftMargin: 200; anchors.verticalCenter: parent.verticalCenter
                            text: "x"
                            color: "#ffffff"; font.pixelSize: 60
                        }
                        Text {
                            anchors.left: parent.left; anchors.leftMargin: 260; anchors.verticalCenter: parent.verticalCenter
                            text: modelData.amount.text
                            scale: modelData.amount.scale
                            color: "#ffffff"; font.pixelSize: 80; font.bold: true
                        }
                    }
                }
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 860
                width: 560; height: 130
                label: qsTr("COLLECT"); objectName: "wheelCollect"
                onClicked: root.wheel.OnClick_GetReward()
            }
            GameButton {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 1010
                width: 560; height: 130
                visible: root.wheel.doubleButton.visible
                opacity: root.wheel.doubleButton.clickable ? 1.0 : 0.4
                accent: "#2ecc71"
                label: qsTr("\u25B6 DOUBLE IT"); objectName: "wheelDouble"
                onClicked: if (root.wheel.doubleButton.clickable) root.wheel.OnClick_GetDoubleReward()
            }
            Confetti {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 0
                running: root.wheel.confettiVisible
            }
        }
    }
}

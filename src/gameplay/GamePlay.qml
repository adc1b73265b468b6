// The gameplay screen: the clip, the clock, the question and its answers, progress, lives and power-ups.
// Everything shown comes from the gameplay screen's view model; taps go to the game controller.
import QtQuick
import Orbitune.Video 1.0

Item {
    id: screen
    property var ui
    property var game
    property var video
    readonly property var vm: ui.gamePlay

    Rectangle {
        id: videoArea
        x: 0; y: 210; width: 1080; height: 608
        color: "#000000"
        VideoFrame { anchors.fill: parent; surface: screen.video }
        Row {
            anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 20
            spacing: 10
            Repeater {
                model: screen.vm.licences
                Image { required property var modelData; visible: modelData.visible; source: modelData.text; width: 80; height: 80; sourceSize: Qt.size(80, 80) }
            }
        }
        Rectangle {
            visible: screen.vm.youTubeImage.visible
            anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 20
            width: 240; height: 80; radius: 16; color: "#e62117"
            objectName: "gameWatch"; Accessible.role: Accessible.Button; Accessible.name: qsTr("▶ WATCH")
            Text { anchors.centerIn: parent; text: qsTr("▶ WATCH"); color: "white"; font.pixelSize: 36; font.bold: true }
            MouseArea { anchors.fill: parent; onClicked: screen.game.OnClick_YouTubeImage() }
        }
    }

    // Round, lives and score.
    Item {
        x: 40; y: 836; width: 1000; height: 90
        Text {
            id: round
            objectName: "gameRound"
            anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
            text: screen.vm.roundText.text; color: "#ffffff"; font.pixelSize: 52; font.bold: true
            scale: screen.vm.roundText.scale; transformOrigin: Item.Left
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter; anchors.verticalCenter: parent.verticalCenter
            objectName: "gameScore"
            text: screen.vm.scoreText.text; color: "#ffd23f"; font.pixelSize: 56; font.bold: true
        }
        Row {
            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            visible: screen.vm.rulesNote === ""
            Text { text: "♥"; color: "#ff4d6d"; font.pixelSize: 64; scale: screen.vm.lifeHeart.scale }
            Text { objectName: "gameLives"; text: screen.vm.lifeText.text; color: "#ffffff"; font.pixelSize: 56; font.bold: true }
        }
    }

    // One cell per question of the round.
    Row {
        id: progress
        x: (1080 - width) / 2; y: 940
        spacing: 12
        Repeater {
            model: screen.vm.progressCells
            Rectangle {
                required property var modelData
                width: 84; height: 34; radius: 17
                color: "#33ffffff"
                Rectangle {
                    anchors.fill: parent; radius: 17
                    // The grow-in starts at nothing and overshoots below it; the software renderer cannot draw a
                    // rounded rectangle of no size, so the cell shows only once it has some.
                    visible: modelData.visible && modelData.scale > 0.01; color: modelData.color; scale: modelData.scale
                }
                Text { anchors.centerIn: parent; visible: modelData.hasHeart; text: "♥"; color: "#ff4d6d"; font.pixelSize: 34 }
            }
        }
    }

    // The clock.
    Item {
        x: 40; y: 1000; width: 1000; height: 60
        Rectangle {
            id: clockTrack
            anchors.left: parent.left; anchors.right: clockText.left; anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            height: 28; radius: 14; color: "#33ffffff"
            // Anchored to the track's start, so a right-to-left layout fills it from the right.
            Rectangle {
                id: clockFill
                objectName: "gameClockFill"
                anchors.left: parent.left
                width: parent.width * screen.vm.timerLine.fillAmount; height: parent.height; radius: 14
                color: screen.vm.timerLine.fillAmount > 0.33 ? "#2ecc71" : "#e74c3c"
                transform: Scale {
                    xScale: screen.vm.timerLine.scaleX; yScale: screen.vm.timerLine.scaleY; origin.y: 14
                    origin.x: clockFill.LayoutMirroring.enabled ? clockFill.width : 0
                }
            }
        }
        Text {
            id: clockText
            objectName: "gameClock"
            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
            text: screen.vm.timerText.text; visible: screen.vm.timerText.visible
            color: "#ffffff"; font.pixelSize: 52; font.bold: true; font.family: "DejaVu Sans Mono"
        }
    }

    Text {
        x: 60; y: 1080; width: 960; height: 200
        wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        textFormat: Text.StyledText
        objectName: "gameQuestion"
        readonly property bool isName: true // data, shown as it came
        text: screen.vm.questionText; color: "#ffffff"; font.pixelSize: 54; font.bold: true
    }

    Column {
        x: 90; y: 1290; spacing: 22
        enabled: screen.vm.answersClickable
        Repeater {
            model: screen.vm.answers
            AnswerButton {
                required property var modelData
                required property int index
                objectName: "answer" + index
                answer: modelData
                onClicked: screen.game.OnClick_PlayerClickedAnswer(index + 1)
            }
        }
    }

    // A duel's rules stand where the power-ups are: it has none.
    Text {
        objectName: "gameRules"
        Accessible.role: Accessible.StaticText; Accessible.name: text
        x: 60; y: 1780; width: 960; height: 110
        visible: screen.vm.rulesNote !== ""
        wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
        text: screen.vm.rulesNote; color: "#ffd23f"; font.pixelSize: 38
    }

    Row {
        x: (1080 - width) / 2; y: 1780; spacing: 40
        visible: screen.vm.rulesNote === ""
        enabled: screen.vm.powerUpsClickable
        opacity: enabled ? 1.0 : 0.6
        Repeater {
            model: [ "skipforward", "halfanswer", "skipquestion", "moretime" ]
            PowerUpButton {
                required property string modelData
                required property int index
                objectName: "powerUp_" + modelData
                accessibleName: [qsTranslate("FortuneWheel", "FORWARD"), "50:50", qsTranslate("FortuneWheel", "SKIP"), qsTranslate("FortuneWheel", "TIME")][index]
                item: screen.vm.powerUps[index]
                icon: "qrc:/assets/Graphics/PowerUps/" + modelData + ".svg"
                onClicked: screen.game.OnClick_PowerUpHandler(index)
            }
        }
    }

    Repeater {
        model: screen.vm.popups
        Text {
            required property var modelData
            // Above the video's WATCH button (bottom left), which a long praise would otherwise cover.
            x: 40; width: 1000; y: 540 + modelData.y
            horizontalAlignment: Text.AlignHCenter
            // Long praise shrinks to the screen's width instead of running off its edges.
            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 40
            textFormat: Text.StyledText
            text: modelData.text; color: modelData.textColor; opacity: modelData.opacity
            font.pixelSize: 80; font.bold: true; style: Text.Outline; styleColor: "#40000000"
        }
    }
}

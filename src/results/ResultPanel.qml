// One result panel: the title ribbon, the round's figures and the panel's buttons. The score card and the
// answer report are sub-panels laid over it (ResultScoreCard, AnswerReport).
import QtQuick

Item {
    id: panel
    property var results
    // survivalGameOver, survivalContinue, artistGameOver, artistContinue or artistCompleted
    property string kind
    property var wheelAccess
    property var wheelBridge
    readonly property bool survival: kind.indexOf("survival") === 0
    readonly property bool failed: kind === "survivalGameOver" || kind === "artistGameOver"

    Rectangle {
        id: ribbon
        x: 90; y: 230; width: 900; height: 150; radius: 75
        color: panel.failed ? "#c2304f" : (panel.kind === "artistCompleted" ? "#d99a00" : "#7b3cff")
        border.color: "#ffffff"; border.width: 5
        Text {
            anchors.centerIn: parent
            width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            objectName: "resultTitle"
            text: panel.survival ? panel.results.TextTitleRoundXCompletedCurvedPopup
                                 : (panel.kind === "artistGameOver" ? qsTr("LEVEL FAILED")
                                    : panel.kind === "artistCompleted" ? qsTr("CHALLENGE MASTERED") : qsTr("LEVEL COMPLETE"))
            color: "#ffffff"; font.pixelSize: 64; font.bold: true
        }
    }

    // Survival: the game's figures under the score card.
    Row {
        visible: panel.survival
        anchors.horizontalCenter: parent.horizontalCenter
        y: 860
        spacing: 24
        Repeater {
            model: [
                { label: qsTr("RIGHT"), value: panel.results.TextCorrectAnswers, tint: "#3ddc84" },
                { label: qsTr("WRONG"), value: panel.results.TextWrongAnswers, tint: "#ff5f7a" },
                { label: qsTr("GENRE"), value: panel.results.TextGenreAnswers, tint: "#c9b8ff" },
                { label: qsTr("TIME"), value: panel.results.TextTotalTimeAnswers, tint: "#ffd23f" }
            ]
            Rectangle {
                width: 222; height: 120; radius: 24
                color: "#33ffffff"
                Column {
                    anchors.centerIn: parent
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: "#c9b8ff"; font.pixelSize: 30 }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.value; textFormat: Text.PlainText
                        color: modelData.tint; font.pixelSize: 46; font.bold: true
                    }
                }
            }
        }
    }

    // Artist: the artist with the level marks and rank share, then the level's points.
    property var artistPanel
    ArtistInfo {
        visible: !panel.survival
        y: 400
        scale: 0.7
        transformOrigin: Item.Top
        showTitle: false
        vm: panel.artistPanel
    }
    Rectangle {
        visible: !panel.survival
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1180
        width: 700; height: 220; radius: 40
        color: "#3b1a78"; border.color: "#ff5fd2"; border.width: 5
        Column {
            anchors.centerIn: parent
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: panel.kind === "artistGameOver" ? qsTr("NO POINTS THIS TIME") : qsTr("LEVEL POINTS")
                color: "#c9b8ff"; font.pixelSize: 36
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: panel.results.scoreResultArtistVisible
                objectName: "resultLevelPoints"
                text: panel.results.TextScoreResultArtist
                color: panel.results.scoreColor; font.pixelSize: 110; font.bold: true
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1620
        spacing: 30
        GameButton {
            visible: panel.kind === "survivalContinue"
            label: qsTr("CONTINUE"); width: 460; accent: "#3ddc84"; objectName: "resultContinue"
            onClicked: panel.results.OnClick_ContinueSurivialGame()
        }
        GameButton {
            visible: panel.kind === "artistContinue"
            label: qsTr("NEXT LEVEL"); width: 460; accent: "#3ddc84"; objectName: "resultNextLevel"
            onClicked: panel.results.OnClick_ContinueArtistGame()
        }
        GameButton {
            visible: panel.kind === "survivalGameOver"
            label: qsTr("PLAY AGAIN"); width: 460; accent: "#3ddc84"; objectName: "resultPlayAgain"
            onClicked: panel.results.OnClick_PlayAgain()
        }
        GameButton { objectName: "resultMenu"; label: qsTr("MENU"); width: 300; onClicked: panel.results.OnClick_MainMenu() }
    }
    GameButton {
        visible: panel.kind === "survivalGameOver"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1790; height: 100; width: 460
        label: qsTr("HIGH SCORES"); accent: "#2f8cff"; objectName: "resultHighScores"
        onClicked: panel.results.OnClick_HighScores()
    }
}

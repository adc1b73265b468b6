// The survival score card (ResultTriviaGamePopUp): the round's score counting up, the game total, the inner
// panel of a game over or of a continue, the new-high-score notice and the double-score button. Closing it
// leaves the answer report in full view.
import QtQuick

Item {
    id: card
    property var results
    property var ui

    Rectangle {
        x: 90; y: 420; width: 900; height: 410; radius: 48
        color: "#3b1a78"; border.color: "#ff5fd2"; border.width: 6

        Text { anchors.left: parent.left; anchors.leftMargin: 60; y: 40; text: qsTr("ROUND SCORE"); color: "#c9b8ff"; font.pixelSize: 38 }
        Text {
            anchors.left: parent.left; anchors.leftMargin: 60; y: 90
            objectName: "scoreCardScore"
            text: card.results.TextScoreResultSurvival
            color: card.results.scoreColor; font.pixelSize: 150; font.bold: true
        }
        Text { anchors.left: parent.left; anchors.leftMargin: 60; y: 290; text: qsTr("TOTAL %1").arg(card.results.TextTotalRoundsScore); color: "#ffd23f"; font.pixelSize: 50; font.bold: true }

        // ResultGameOverPopUpInnerPanel / ResultContiunePopUpInnerPanel
        Rectangle {
            visible: card.results.ResultGameOverPopUpInnerPanel
            anchors.left: parent.left; anchors.leftMargin: 520; y: 50; width: 330; height: 90; radius: 45; color: "#c2304f"
            Text { anchors.centerIn: parent; width: parent.width - 30; horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 18; text: qsTr("GAME OVER"); color: "#ffffff"; font.pixelSize: 44; font.bold: true }
        }
        Rectangle {
            visible: card.results.ResultContiunePopUpInnerPanel && card.results.TextLifeBonus
            anchors.left: parent.left; anchors.leftMargin: 520; y: 50; width: 330; height: 90; radius: 45; color: "#1f7a4d"
            Text { anchors.centerIn: parent; width: parent.width - 30; horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 18; text: qsTr("+1 LIFE NEXT ROUND"); color: "#ffffff"; font.pixelSize: 30; font.bold: true }
        }
        Text {
            visible: card.results.TextNewLeaderBoardRoundScore
            anchors.left: parent.left; anchors.leftMargin: 520; y: 170; width: 330; horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 18
            text: qsTr("NEW HIGH SCORE!"); color: card.results.newHighScoreColor; font.pixelSize: 40; font.bold: true
        }
        Rectangle {
            x: parent.width - 50; y: -30; width: 80; height: 80; radius: 40
            color: "#ff5fd2"; border.color: "#ffffff"; border.width: 4
            objectName: "scoreCardClose"; Accessible.role: Accessible.Button; Accessible.name: qsTranslate("SettingsPanel", "CLOSE")
            Text { anchors.centerIn: parent; text: "\u2715"; color: "#ffffff"; font.pixelSize: 40; font.bold: true }
            MouseArea { anchors.fill: parent; onClicked: card.ui.OnClick_CloseSurvivalCompleteTryAgainPoPupups() }
        }
        GameButton {
            visible: card.results.doubleScoreVisible
            anchors.left: parent.left; anchors.leftMargin: 520; y: 260; width: 330; height: 110
            label: qsTr("x2 SCORE"); accent: "#ff5fd2"; objectName: "scoreCardDouble"
            opacity: card.results.doubleScoreClickable ? 1.0 : 0.45
            onClicked: if (card.results.doubleScoreClickable) card.results.OnClick_DoubleScore()
        }
    }
}

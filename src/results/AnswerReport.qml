// The answer report (AnswerReportSubPanel): one row per question played, in the place the result panel keeps
// for it. A tap on a thumbnail opens the clip's watch page.
import QtQuick

Item {
    id: reportPanel
    property var report
    // The survival panels keep the lower band under their figures, the artist panels a taller one.
    readonly property bool artist: report.panel.indexOf("QuizArtist") === 0
    readonly property rect area: artist ? Qt.rect(60, 900, 960, 690) : Qt.rect(60, 1010, 960, 580)

    Rectangle {
        x: reportPanel.area.x - 10; y: reportPanel.area.y - 10
        width: reportPanel.area.width + 20; height: reportPanel.area.height + 20
        radius: 30; color: "#55000000"
    }
    ListView {
        x: reportPanel.area.x; y: reportPanel.area.y
        width: reportPanel.area.width; height: reportPanel.area.height
        clip: true
        spacing: 12
        model: reportPanel.report.rows
        delegate: Rectangle {
            objectName: "reportRow" + index; Accessible.role: Accessible.ListItem; Accessible.name: modelData.Question + " " + modelData.Answer
            width: ListView.view.width; height: 140; radius: 24
            color: modelData.ImagePanel
            opacity: modelData.opacity
            Rectangle {
                id: thumb
                readonly property bool readingStart: true
                anchors.left: parent.left; anchors.leftMargin: 14; y: 14; width: 200; height: 112; radius: 12; color: "#22000000"; clip: true
                Image { anchors.fill: parent; source: modelData.VideoImage; fillMode: Image.PreserveAspectCrop; visible: source != "" }
                Text { anchors.centerIn: parent; visible: modelData.VideoImage === ""; text: "\u25B6"; color: "#99ffffff"; font.pixelSize: 50 }
                objectName: "reportWatch" + index; Accessible.role: Accessible.Button; Accessible.name: qsTranslate("GamePlay", "▶ WATCH")
                ScrollTap { anchors.fill: parent; onTapped: reportPanel.report.OnClick_YouTubeImage(modelData.YouTubeId) }
            }
            Column {
                anchors.left: thumb.right; anchors.leftMargin: 20
                anchors.right: mark.left; anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                // The question and answer come from the bank: data, shown as they came.
                Text { readonly property bool isName: true; width: parent.width; text: modelData.Question; textFormat: Text.StyledText; color: "#ffffff"; font.pixelSize: 30; elide: Text.ElideRight; maximumLineCount: 2; wrapMode: Text.Wrap }
                Text { readonly property bool isName: true; width: parent.width; text: modelData.Answer; textFormat: Text.StyledText; color: "#ffe9a8"; font.pixelSize: 30; elide: Text.ElideRight }
            }
            Rectangle {
                id: mark
                anchors.right: parent.right; anchors.rightMargin: 20; anchors.verticalCenter: parent.verticalCenter
                width: 76; height: 76; radius: 38; color: modelData.MarkColor
                Image { anchors.centerIn: parent; width: 56; height: 56; source: modelData.CorrectWrongImage; sourceSize: Qt.size(56, 56) }
            }
        }
    }
}

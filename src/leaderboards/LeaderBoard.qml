// The leaderboard screen: the tab strip (experience, genres, tournaments), the list of rows with the extra
// row of a player outside it, and the loading text. The screen's view model decides everything shown here.
import QtQuick

Item {
    id: board
    property var ui
    property var screen

    Text {
        anchors.left: parent.left; anchors.leftMargin: 210 // clear of the back arrow, mirrored with it
        y: 235; width: 840
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 36
        text: board.screen.title
        textFormat: Text.PlainText
        color: "#ffffff"; font.pixelSize: 66; font.bold: true
    }
    BackButton { objectName: "leaderboardBack"; onClicked: board.ui.ShowMainMenu() }

    Flickable {
        id: tabs
        objectName: "leaderboardTabStrip"
        x: 30; y: 350; width: 1020; height: 150
        clip: true
        contentWidth: tabRow.x + tabRow.width
        flickableDirection: Flickable.HorizontalFlick
        interactive: board.screen.tabsInteractable
        opacity: board.screen.tabsInteractable ? 1 : 0.6
        // The selected tab is always in sight, wherever the strip was scrolled.
        function reveal(tab) {
            contentX = Math.max(0, Math.min(Math.max(contentX, tab.x + tab.width - width), tab.x))
        }
        // A right-to-left strip starts at its right end: the first tab is the rightmost.
        readonly property bool mirrored: LayoutMirroring.enabled
        function home() { contentX = mirrored ? Math.max(0, contentWidth - width) : 0 }
        onContentWidthChanged: home()
        onMirroredChanged: home()
        Row {
            id: tabRow
            // A strip shorter than its place sits at the side it starts from.
            x: tabs.mirrored ? Math.max(0, tabs.width - width) : 0
            spacing: 16
            Repeater {
                model: board.screen.tabs
                Rectangle {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool chosen: modelData.selected
                    readonly property bool readingStart: index === 0
                    objectName: "leaderboardTab" + index; Accessible.role: Accessible.PageTab; Accessible.name: modelData.label; Accessible.selected: chosen
                    onChosenChanged: if (chosen) tabs.reveal(tab)
                    width: 170; height: 150; radius: 28
                    color: chosen ? "#7b3cff" : "#2d1659"
                    border.width: chosen ? 6 : 3
                    border.color: chosen ? "#ff5fd2" : "#5a3a99"
                    gradient: chosen ? selectedGradient : null
                    Gradient {
                        id: selectedGradient
                        GradientStop { position: 0.0; color: "#ff5fd2" }
                        GradientStop { position: 1.0; color: "#7b3cff" }
                    }
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 14; width: 72; height: 72
                        sourceSize: Qt.size(72, 72)
                        fillMode: Image.PreserveAspectFit
                        source: tab.modelData.icon
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 96
                        width: parent.width - 12
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 20
                        text: tab.modelData.label.toUpperCase()
                        color: "#ffffff"; font.pixelSize: 32; font.bold: true
                    }
                    ScrollTap {
                        anchors.fill: parent
                        enabled: board.screen.tabsInteractable
                        onTapped: board.screen.OnClick_Tab(tab.index)
                    }
                }
            }
        }
    }

    // Column headings, anchored like the rows' cells so that both mirror together.
    Item {
        x: 30; y: 520; width: 1020; height: 56
        Text { objectName: "leaderboardRankHead"; readonly property bool readingStart: true; anchors.left: parent.left; anchors.leftMargin: 20; width: 100; text: "#"; color: "#c9b8ff"; font.pixelSize: 34; font.bold: true; horizontalAlignment: Text.AlignHCenter }
        Text { anchors.left: parent.left; anchors.leftMargin: 330; horizontalAlignment: Text.AlignLeft; text: qsTr("PLAYER"); color: "#c9b8ff"; font.pixelSize: 34; font.bold: true }
        Text { anchors.left: parent.left; anchors.leftMargin: 640; width: 110; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 16; text: qsTr("LEVEL"); color: "#c9b8ff"; font.pixelSize: 34; font.bold: true; horizontalAlignment: Text.AlignHCenter }
        Text { anchors.left: parent.left; anchors.leftMargin: 760; width: 150; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 16; text: qsTr("SCORE"); color: "#c9b8ff"; font.pixelSize: 34; font.bold: true; horizontalAlignment: Text.AlignRight }
        Text {
            anchors.left: parent.left; anchors.leftMargin: 920; width: 90; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 16; text: qsTr("RND"); color: "#c9b8ff"; font.pixelSize: 34; font.bold: true
            horizontalAlignment: Text.AlignHCenter
            visible: board.screen.roundTitleVisible
        }
    }

    Flickable {
        id: list
        objectName: "leaderboardList"
        x: 30; y: 590; width: 1020; height: board.screen.viewportHeight
        clip: true
        contentHeight: rowsColumn.height
        Column {
            id: rowsColumn
            width: parent.width
            Repeater {
                model: board.screen.rows
                LeaderBoardRowView {
                    required property var modelData
                    required property int index
                    row: modelData
                    position: index
                    objectName: "leaderboardRow" + index
                    width: rowsColumn.width
                    height: board.screen.rowHeight
                    onPressed: board.screen.OnClick_Row(index)
                }
            }
        }
        Connections {
            target: board.screen
            function onContentYChanged() { list.contentY = board.screen.contentY }
        }
    }

    Text {
        objectName: "boardEmpty"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1000
        visible: board.screen.emptyVisible
        text: qsTr("No scores yet")
        color: "#c9b8ff"; font.pixelSize: 56; font.bold: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1000
        visible: board.screen.loadingVisible
        objectName: "leaderboardLoading"
        text: board.screen.loadingText
        color: "#ffffff"; font.pixelSize: 56; font.bold: true
    }
}

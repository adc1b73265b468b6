// The challenge screen: the two list tabs (in progress and new, completed), the strip of genre tabs and the
// rows of the selected genre, with the loading and empty-list texts.
import QtQuick

Item {
    id: screen
    property var ui
    property var challenges
    property var screens

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 170
        text: qsTr("ARTIST CHALLENGES")
        color: "#ffffff"
        font.pixelSize: 72
        font.bold: true
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 290
        spacing: 30
        Repeater {
            model: [
                { label: qsTr("IN PROGRESS"), on: screen.screens && screen.screens.tabProgressNewOn, completed: false },
                { label: qsTr("COMPLETED"), on: screen.screens && screen.screens.tabCompletedOn, completed: true }
            ]
            Rectangle {
                objectName: modelData.completed ? "challengesCompleted" : "challengesInProgress"
                readonly property bool readingStart: !modelData.completed
                Accessible.role: Accessible.PageTab; Accessible.name: modelData.label; Accessible.selected: modelData.on
                width: 470; height: 110; radius: 55
                color: modelData.on ? "#ff5fd2" : "#3b1a78"
                border.color: "#ffffff"; border.width: modelData.on ? 6 : 2
                Text { anchors.centerIn: parent; text: modelData.label; color: "#ffffff"; font.pixelSize: 40; font.bold: true }
                MouseArea {
                    anchors.fill: parent
                    onClicked: modelData.completed ? screen.screens.OnClick_TabButtonCompleted()
                                                   : screen.screens.OnClick_TabButtonProgressNew()
                }
            }
        }
    }
    ListView {
        id: genreStrip
        x: 30; y: 430
        width: parent.width - 60; height: 110
        orientation: ListView.Horizontal
        spacing: 18
        clip: true
        model: screen.challenges ? screen.challenges.genreTabs : []
        currentIndex: {
            const tabs = screen.challenges ? screen.challenges.genreTabs : []
            for (let i = 0; i < tabs.length; ++i)
                if (tabs[i].genre === screen.challenges.selectedGenre)
                    return i
            return 0
        }
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Center)
        delegate: Rectangle {
            objectName: "challengesGenre" + index; readonly property bool readingStart: index === 0; Accessible.role: Accessible.PageTab; Accessible.name: modelData.text; Accessible.selected: modelData.highlighted
            width: 240; height: 100; radius: 50
            color: modelData.highlighted ? "#ffffff" : modelData.color
            border.color: modelData.isBonusTab ? "#ffb300" : "#ffffff"
            border.width: modelData.isBonusTab ? 6 : 2
            Text {
                anchors.centerIn: parent
                width: parent.width - 24; horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 18
                text: modelData.text.toUpperCase()
                color: modelData.highlighted ? "#3b1a78" : "#ffffff"
                font.pixelSize: 36
                font.bold: true
            }
            ScrollTap { anchors.fill: parent; onTapped: modelData.OnClick_Tab() }
        }
    }
    ListView {
        x: 50; y: 580
        width: 980; height: 1140
        spacing: 24
        clip: true
        model: screen.challenges ? screen.challenges.rows : []
        objectName: "challengesList"
        delegate: ChallengeRowView { vm: modelData; objectName: "challengeRow" + index }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 900
        visible: screen.screens && screen.screens.loadingVisible
        objectName: "challengesLoading"
        text: qsTr("Loading challenges...")
        color: "#ffffff"
        font.pixelSize: 50
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 900; width: 960
        horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
        visible: screen.screens && screen.screens.emptyListVisible
        objectName: "challengesEmpty"
        text: screen.screens && screen.screens.tabCompletedOn ? qsTr("No completed challenges in this genre yet")
                                                               : qsTr("No challenges in this genre yet: try another one")
        color: "#d9ccff"
        font.pixelSize: 44
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        width: 360; height: 120
        label: qsTr("BACK")
        objectName: "challengesBack"
        accent: "#4a3a66"
        onClicked: screen.ui.ShowMainMenu()
    }
}

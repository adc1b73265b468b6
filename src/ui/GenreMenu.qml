// The genre menu: one toggle per genre, the span of years with its score bonus, and play.
import QtQuick
import QtQuick.Controls

Item {
    id: menu
    property var ui

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 240
        text: qsTr("PICK A GENRE")
        color: "#ffffff"; font.pixelSize: 76; font.bold: true
    }
    Grid {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 380
        columns: 3; spacing: 36
        Repeater {
            model: menu.ui.genreToggles
            Rectangle {
                required property var modelData
                required property int index
                objectName: "genre" + index; Accessible.role: Accessible.Button; Accessible.name: modelData.text
                width: 300; height: 240; radius: 36
                color: modelData.color
                scale: modelData.scale
                border.color: modelData.selected ? "#ffffff" : "#7b3cff"; border.width: modelData.selected ? 8 : 4
                Image { anchors.horizontalCenter: parent.horizontalCenter; y: 30; width: 110; height: 110; sourceSize: Qt.size(110, 110); source: modelData.icon }
                Text { anchors.horizontalCenter: parent.horizontalCenter; y: 160; width: parent.width - 16; horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 18; text: modelData.text; color: "white"; font.pixelSize: 40; font.bold: true }
                MouseArea { anchors.fill: parent; onClicked: menu.ui.OnClick_Genre(modelData.index, true) }
            }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1280
        text: menu.ui.textSliderStart + menu.ui.textSliderEnd
        color: "#ffffff"; font.pixelSize: 60; font.bold: true
    }
    RangeSlider {
        id: years
        objectName: "genreYears"; Accessible.name: menu.ui.textSliderStart + menu.ui.textSliderEnd
        x: 90; y: 1380; width: 900; height: 100
        from: 0; to: 5; stepSize: 1; snapMode: RangeSlider.SnapAlways
        first.value: menu.ui.sliderStart
        second.value: menu.ui.sliderEnd
        first.onMoved: menu.ui.moveYearSlider(first.value, second.value)
        second.onMoved: menu.ui.moveYearSlider(first.value, second.value)
        first.handle: Rectangle {
            x: years.leftPadding + years.first.visualPosition * (years.availableWidth - width)
            y: years.topPadding + years.availableHeight / 2 - height / 2
            width: 70; height: 70; radius: 35; color: "#ff5fd2"; border.color: "white"; border.width: 4
            scale: menu.ui.sliderOne.scale
        }
        second.handle: Rectangle {
            x: years.leftPadding + years.second.visualPosition * (years.availableWidth - width)
            y: years.topPadding + years.availableHeight / 2 - height / 2
            width: 70; height: 70; radius: 35; color: "#ff5fd2"; border.color: "white"; border.width: 4
            scale: menu.ui.sliderTwo.scale
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1500
        // A duel scores as the service does, whatever the span of years.
        visible: !menu.ui.genreForDuel
        text: qsTr("SCORE BONUS %1").arg(menu.ui.textScoreBonusPercentage)
        color: "#ffd23f"; font.pixelSize: Math.max(40, menu.ui.scoreBonusFontSize); font.bold: true
    }
    GameButton {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1640
        label: menu.ui.genreForDuel ? qsTr("DUEL") : qsTr("PLAY")
        objectName: "genrePlay"
        accent: "#ff5fd2"
        opacity: menu.ui.playButton.opacity
        scale: menu.ui.playButton.scale
        enabled: menu.ui.playButton.clickable
        onClicked: menu.ui.OnClick_GenrePlay()
    }
    // Below the top bar, whose level ring holds the same corner.
    BackButton { objectName: "genreBack"; onClicked: menu.ui.OnClick_GenreBack() }
}

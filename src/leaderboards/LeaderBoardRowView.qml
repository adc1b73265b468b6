// One leaderboard row: rank, picture with its crown, flag, name, level, score and round. Names are shown
// as plain text. Every cell is anchored to the row's left edge, so a right-to-left layout mirrors the row.
import QtQuick
import Orbitune.Pictures 1.0

Item {
    id: item
    property var row
    property int position // the row's place in the list, which names its cells
    signal pressed()
    Accessible.role: Accessible.Row
    Accessible.name: row.NumberText + " " + row.NameText + " " + row.ScoreText
    Accessible.onPressAction: if (row.clickable) pressed()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 30
        color: item.row.backColor.a > 0 ? item.row.backColor : (item.row.bold ? "#3d1f80" : "#2a1457")
        border.width: 2
        border.color: "#4b2d8a"
        Image {
            anchors.fill: parent
            visible: item.row.backSprite !== ""
            source: item.row.backSprite
            sourceSize: Qt.size(width, height)
        }
    }
    Text {
        objectName: "leaderboardRank" + item.position
        readonly property bool readingStart: true
        anchors.left: parent.left; anchors.leftMargin: 20
        width: 100; height: parent.height
        verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignHCenter
        text: item.row.NumberText
        fontSizeMode: item.row.rankFitsBox ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 20
        color: item.row.textColor; font.pixelSize: 52; font.bold: item.row.bold
    }
    PictureView {
        id: photo
        anchors.left: parent.left; anchors.leftMargin: 135
        y: parent.height - height - 16; width: 112; height: 112
        round: true
        image: item.row.Photo
        source: item.row.PhotoSource
    }
    PictureView {
        visible: item.row.crownVisible
        anchors.left: photo.left; anchors.leftMargin: -22
        y: 2; width: 74; height: 56
        rotation: item.LayoutMirroring.enabled ? 24 : -24
        source: "qrc:/assets/Graphics/Crown/crown.svg"
        tint: item.row.crownColor
    }
    Image {
        anchors.left: parent.left; anchors.leftMargin: 262
        y: (parent.height - height) / 2; width: 64; height: 48
        sourceSize: Qt.size(64, 48)
        source: item.row.CountryImage
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: 340
        width: 290; height: parent.height
        verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignLeft // mirrors with the row
        textFormat: Text.PlainText
        elide: Text.ElideRight
        readonly property bool isName: true // data, shown as it came
        text: item.row.NameText
        color: item.row.textColor; font.pixelSize: 40; font.bold: item.row.bold
    }
    Rectangle {
        anchors.left: parent.left; anchors.leftMargin: 655
        y: (parent.height - height) / 2; width: 80; height: 80; radius: 40
        color: "#7b3cff"; border.color: "#ffffff"; border.width: 3
        Text { anchors.centerIn: parent; text: item.row.UserLevel; color: "#ffffff"; font.pixelSize: 36; font.bold: true }
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: 745
        width: 165; height: parent.height
        verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignRight
        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 24
        text: item.row.ScoreText
        color: item.row.scoreColor; font.pixelSize: 44; font.bold: item.row.bold
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: 920
        width: 90; height: parent.height
        visible: item.row.roundVisible
        verticalAlignment: Text.AlignVCenter; horizontalAlignment: Text.AlignHCenter
        text: item.row.RoundText
        color: item.row.textColor; font.pixelSize: 40; font.bold: item.row.bold
    }
    ScrollTap {
        anchors.fill: parent
        enabled: item.row.clickable
        onTapped: item.pressed()
    }
}

// One challenge row: artist picture (grey while locked), name, genre, five level marks, and the lock, bonus
// or completed badge; or the row that asks a guest to sign in. Names are plain text. The cells are anchored to
// the row's left edge, so a right-to-left layout mirrors the row.
import QtQuick
import Orbitune.Pictures 1.0

Rectangle {
    id: row
    property var vm
    Accessible.role: Accessible.Button
    Accessible.name: vm ? vm.artistName : ""
    width: 980
    height: 200
    radius: 28
    readonly property var backgrounds: ({
        "NewRowArtist": ["#3d6bd9", "#1f3c8f"],
        "InProgressRowArtist": ["#8a3cd9", "#4b1f8f"],
        "CompletedRowArtist": ["#2f9e58", "#17613a"],
        "BonusRowArtist": ["#f28c00", "#b34700"]
    })
    readonly property var colours: vm && backgrounds[vm.background] ? backgrounds[vm.background] : ["#5b2a9e", "#2e1357"]
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: row.colours[0] }
        GradientStop { position: 1; color: row.colours[1] }
    }
    border.color: "#ffffff"
    border.width: vm && vm.bonus ? 6 : 2
    opacity: vm && vm.locked ? 0.75 : 1

    Text {
        visible: row.vm && row.vm.isLoginRow
        anchors.centerIn: parent
        width: parent.width - 80
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: qsTr("Sign in to keep your progress and unlock more challenges")
        color: "#ffffff"
        font.pixelSize: 44
        font.bold: true
    }

    Item {
        visible: row.vm && !row.vm.isLoginRow
        anchors.fill: parent
        Rectangle {
            id: frame
            objectName: row.objectName + "Picture"
            readonly property bool readingStart: true
            anchors.left: parent.left; anchors.leftMargin: 20
            y: 20; width: 160; height: 160; radius: 20
            color: "#2a0f5c"
            clip: true
            Loader {
                anchors.fill: parent
                active: !!row.vm
                sourceComponent: PictureView {
                    image: row.vm.picture
                    opacity: row.vm.locked ? 0.35 : 1
                }
            }
            Rectangle { anchors.fill: parent; color: "#808080"; opacity: row.vm && row.vm.locked ? 0.45 : 0 }
        }
        Column {
            anchors.left: parent.left; anchors.leftMargin: 210
            y: 22
            spacing: 6
            Text {
                width: 560
                readonly property bool isName: true // data, shown as it came
                text: row.vm ? row.vm.artistName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#ffffff"
                font.pixelSize: 50
                font.bold: row.vm && row.vm.nameBold
            }
            Text {
                anchors.left: parent.left
                text: row.vm ? (row.vm.rankVisible ? row.vm.rankText : row.vm.genreText) : ""
                textFormat: Text.PlainText
                color: row.vm && row.vm.rankVisible ? "#ffd34d" : "#d9ccff"
                font.pixelSize: 34
            }
            Row {
                anchors.left: parent.left
                spacing: 10
                Repeater {
                    model: 5
                    Rectangle {
                        width: 46; height: 46; radius: 23
                        color: row.vm && index < row.vm.greenLevels ? "#3fbf3f" : "#f2c200"
                        border.color: "#ffffff"; border.width: 3
                        opacity: row.vm && row.vm.locked ? 0.5 : 1
                    }
                }
            }
        }
        Image {
            anchors.right: parent.right; anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            width: 96; height: 96
            source: !row.vm ? "" : row.vm.locked ? "qrc:/assets/Graphics/Challenges/lock.svg"
                  : row.vm.completed ? "qrc:/assets/Graphics/Challenges/completed.svg"
                  : row.vm.bonus ? "qrc:/assets/Graphics/Challenges/bonus.svg" : ""
            sourceSize: Qt.size(96, 96)
        }
    }
    ScrollTap {
        anchors.fill: parent
        enabled: row.vm && !row.vm.locked
        onTapped: row.vm.OnClick_Row()
    }
}

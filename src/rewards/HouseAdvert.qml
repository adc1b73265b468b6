// The test network's full-screen house advert: shown for a few seconds; closing it early earns nothing, tapping
// it opens the house page.
import QtQuick

Rectangle {
    id: root
    property var advert
    anchors.fill: parent
    visible: root.advert !== null && root.advert !== undefined && root.advert.visible
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#ff5fd2" }
        GradientStop { position: 1.0; color: "#2a0f5c" }
    }

    MouseArea {
        objectName: "advert"; Accessible.role: Accessible.Link; Accessible.name: qsTr("Advert")
        anchors.fill: parent; onClicked: root.advert.OnClick_Advert()
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 640
        text: root.advert ? root.advert.title : ""
        textFormat: Text.PlainText
        color: "#ffffff"; font.pixelSize: 150; font.bold: true; font.letterSpacing: 12
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 900
        y: 880
        text: root.advert ? root.advert.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: "#ffffff"; font.pixelSize: 60
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1200
        text: root.advert && root.advert.rewarded ? qsTr("Reward in %1 s").arg(root.advert.secondsLeft) : qsTr("Advert")
        color: "#ffd23f"; font.pixelSize: 64; font.bold: true
    }
    Rectangle {
        x: parent.width - 170; y: 60
        width: 110; height: 110; radius: 55
        color: "#66000000"; border.color: "#ffffff"; border.width: 4
        objectName: "advertClose"; Accessible.role: Accessible.Button; Accessible.name: qsTranslate("SettingsPanel", "CLOSE")
        Text { anchors.centerIn: parent; text: "\u2715"; color: "#ffffff"; font.pixelSize: 60 }
        MouseArea { anchors.fill: parent; onClicked: root.advert.OnClick_Close() }
    }
    Text {
        anchors.left: parent.left; anchors.leftMargin: 40; y: 80
        text: qsTr("AD")
        color: "#ffffff"; font.pixelSize: 48; font.bold: true
    }
}

// The back arrow below the top bar, at the corner a screen is read from: it points and sits the other way round
// in right-to-left languages.
import QtQuick

GameButton {
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property bool readingStart: true // the tour checks it sits on the reading side
    x: mirrored && parent ? parent.width - 40 - width : 40
    y: 225; width: 150; height: 100
    label: mirrored ? "▶" : "◀"
    Accessible.name: qsTranslate("ProfilePanel", "BACK")
    accent: "#4a3a66"
}

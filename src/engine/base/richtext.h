#pragma once
// The game's texts carry their own markup: <color=#RRGGBB> or <color=name>, <b>, <i>, <size=N> (pixels),
// each closed by its </tag>. Qt shows styled text (a small HTML subset, Text.StyledText); this is the one
// place that converts between the two.
#include <QString>

namespace orb {

// Known, well-formed tags become styled-text tags; anything else (unknown or unbalanced tags, stray '<',
// '&') is shown literally; character references (as escapeText writes them) are kept, so that an escaped
// outside string shows as it came. Line breaks become <br>. <size=N> maps to the nearest of the seven HTML sizes.
QString toStyledText(const QString& gameText);

// For strings from a server, the database or the player, before they are joined into marked-up text.
QString escapeText(const QString& outside);

} // namespace orb

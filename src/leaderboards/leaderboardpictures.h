#pragma once
// Which built-in picture a leaderboard entry shows: the country flag from the one name -> code table
// (assets/flags/countries.txt; never a path built from the text), and the player's picture, which is either
// an https address or one of our own avatar pictures. Anything else shows the default avatar.
#include <QString>
#include <QUrl>
#include <optional>

namespace orb::LeaderBoardPictures {

// "qrc:/assets/Graphics/flags/<code>.svg" for a name in the table, the no-flag picture for any other text
// and for the withdrawn names that have no flag.
QString flagFor(const QString& country);
// The table's code for a name ("" for a withdrawn name); nullopt for a name the table does not hold.
std::optional<QString> countryCode(const QString& country);
QString noFlag();

// "Graphics/Avatar/User-Login", the picture of an entry without one.
QString defaultAvatarPath();

struct Photo {
    QString resource;        // the built-in picture shown (the default avatar while a web picture loads)
    std::optional<QUrl> web; // the address to load, for an https picture
};
// An https address (a Facebook one asks for 300 x 300), or "Graphics/Avatar/male/N" / ".../female/N" /
// "Graphics/Avatar/User-Login" for one of our avatars; every other value shows the default avatar.
Photo photoFor(const QString& photourl);

} // namespace orb::LeaderBoardPictures

/*
 * Turns the country and photo texts of an entry into picture addresses. A country name is looked
 * up in a table parsed from a bundled resource, and a photo text is compared with a fixed list of
 * bundled avatars before it is tried as a web address. Both paths fall back to a built-in picture.
 * The table and the avatar list are function-local statics, built on first use and only read
 * afterwards.
 */
#include "leaderboards/leaderboardpictures.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include "engine/base/ids.h"
#include "engine/base/log.h"

namespace orb::LeaderBoardPictures {

namespace {

const QString kFlags = QStringLiteral("qrc:/assets/Graphics/flags/");
const QString kAvatarResources = QStringLiteral("qrc:/assets/");
constexpr int kAvatarsPerGender = 6;

const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> out;
        QFile file(QStringLiteral(":/assets/flags/countries.txt"));
        // A failed open caches the empty table for the rest of the run, so the error is logged
        // once and every country shows the no-flag picture.
        if (!file.open(QIODevice::ReadOnly)) {
            log::error(QStringLiteral("The country flag table is missing from the resources"));
            return out;
        }
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            // Splitting at the last '=' lets a name contain one: "A=B=xy" gives the name "A=B" and
            // the code "xy". A line without '=' (-1) or without a name (0) is dropped, and
            // trimmed() also removes the carriage return of a CRLF file.
            const int eq = line.lastIndexOf(u'=');
            if (eq > 0)
                out.insert(line.left(eq), line.mid(eq + 1).trimmed());
        }
        return out;
    }();
    return codes;
}

} // namespace

std::optional<QString> countryCode(const QString& country)
{
    const auto it = table().constFind(country);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QString noFlag() { return kFlags + QStringLiteral("noflag.svg"); }

QString flagFor(const QString& country)
{
    const std::optional<QString> code = countryCode(country);
    // An empty code has to be caught as well as a missing one, or the address would end in
    // "flags/.svg".
    return code && !code->isEmpty() ? kFlags + *code + QStringLiteral(".svg") : noFlag();
}

QString defaultAvatarPath() { return QStringLiteral("Graphics/Avatar/User-Login"); }

Photo photoFor(const QString& photourl)
{
    static const QStringList avatars = [] {
        QStringList out{defaultAvatarPath()};
        for (const char* gender : {"male", "female"})
            for (int i = 1; i <= kAvatarsPerGender; ++i)
                out << QStringLiteral("Graphics/Avatar/%1/%2").arg(QLatin1String(gender)).arg(i);
        return out;
    }();
    Photo photo{kAvatarResources + defaultAvatarPath() + QStringLiteral(".svg"), std::nullopt};
    // The match is exact and case-sensitive, and the text joins a resource path only after it.
    // "Graphics/Avatar/male/7" is past the six per gender, so it ends up as the default avatar.
    if (avatars.contains(photourl)) {
        photo.resource = kAvatarResources + photourl + QStringLiteral(".svg");
        return photo;
    }
    if (!photourl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return photo;
    // Facebook serves its small default unless a size is asked for.
    const QString address = photourl.contains(QLatin1String("facebook")) ? photourl + QStringLiteral("/?height=300&width=300")
                                                                          : photourl;
    photo.web = checkPictureUrl(address);
    return photo;
}

} // namespace orb::LeaderBoardPictures

/*
 * Decides whether a string from outside may be used as an identifier or picture address, and hands
 * it back unchanged or as a parsed QUrl when it may. checkId() picks a rule by kind through
 * matches(); a refusal returns nullopt and logs a warning whose text comes from kindName() and
 * shown(). pathSegment() does no checking itself, so callers must run checkId() first.
 */
#include "engine/base/ids.h"

#include "engine/base/log.h"

#include <QRegularExpression>

namespace orb {
namespace {

const char* kindName(IdKind kind)
{
    switch (kind) {
    case IdKind::UserId: return "user id";
    case IdKind::ArtistId: return "artist id";
    case IdKind::VideoId: return "video id";
    case IdKind::FileName: return "file name";
    }
    return "id";
}

// What of a refused value may appear in the log: short values whole, long ones only by length.
QString shown(const QString& value)
{
    constexpr int kShownChars = 40;
    // A value of 41 characters is logged as "of 41 characters", which keeps long input from
    // flooding the log.
    if (value.size() <= kShownChars)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return QStringLiteral("of %1 characters").arg(value.size());
}

bool isFileName(const QString& name)
{
    // "." and ".." contain no separator, yet they name the folder itself and its parent, so they
    // need their own test.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool matches(IdKind kind, const QString& id)
{
    // \A and \z tie the pattern to the whole string; "$" would also accept a newline at the end.
    static const QRegularExpression userId(QStringLiteral("\\A[A-Za-z0-9_-]{1,128}\\z"));
    static const QRegularExpression artistId(QStringLiteral("\\A[A-Za-z0-9-]{1,64}\\z"));
    static const QRegularExpression videoId(QStringLiteral("\\A[A-Za-z0-9_-]{1,32}\\z"));
    switch (kind) {
    case IdKind::UserId: return userId.match(id).hasMatch();
    case IdKind::ArtistId: return artistId.match(id).hasMatch();
    case IdKind::VideoId: return videoId.match(id).hasMatch();
    case IdKind::FileName: return isFileName(id);
    }
    return false;
}

} // namespace

std::optional<QString> checkId(IdKind kind, const QString& id)
{
    if (matches(kind, id))
        return id;
    log::warning(QStringLiteral("Refused %1 %2").arg(QLatin1String(kindName(kind)), shown(id)));
    return std::nullopt;
}

std::optional<QUrl> checkPictureUrl(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme test also shuts out forms such as "file:", which QUrl accepts as valid.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    log::warning(QStringLiteral("Refused picture address %1").arg(shown(address)));
    return std::nullopt;
}

QString pathSegment(const QString& checked)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(checked));
}

} // namespace orb

/*
 * Sorts picture addresses into web, built-in avatar or unusable, and turns built-in paths into
 * image sources. pictureKind trims the text, sends whatever contains :// to isWeb and matches the
 * rest against the avatar pattern. avatarImageSource checks that the resource exists and gives an
 * empty string when it does not, which pictureKind takes as a refusal.
 */
#include "accounts/pictureaddress.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "accounts/facebookmanager.h"

namespace orb {

namespace {
const QString kResourceRoot = QStringLiteral(":/assets/");
const QString kAvatarFolder = QStringLiteral("Graphics/Avatar/");

bool isWeb(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The social network's own picture addresses, wherever its configured endpoint lives.
    const QString graph = FacebookManager::graphEndpoint();
    // The prefix test compares text only, so an address with .. could start with the endpoint and
    // still resolve outside it.
    return !graph.isEmpty() && address.startsWith(graph) && !address.contains(QLatin1String(".."));
}
} // namespace

PictureKind pictureKind(const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || a.size() > 2048)
        return PictureKind::None;
    if (a.contains(QLatin1String("://")))
        return isWeb(a) ? PictureKind::Web : PictureKind::None;
    static const QRegularExpression avatar(QStringLiteral("^Graphics/Avatar/(male|female)/[A-Za-z0-9_-]{1,32}$"));
    // Both tests are needed: Graphics/Avatar/male/999 fits the pattern but is refused when no such
    // picture is built in.
    return avatar.match(a).hasMatch() && !avatarImageSource(a).isEmpty() ? PictureKind::Avatar : PictureKind::None;
}

QString avatarImageSource(const QString& path)
{
    // File access takes the :/ form and image sources take qrc:/, so Graphics/Avatar/male/1 is
    // looked up as :/assets/Graphics/Avatar/male/1.svg and returned with qrc in front.
    const QString file = kResourceRoot + path + QStringLiteral(".svg");
    return QFileInfo::exists(file) ? QStringLiteral("qrc") + file : QString();
}

QStringList avatarPaths(const QString& folder)
{
    QStringList names = QDir(kResourceRoot + folder).entryList({QStringLiteral("*.svg")}, QDir::Files);
    // "2" before "10": the tiles follow the pictures' numbers.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Shorter names go first; plain text order would give 1, 10, 2.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QStringList out;
    for (const QString& n : names)
        out.append(folder + u'/' + QFileInfo(n).completeBaseName());
    return out;
}

QString emptyProfileImageSource()
{
    return avatarImageSource(QStringLiteral("Graphics/Avatar/User-Login"));
}

QString facebookLoginImageSource()
{
    return QStringLiteral("qrc:/assets/Graphics/Dialog/facebook.svg");
}

} // namespace orb

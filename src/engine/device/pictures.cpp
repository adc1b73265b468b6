/*
 * Keeps images in a locked map and serves them to QML's image loader. put() stores one and builds
 * its address; when QML requests that address, the provider turns it back into the key, calls
 * get() and scales the result if a size was asked for. A key that is not stored gives a null
 * image.
 */
#include "engine/device/pictures.h"

#include <QMutexLocker>
#include <QQuickImageProvider>
#include <QUrl>

namespace orb {

namespace {
class PictureProvider : public QQuickImageProvider {
public:
    PictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        // An encoded key has no bare '?', so cutting at the first one removes just the version:
        // "a%3Fb?v=7" becomes "a%3Fb", which decodes to "a?b".
        const QString key = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toLatin1());
        QImage picture = Pictures::instance().get(key);
        if (!picture.isNull() && requestedSize.isValid())
            picture = picture.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (size)
            *size = picture.size();
        return picture;
    }
};
} // namespace

Pictures& Pictures::instance()
{
    static Pictures pictures;
    return pictures;
}

QQuickImageProvider* Pictures::makeProvider() { return new PictureProvider; }

QString Pictures::put(const QString& key, const QImage& picture)
{
    QMutexLocker lock(&mutex_);
    pictures_.insert(key, picture);
    // Joined, not formatted: the encoded key holds '%' signs.
    return QStringLiteral("image://") + QLatin1String(kProviderId) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key)) +
           QStringLiteral("?v=") + QString::number(++version_);
}

void Pictures::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    pictures_.remove(key);
}

QImage Pictures::get(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    return pictures_.value(key);
}

} // namespace orb

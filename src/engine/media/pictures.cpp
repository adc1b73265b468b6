/*
 * Fetches pictures over the network with a file cache in front, and paints images or resource
 * pictures into a QML item. cachedPicture tries the file and calls fetchPicture only when that
 * gives no image. renderPicture and PictureView::paint share one tinting helper. The view's
 * setters store a value and emit changed, which is wired to update, so a new value leads to a
 * repaint.
 */
#include "engine/media/pictures.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtQml>

#include "engine/base/files.h"
#include "engine/net/http.h"
#include "engine/device/images.h"
#include "engine/base/log.h"

namespace orb {

namespace {

QString resourceFile(const QString& source)
{
    // Qt's file classes open ":/a.svg" but not "qrc:/a.svg". Three characters are dropped, not
    // four, to keep the colon.
    if (source.startsWith(QLatin1String("qrc:")))
        return source.mid(3);
    return source;
}

QImage multiplied(QImage image, const QColor& tint)
{
    if (!tint.isValid() || image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // This shares the pixels until painting starts; the painter then detaches image, and alpha
    // keeps the untinted original for the mask. In an opaque part, a grey of 200 under a tint
    // channel of 128 becomes about 100.
    const QImage alpha = image;
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(image.rect(), tint);
    // Multiplying fills the transparent parts too: keep only the picture's own shape.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    return image;
}

} // namespace

Task<std::optional<QImage>> fetchPicture(QUrl url)
{
    const HttpResponse r = co_await HttpClient::instance().getImage(url);
    if (!r.isOk() || r.image.isNull()) {
        // The query and user info stay out of the log because they can hold keys or passwords.
        log::warning(QStringLiteral("Picture not loaded from %1: %2")
                         .arg(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo),
                              r.networkError ? r.errorText
                              : r.isOk()     ? QStringLiteral("the reply is no picture")
                                             : QStringLiteral("status %1").arg(r.status)));
        co_return std::nullopt;
    }
    co_return r.image;
}

Task<std::optional<QImage>> cachedPicture(QString cacheFile, QUrl url)
{
    if (cacheFile.isEmpty())
        co_return std::nullopt;
    if (Files::exists(cacheFile)) {
        // A file that cannot be read or decoded is treated like a missing one, so the fetch below
        // replaces it.
        const QImage cached = decodeImage(Files::readAll(cacheFile).value_or(QByteArray()));
        if (!cached.isNull())
            co_return cached;
    }
    if (!url.isValid() || url.isEmpty())
        co_return std::nullopt;
    const std::optional<QImage> fetched = co_await fetchPicture(url);
    if (fetched)
        Files::writeAll(cacheFile, encodePng(*fetched));
    co_return fetched;
}

QImage renderPicture(const QString& resourcePath, QSize size, QColor tint)
{
    QImageReader reader(resourceFile(resourcePath));
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    return multiplied(reader.read(), tint);
}

PictureView::PictureView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &PictureView::changed, this, [this] { update(); });
}

// Emits on every call, without the equality test of the other setters, as comparing two images can
// mean comparing all their pixels.
void PictureView::setImage(const QImage& image)
{
    m_image = image;
    emit changed();
}

void PictureView::setSource(const QString& source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit changed();
}

void PictureView::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    emit changed();
}

void PictureView::setRound(bool round)
{
    if (m_round == round)
        return;
    m_round = round;
    emit changed();
}

void PictureView::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    const QSize pixels = box.size().toSize();
    QImage picture = m_image.isNull() ? QImage() : multiplied(m_image, m_tint);
    if (picture.isNull() && !m_source.isEmpty()) {
        // Resource pictures are rendered at the size shown, so SVGs stay sharp.
        QImageReader probe(resourceFile(m_source));
        // The size is asked for without decoding the picture. A 100x50 picture in a 200x200 box is
        // rendered at 400x200, enough to cover the box with its proportions kept.
        QSize own = probe.size();
        if (own.isValid())
            own.scale(pixels, Qt::KeepAspectRatioByExpanding);
        picture = renderPicture(m_source, own.isValid() ? own : pixels, m_tint);
    }
    if (picture.isNull())
        return;
    // Cropped to fill the box, centred.
    QSizeF shown = picture.size();
    // For that 400x200 picture the target starts at x = 100 - 200 = -100, so 100 units hang over
    // on each side and fall outside the item.
    shown.scale(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2, shown.width(),
                        shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_round) {
        // The ellipse fits the box, so it is a circle only when the item is square.
        QPainterPath clip;
        clip.addEllipse(box);
        painter->setClipPath(clip);
    }
    painter->drawImage(target, picture);
}

void registerPictureTypes() { qmlRegisterType<PictureView>("Orbitune.Pictures", 1, 0, "PictureView"); }

} // namespace orb

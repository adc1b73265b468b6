#include "engine/device/images.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickWindow>

namespace orb {
namespace {

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace

QImage decodeImage(const QByteArray& bytes)
{
    // No format hint: the reader recognises the data by its content.
    return QImage::fromData(bytes);
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    // JPEG has no alpha; flatten onto white rather than let transparent pixels turn black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        return encode(flat, "JPEG", quality);
    }
    return encode(image, "JPEG", quality);
}

QByteArray encodePng(const QImage& image) { return encode(image, "PNG", -1); }

QImage grabWindow(QQuickWindow* window) { return window ? window->grabWindow() : QImage(); }

} // namespace orb

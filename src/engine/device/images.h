#pragma once
// Image coding for the local store, downloads and sharing.
#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QQuickWindow;

namespace orb {

// A picture ready to show: the texture, the part of it shown and the pivot (0..1 in both axes).
struct Sprite {
    QImage texture;
    QRectF rect;
    QPointF pivot;
    bool isNull() const { return texture.isNull(); }
};

// Decodes PNG or JPEG (or any format Qt reads) by content, whatever a file name says; null on failure.
QImage decodeImage(const QByteArray& bytes);
// quality -1 is the encoder's default.
QByteArray encodeJpeg(const QImage& image, int quality = -1);
QByteArray encodePng(const QImage& image);
// The window's current content.
QImage grabWindow(QQuickWindow* window);

} // namespace orb

#pragma once
// Pictures the screens show that are not plain resource images: downloaded pictures with their file cache,
// and PictureView, the QML item that paints a QImage (or a resource picture), cropped to fill, optionally
// round and tinted. Tinting multiplies the colour in, so a picture drawn in light greys keeps its shading.
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <optional>

#include "engine/time/task.h"

namespace orb {

// Downloads a picture: the image only when the reply is a 2xx whose body decodes as an image, otherwise
// nullopt (a network error, an error status, or a body that is no picture) with a warning.
Task<std::optional<QImage>> fetchPicture(QUrl url);

// The picture cached at `cacheFile` when that file decodes; otherwise fetched from `url` and, only on
// success, written to `cacheFile` as PNG. An empty `cacheFile` (a refused name) reads and writes nothing;
// an empty `url` only reads the cache.
Task<std::optional<QImage>> cachedPicture(QString cacheFile, QUrl url);

// A resource picture (SVG or bitmap) rendered at `size` (its own size when empty), multiplied by `tint`
// when that is valid; null when the resource does not load.
QImage renderPicture(const QString& resourcePath, QSize size = {}, QColor tint = {});

class PictureView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY changed)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(bool round READ round WRITE setRound NOTIFY changed)
public:
    explicit PictureView(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // Shown when set; otherwise the resource picture at `source` ("qrc:/..." or ":/...").
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QString source() const { return m_source; }
    void setSource(const QString& source);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    bool round() const { return m_round; }
    void setRound(bool round);

signals:
    void changed();

private:
    QImage m_image;
    QString m_source;
    QColor m_tint;
    bool m_round = false;
};

void registerPictureTypes();

} // namespace orb

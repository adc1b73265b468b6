#include "platform/videoframe.h"

#include <QPainter>
#include <QQmlEngine>

namespace orb {

void VideoSurface::setSource(FrameSource* source)
{
    if (m_source == source)
        return;
    disconnect(m_link);
    m_source = source;
    if (source)
        m_link = connect(source, &FrameSource::frameChanged, this, &VideoSurface::changed);
    emit changed();
}

QImage VideoSurface::image() const { return m_source ? m_source->latestFrame() : QImage(); }

void VideoSurface::release() { setSource(nullptr); }

void VideoSurface::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    emit visibleChanged();
}

VideoFrame::VideoFrame(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
    setOpaquePainting(true);
}

void VideoFrame::setSurface(VideoSurface* surface)
{
    if (m_surface == surface)
        return;
    disconnect(m_link);
    m_surface = surface;
    if (surface)
        m_link = connect(surface, &VideoSurface::changed, this, [this] { update(); });
    emit surfaceChanged();
    update();
}

void VideoFrame::paint(QPainter* painter)
{
    if (!m_surface)
        return;
    const QImage image = m_surface->image();
    if (image.isNull())
        return;
    QSizeF size = image.size();
    size.scale(boundingRect().size(), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

void registerVideoTypes()
{
    qmlRegisterType<VideoFrame>("Orbitune.Video", 1, 0, "VideoFrame");
    qmlRegisterUncreatableType<VideoSurface>("Orbitune.Video", 1, 0, "VideoSurface",
                                             QStringLiteral("video surfaces belong to the slot pool"));
}

} // namespace orb

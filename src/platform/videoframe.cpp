#include "platform/videoframe.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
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

VideoFrame::VideoFrame(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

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

// A black backdrop with the latest picture letterboxed on it, as scene-graph nodes: each new picture becomes a
// texture of the window, which every renderer (the software one of offscreen runs included) can draw.
QSGNode* VideoFrame::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* backdrop = static_cast<QSGRectangleNode*>(old);
    if (!backdrop) {
        backdrop = window()->createRectangleNode();
        backdrop->setColor(Qt::black);
    }
    backdrop->setRect(boundingRect());

    const QImage image = m_surface ? m_surface->image() : QImage();
    auto* picture = backdrop->childCount() ? static_cast<QSGImageNode*>(backdrop->firstChild()) : nullptr;
    if (image.isNull()) {
        delete picture;
        return backdrop;
    }
    if (!picture) {
        picture = window()->createImageNode();
        picture->setOwnsTexture(true);
        picture->setFiltering(QSGTexture::Linear);
        backdrop->appendChildNode(picture);
    }
    // A copy of the picture: the texture must not share memory with a decoder buffer that moves on.
    picture->setTexture(window()->createTextureFromImage(image.copy()));
    QSizeF size = image.size();
    size.scale(boundingRect().size(), Qt::KeepAspectRatio);
    picture->setRect(QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()));
    return backdrop;
}

void registerVideoTypes()
{
    qmlRegisterType<VideoFrame>("Orbitune.Video", 1, 0, "VideoFrame");
    qmlRegisterUncreatableType<VideoSurface>("Orbitune.Video", 1, 0, "VideoSurface",
                                             QStringLiteral("video surfaces belong to the slot pool"));
}

} // namespace orb

#include "engine/media/videoframe.h"

#include <QQuickWindow>
#include <QSGImageNode>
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

// The latest picture, letterboxed, as one image node: each picture becomes a texture of the window, which every
// renderer (the software one of offscreen runs included) can draw. The item keeps the texture it replaces for one
// more frame, because the software renderer still reads the old one while it takes in the new one.
QSGNode* VideoFrame::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* picture = static_cast<QSGImageNode*>(old);
    const QImage image = m_surface ? m_surface->image() : QImage();
    if (image.isNull()) {
        delete picture;
        m_textures.clear();
        return nullptr;
    }
    if (!picture) {
        picture = window()->createImageNode();
        picture->setOwnsTexture(false);
        picture->setFiltering(QSGTexture::Linear);
    }
    // A copy of the picture: the texture must not share memory with a decoder buffer that moves on.
    m_textures.emplace_back(window()->createTextureFromImage(image.copy()));
    picture->setTexture(m_textures.back().get());
    while (m_textures.size() > 2)
        m_textures.erase(m_textures.begin());
    picture->setSourceRect(QRectF(QPointF(0, 0), image.size()));
    QSizeF size = image.size();
    size.scale(boundingRect().size(), Qt::KeepAspectRatio);
    picture->setRect(QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()));
    return picture;
}

void registerVideoTypes()
{
    qmlRegisterType<VideoFrame>("Orbitune.Video", 1, 0, "VideoFrame");
    qmlRegisterUncreatableType<VideoSurface>("Orbitune.Video", 1, 0, "VideoSurface",
                                             QStringLiteral("video surfaces belong to the slot pool"));
}

} // namespace orb

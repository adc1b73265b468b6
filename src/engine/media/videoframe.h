#pragma once
// Showing a clip on screen. A VideoSurface is a display area of the game (the gameplay screen's video area):
// it is pointed at one FrameSource at a time and keeps nothing once released. VideoFrame is the QML item that
// paints a surface's latest picture, letterboxed; it works under the software renderer of offscreen runs,
// where Qt's own VideoOutput stays black.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSGTexture>
#include <memory>
#include <vector>

#include "engine/media/player.h"

namespace orb {

class VideoSurface : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
public:
    using QObject::QObject;

    void setSource(FrameSource* source);
    FrameSource* source() const { return m_source; }
    QImage image() const;
    // Lets go of the source and shows nothing until the next one.
    void release();

    bool isVisible() const { return m_visible; }
    void setVisible(bool on);

signals:
    void changed();
    void visibleChanged();

private:
    QPointer<FrameSource> m_source;
    QMetaObject::Connection m_link;
    bool m_visible = true;
};

class VideoFrame : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(orb::VideoSurface* surface READ surface WRITE setSurface NOTIFY surfaceChanged)
public:
    explicit VideoFrame(QQuickItem* parent = nullptr);

    VideoSurface* surface() const { return m_surface; }
    void setSurface(VideoSurface* surface);
protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

public:

signals:
    void surfaceChanged();

private:
    QPointer<VideoSurface> m_surface;
    QMetaObject::Connection m_link;
    std::vector<std::unique_ptr<QSGTexture>> m_textures; // the shown picture and the one before it
};

// Registers VideoFrame as Orbitune.Video 1.0 for QML.
void registerVideoTypes();

} // namespace orb

// The QML item that shows a clip: it draws its surface's latest picture, letterboxed, and QML can create it.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "engine/media/videoframe.h"

using namespace orb;

namespace {
class StillPicture : public FrameSource {
public:
    explicit StillPicture(QImage image) : m_image(std::move(image)) {}
    QImage latestFrame() const override { return m_image; }
    void replace(QImage image)
    {
        m_image = std::move(image);
        emit frameChanged();
    }

private:
    QImage m_image;
};

QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Draws the item the way the game does: in a window, through the scene graph's software renderer.
QImage render(VideoFrame& frame)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(int(frame.width()), int(frame.height()));
    frame.setParentItem(window.contentItem());
    const QImage out = window.grabWindow();
    frame.setParentItem(nullptr);
    return out;
}
} // namespace

TEST(VideoFrameItem, PaintsTheLatestPictureLetterboxedAndNothingOnceReleased)
{
    StillPicture clip(solid({320, 180}, Qt::red));
    VideoSurface surface;
    surface.setSource(&clip);
    VideoFrame frame;
    frame.setSize({400, 400});
    frame.setSurface(&surface);

    QImage out = render(frame);
    EXPECT_EQ(out.pixelColor(200, 200), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(200, 10), QColor(Qt::white));   // nothing drawn above the 16:9 picture

    clip.replace(solid({320, 180}, Qt::blue));
    EXPECT_EQ(render(frame).pixelColor(200, 200), QColor(Qt::blue));

    surface.release();
    EXPECT_TRUE(surface.image().isNull());
    EXPECT_EQ(render(frame).pixelColor(200, 200), QColor(Qt::white));
}

TEST(VideoFrameItem, IsAvailableToQml)
{
    registerVideoTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Orbitune.Video\nVideoFrame { width: 64; height: 36 }", QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    EXPECT_TRUE(qobject_cast<VideoFrame*>(item.get()));
}

#pragma once
// The game's window on a desktop: resizable down to a minimum size, full screen on F11, and its size, place,
// maximised and full-screen state kept in the preferences (data folder) from one run to the next; a kept
// place that no screen shows any more falls back to the primary screen. The game is out of focus while the
// window is minimised or hidden as well as while another program is active, so the clip and the clock stop;
// that time away is a pause of the app too (the loop's pause notices), which the game measures.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWindow;

namespace orb {

class DesktopWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
public:
    // Sizes in device-independent pixels; `initial` is used when nothing is kept or the kept place is gone.
    DesktopWindow(QWindow* window, QSize minimum, QSize initial, QObject* parent = nullptr);

    // Applies the kept state and shows the window.
    void show();
    bool fullScreen() const;
    void toggleFullScreen();
    // Writes the state now (it is also written shortly after every change).
    void save();

    // Whether the game has the player's attention: the program is active and the window is on screen.
    bool focused() const { return focused_; }

signals:
    void fullScreenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateFocus();
    void leaveFullScreen();
    QRect placeFor(QRect kept) const;

    QWindow* window_;
    QSize minimum_, initial_;
    QRect normal_;            // the last size and place outside full screen and maximised
    bool maximized_ = false;  // maximised outside full screen (leaving full screen returns to it)
    bool shown_ = false;
    QTimer saveTimer_;
    bool focused_ = true;
};

} // namespace orb

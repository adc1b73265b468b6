#pragma once
// Turns the platform's application state into the game loop's focus and pause notices. The game counts as
// away while its window is not the active one or is minimised; each change is announced once: leaving raises
// focus lost, then paused; coming back raises resumed, then focus regained (so the time away is measured
// before the focus handlers read it).
#include <QObject>
#include <QPointer>

class QWindow;

namespace orb {

class AppStateFollower : public QObject {
    Q_OBJECT
public:
    // Follows the application's state and, when given, the window's minimised state.
    explicit AppStateFollower(QWindow* window = nullptr, QObject* parent = nullptr);

    // The platform's view: the application is the active one, and the window is minimised.
    void setApplicationActive(bool active);
    void setMinimised(bool minimised);

    bool away() const { return away_; }

private:
    void follow();

    QPointer<QWindow> window_;
    bool active_ = true;
    bool minimised_ = false;
    bool away_ = false;
};

} // namespace orb

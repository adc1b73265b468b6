#pragma once
// Walks the screen tour on the running game: before each stop every sub-menu is closed, the stop puts its
// screen up, and once it is ready and has settled the window is written to DIR/NAME.png and
// "screen NAME FILE" is printed, and each fault the reading check finds on it as "layout NAME: FAULT". Ends
// with 0, 1 when a stop never became ready, its picture could not be written or its check found a fault, or 3
// when QML reported any warning (the caller counts them; QML warnings win).
#include <QImage>
#include <QObject>
#include <QTextStream>
#include <functional>

#include "core/tour.h"
#include "engine/time/timedcalls.h"

namespace orb {

class UIController;

class TourRunner : public QObject {
    Q_OBJECT
public:
    TourRunner(Tour tour, QString dir, UIController* ui, std::function<QImage()> grab,
               std::function<QStringList()> check, QObject* parent = nullptr);
    void begin();

signals:
    void finished(int exitCode);

private:
    void next();
    void poll();
    void take();

    Tour tour_;
    QString dir_;
    UIController* ui_;
    std::function<QImage()> grab_;
    std::function<QStringList()> check_;
    TimedCalls calls_;
    QTextStream out_;
    int index_ = -1;
    double waitingSince_ = 0;
    bool failed_ = false;
};

// Every feature's stops, in the order the tour shows them.
Tour buildTour();

} // namespace orb

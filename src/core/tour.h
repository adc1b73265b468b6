#pragma once
// The screen tour: the list of every panel and dialog the game can put up, each with a way to put it up filled
// with sample data. `orbitune --tour DIR` walks the list and writes one picture per stop, so a person can look
// at every screen at once. Each feature adds its own stops from a function in its own folder (see
// app/tourstops.cpp for the list of those functions); the runner lives in the program (app/tourrunner.h).
#include <QList>
#include <QString>
#include <functional>

namespace orb {

struct TourStop {
    QString name;                 // the picture's file name without ".png"
    std::function<void()> show;   // puts the screen up; sample data may be asked for here
    std::function<bool()> ready;  // optional: the picture waits until this holds (data from a service)
    double settle = 1.5;          // real seconds between ready and the picture (slides, fades)
};

class Tour {
public:
    void add(TourStop stop) { stops_.append(std::move(stop)); }
    void add(const QString& name, std::function<void()> show, std::function<bool()> ready = {}, double settle = 1.5)
    {
        add(TourStop{name, std::move(show), std::move(ready), settle});
    }
    const QList<TourStop>& stops() const { return stops_; }

private:
    QList<TourStop> stops_;
};

} // namespace orb

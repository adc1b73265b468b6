#include "app/tourrunner.h"

#include <QDir>

#include "engine/base/files.h"
#include "engine/time/gameloop.h"
#include "engine/device/images.h"
#include "engine/base/log.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
// A stop whose sample data has not come within this many real seconds is reported and skipped.
constexpr double kReadyTimeout = 60.0;
constexpr double kPoll = 0.05;
} // namespace

TourRunner::TourRunner(Tour tour, QString dir, UIController* ui, std::function<QImage()> grab,
                       std::function<QStringList()> check, QObject* parent)
    : QObject(parent), tour_(std::move(tour)), dir_(std::move(dir)), ui_(ui), grab_(std::move(grab)),
      check_(std::move(check)), out_(stdout)
{
}

void TourRunner::begin()
{
    Files::makeDirs(dir_);
    next();
}

void TourRunner::next()
{
    // Ends the poll that is still repeating when a stop has timed out, so it cannot run against
    // the next stop or after the last one.
    calls_.cancelAll();
    if (++index_ >= tour_.stops().size()) {
        emit finished(failed_ ? 1 : 0);
        return;
    }
    const TourStop& stop = tour_.stops().at(index_);
    ui_->OnClick_CloseAllActiveSubMenus();
    log::info(QStringLiteral("tour: ") + stop.name);
    if (stop.show)
        stop.show();
    waitingSince_ = GameLoop::instance().realTime();
    calls_.every(kPoll, [this] { poll(); }, Clock::Real);
}

void TourRunner::poll()
{
    const TourStop& stop = tour_.stops().at(index_);
    // A stop without a ready function counts as ready at the first poll.
    if (stop.ready && !stop.ready()) {
        if (GameLoop::instance().realTime() - waitingSince_ > kReadyTimeout) {
            failed_ = true;
            out_ << "tour stop " << stop.name << " was not ready after " << kReadyTimeout << " s\n";
            out_.flush();
            next();
        }
        return;
    }
    calls_.cancelAll();
    calls_.after(stop.settle, [this] { take(); }, Clock::Real);
}

void TourRunner::take()
{
    const TourStop& stop = tour_.stops().at(index_);
    const QString file = QDir(dir_).filePath(stop.name + QStringLiteral(".png"));
    if (Files::writeAll(file, encodePng(grab_()))) {
        out_ << "screen " << stop.name << ' ' << file << '\n';
    } else {
        failed_ = true;
        out_ << "tour stop " << stop.name << ": could not write " << file << '\n';
    }
    for (const QString& fault : check_()) {
        failed_ = true;
        out_ << "layout " << stop.name << ": " << fault << '\n';
    }
    out_.flush();
    next();
}

} // namespace orb

#include "rewards/houseadnetwork.h"
#include "core/scenetext.h"

#include <QUrl>
#include <cmath>

#include "engine/device/device.h"
#include "engine/time/gameloop.h"
#include "engine/base/log.h"

namespace orb {

// One house advert: loads after the scripted delay (or fails), shows through the network's one screen.
class HouseAd : public Advert {
public:
    HouseAd(Kind kind, const QString& unitId, HouseAdNetwork* network, QObject* parent)
        : Advert(kind, parent), unitId_(unitId), network_(network)
    {
    }

    void load(const QStringList& testDevices) override
    {
        if (loading_ || loaded_)
            return;
        network_->requests_.append({kind(), unitId_, testDevices});
        loading_ = true;
        calls_.after(
            network_->settings_.LoadDelaySeconds,
            [this] {
                // Cleared before either signal, so a handler can start the next load at once.
                // FailLoads is read when the delay ends, not when the load is asked for: at 2, the
                // next two loads to end fail and the third succeeds.
                loading_ = false;
                HouseAdNetworkSettings& script = network_->settings_;
                if (script.FailLoads > 0) {
                    --script.FailLoads;
                    emit failedToLoad(script.FailMessage);
                    return;
                }
                loaded_ = true;
                emit loaded();
            },
            Clock::Real);
    }
    bool isLoading() const override { return loading_; }
    bool isLoaded() const override { return loaded_; }
    void show() override
    {
        if (!loaded_)
            return;
        loaded_ = false; // an advert shows once
        network_->present(this);
    }

private:
    QString unitId_;
    QPointer<HouseAdNetwork> network_;
    TimedCalls calls_;
    bool loading_ = false;
    bool loaded_ = false;
};

HouseAdNetwork::HouseAdNetwork(const HouseAdNetworkSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), screen_(new HouseAdvert(this))
{
    connect(screen_, &HouseAdvert::closeTapped, this, [this] {
        if (showing_)
            finish(false);
    });
    connect(screen_, &HouseAdvert::advertTapped, this, [this] {
        if (!showing_)
            return;
        QPointer<HouseAd> ad = showing_;
        if (!settings_.ClickUrl.isEmpty())
            Device::instance().openUrl(QUrl(settings_.ClickUrl));
        emit ad->leavingApplication();
    });
}

HouseAdNetwork::~HouseAdNetwork() { holdGame(false); }

void HouseAdNetwork::initialize(const QString& applicationId, bool pauseAppWhileShown)
{
    // The house network needs no identity.
    Q_UNUSED(applicationId);
    pauseAppWhileShown_ = pauseAppWhileShown;
}

// The game stands still under the advert (game time frozen, the back key kept from it); the advert itself
// counts in real time.
void HouseAdNetwork::holdGame(bool hold)
{
    if (!pauseAppWhileShown_ || hold == holding_)
        return;
    holding_ = hold;
    GameLoop& loop = GameLoop::instance();
    if (hold) {
        scaleBeforeHold_ = loop.timeScale();
        loop.setTimeScale(0);
    } else {
        loop.setTimeScale(scaleBeforeHold_);
    }
    Device::instance().setBackKeyCovered(hold);
}

Advert* HouseAdNetwork::create(Advert::Kind kind, const QString& unitId, QObject* parent)
{
    return new HouseAd(kind, unitId, this, parent);
}

void HouseAdNetwork::present(HouseAd* ad)
{
    if (showing_)
        finish(false);
    showing_ = ad;
    showingLeft_ = settings_.ShowSeconds;
    screen_->visible_ = true;
    screen_->rewarded_ = ad->kind() == Advert::Kind::Rewarded;
    screen_->title_ = settings_.Title;
    screen_->text_ = sceneText(settings_.Text);
    screen_->secondsLeft_ = int(std::ceil(showingLeft_));
    emit screen_->changed();
    holdGame(true);
    emit ad->opening();
    ticker_ = calls_.every(0.25, [this] { tick(); }, Clock::Real);
}

void HouseAdNetwork::tick()
{
    showingLeft_ -= 0.25;
    // Rounding up shows 5 at 4.75 and 4 at 4.0; the small tolerance keeps a rounding error from
    // showing a second too many.
    const int left = std::max(0, int(std::ceil(showingLeft_ - 1e-9)));
    if (left != screen_->secondsLeft_) {
        screen_->secondsLeft_ = left;
        emit screen_->changed();
    }
    if (showingLeft_ <= 1e-9)
        finish(true);
}

void HouseAdNetwork::finish(bool watched)
{
    calls_.cancel(ticker_);
    QPointer<HouseAd> ad = showing_;
    showing_ = nullptr;
    screen_->visible_ = false;
    emit screen_->changed();
    holdGame(false);
    if (!ad)
        return;
    if (watched && ad->kind() == Advert::Kind::Rewarded)
        emit ad->earnedReward(settings_.RewardType, settings_.RewardAmount);
    emit ad->closed();
}

} // namespace orb

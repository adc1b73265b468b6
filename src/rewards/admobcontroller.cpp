#include "rewards/admobcontroller.h"

#include "core/eventmanager.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace orb {

namespace {
// The event each reward raises.
QString eventFor(EnumAdRewards type)
{
    switch (type) {
    case EnumAdRewards::RewardAdFortuneWheel:
        return QStringLiteral("ExecuteFortuneWheel");
    case EnumAdRewards::RewardAdDoublePowerUps:
        return QStringLiteral("EventGiveDoublePowerUps");
    case EnumAdRewards::RewardAdDoubleScore:
        return QStringLiteral("EventGiveDoubleScore");
    }
    return {};
}
} // namespace

AdMobController::AdMobController(QObject* parent)
    : Component(parent), house_(new HouseAdNetwork(HouseAdNetworkSettings{}, this))
{
    setObjectName(QStringLiteral("AdMobController"));
    network_ = house_;
}

AdMobController::~AdMobController() { SingleInstance<AdMobController>::release(this); }

void AdMobController::configure(const AdMobControllerSettings& settings, const HouseAdNetworkSettings& house)
{
    // This is the controller's own copy; in test mode InitAdMob overwrites the rewarded unit ids
    // in it.
    settings_ = settings;
    house_->script() = house;
}

void AdMobController::awake()
{
    if (!SingleInstance<AdMobController>::claim(this))
        destroyNode();
}

HouseAdvert* AdMobController::houseAdvert() const { return network_ == house_ ? house_->screen() : nullptr; }

void AdMobController::InitAdMob()
{
    if (!settings_.EnableAdMob)
        return;
    // The real id needs both test mode off and an id present; with test mode off and an empty id,
    // the test id is used and a warning is logged.
    const bool realApp = !settings_.EnableTestAdCode && !settings_.ApplicationId.isEmpty();
    if (!settings_.EnableTestAdCode && settings_.ApplicationId.isEmpty())
        log::warning(QStringLiteral("No advert application id was supplied with the build; using the test one"));
    network_->initialize(realApp ? settings_.ApplicationId : settings_.TestApplicationId, true);
    // Test mode gives every reward the same unit, so the lookup in rewardedUnit needs no special
    // case for it.
    if (settings_.EnableTestAdCode)
        for (AdRewardTypes& entry : settings_.AdRewardsCodes)
            entry.AdUnitIdAndroid = settings_.TestRewardADCode;
    PrepearRewardAds();
    RequestInterstitial();
}

QString AdMobController::rewardedUnit(const AdRewardTypes& entry) const
{
    if (!entry.AdUnitIdAndroid.isEmpty())
        return entry.AdUnitIdAndroid;
    log::warning(QStringLiteral("No rewarded advert unit was supplied with the build for ") +
                 enumName(entry.RewardItemName) + QStringLiteral("; using the test unit"));
    return settings_.TestRewardADCode;
}

void AdMobController::PrepearRewardAds()
{
    // The counter is shared by all rewards and a successful load does not reset it. With a limit
    // of 4, the fifth failure stops all refilling, including the one after a closing, until
    // ExecuteRewardAd resets it.
    if (failtRewardAdCounter > settings_.MaxFailsToContinue) {
        log::error(QStringLiteral("Failed to load Ad reward after counter reached above ") +
                   QString::number(failtRewardAdCounter));
        return;
    }
    for (const AdRewardTypes& entry : std::as_const(settings_.AdRewardsCodes)) {
        // A reward with no entry and one whose advert has been destroyed both read as null here,
        // and both get a new advert.
        Advert* current = rewarded_.value(entry.RewardItemName);
        // A loaded advert waits to be shown, one still loading is left to finish, one on screen to close.
        if (current && (current->isLoaded() || current->isLoading() || current == showing_))
            continue;
        CreateAndLoadRewardedAd(entry);
    }
}

void AdMobController::CreateAndLoadRewardedAd(const AdRewardTypes& entry)
{
    const EnumAdRewards type = entry.RewardItemName;
    // Deletion is deferred because this can run inside the old advert's own failedToLoad or closed
    // signal.
    if (Advert* old = rewarded_.value(type))
        old->deleteLater();
    Advert* ad = network_->create(Advert::Kind::Rewarded, rewardedUnit(entry), this);
    rewarded_.insert(type, ad);
    connect(ad, &Advert::loaded, this, [type] { log::info(QStringLiteral("Reward ad loaded: ") + enumName(type)); });
    connect(ad, &Advert::failedToLoad, this, [this](const QString& message) {
        // Counted before the retry, so that the limit check already includes this failure.
        failtRewardAdCounter += 1;
        PrepearRewardAds();
        log::warning(QStringLiteral("Reward ad failed to load: ") + message);
    });
    connect(ad, &Advert::earnedReward, this, [this, ad, type](const QString& reported, double amount) {
        HandleUserEarnedReward(ad, type, reported, amount);
    });
    connect(ad, &Advert::closed, this, [this, ad, type] {
        // A granted reward has already cleared showing_, so finding this advert still there means
        // that it closed without paying out.
        const bool earned = showing_ != ad;
        if (!earned)
            showing_ = nullptr; // closed early: no reward
        // showing_ has to be cleared by now, or this advert would pass for one still on screen and
        // not be replaced.
        PrepearRewardAds();
        if (!earned)
            emit rewardNotEarned(type);
    });
    ad->load({});
}

void AdMobController::ExecuteRewardAd(EnumAdRewards type)
{
    Advert* ad = rewarded_.value(type);
    if (ad && ad->isLoaded()) {
        // Set before show(), so that a reward reported during that call is already matched to this
        // advert.
        showing_ = ad;
        ad->show();
        return;
    }
    log::error(QStringLiteral("Can't load ads for ") + enumName(type));
    // A request from the player lifts the retry limit, but the advert loaded now serves a later
    // request; this one still ends in rewardNotEarned.
    failtRewardAdCounter = 0;
    PrepearRewardAds();
    emit rewardNotEarned(type);
}

void AdMobController::HandleUserEarnedReward(Advert* advert, EnumAdRewards type, const QString& reportedType,
                                             double amount)
{
    log::info(QStringLiteral("User rewarded with: ") + QString::number(amount) + QLatin1Char(' ') + reportedType);
    // A second report from the same showing also ends here, because the first one cleared
    // showing_.
    if (advert != showing_) {
        log::warning(QStringLiteral("A reward came from an advert the game did not show; nothing is granted"));
        return;
    }
    showing_ = nullptr; // one reward per showing
    EventManager::TriggerEvent(eventFor(type));
}

void AdMobController::RequestInterstitial()
{
    // Unlike the rewarded limit, this one resets itself: with a limit of 4, the fifth failure in a
    // series ends the retries, and the next call from ExecuteInterstitial begins a new series.
    if (failtInterstitalCounter > settings_.MaxFailsToContinue) {
        failtInterstitalCounter = 0;
        return;
    }
    if (interstitial_ && (interstitial_->isLoading() || interstitial_->isLoaded()))
        return; // never replace one on its way or ready
    destroyInterstitial();
    const bool test = settings_.EnableTestAdCode || settings_.AndroidRealInterstitialCode.isEmpty();
    if (!settings_.EnableTestAdCode && test)
        log::warning(QStringLiteral("No interstitial unit was supplied with the build; using the test unit"));
    Advert* ad = network_->create(Advert::Kind::Interstitial,
                                  test ? settings_.TestInterstitialCode : settings_.AndroidRealInterstitialCode, this);
    interstitial_ = ad;
    connect(ad, &Advert::loaded, this, [] { log::info(QStringLiteral("Interstitial ad loaded")); });
    connect(ad, &Advert::opening, this, [] { log::info(QStringLiteral("Interstitial ad opening")); });
    connect(ad, &Advert::failedToLoad, this, [this](const QString& message) {
        log::warning(QStringLiteral("Interstitial ad failed to load: ") + message);
        // The failed advert is dropped first, so that RequestInterstitial finds the place empty.
        destroyInterstitial();
        failtInterstitalCounter += 1;
        RequestInterstitial();
    });
    connect(ad, &Advert::closed, this, [this] {
        destroyInterstitial();
        RequestInterstitial();
    });
    // No replacement is requested here; the next ExecuteInterstitial finds none and asks for one.
    connect(ad, &Advert::leavingApplication, this, [this] { destroyInterstitial(); });
    log::info(QStringLiteral("Requesting [") + (test ? QStringLiteral("Test") : QStringLiteral("Real")) +
              QStringLiteral("] new Interstitial Ad"));
    QStringList testDevices;
    if (settings_.EnableTestDeviceID && !settings_.DevicIdToIgnore.isEmpty())
        testDevices << settings_.DevicIdToIgnore;
    ad->load(testDevices);
}

void AdMobController::destroyInterstitial()
{
    if (!interstitial_)
        return;
    // Disconnected first, since the object lives on until the event loop deletes it, and a late
    // closed signal would otherwise destroy its successor.
    interstitial_->disconnect(this);
    interstitial_->deleteLater();
    interstitial_ = nullptr;
}

bool AdMobController::interstitialWanted(int answerAmount, int level, GameTypeEnum gameTypeEnum) const
{
    // With the default settings, a Survival game at level 2 qualifies with no answers at all,
    // while level 1 needs 5; other game types need 3 at whatever level.
    if (gameTypeEnum == GameTypeEnum::Survival)
        return level > 1 || answerAmount >= settings_.AmountOfAnswersSurvivalToShowInterstitials;
    return answerAmount >= settings_.AmountOfAnswersArtistToShowInterstitials;
}

void AdMobController::ExecuteInterstitial(int answerAmount, int level, GameTypeEnum gameTypeEnum)
{
    if (!settings_.EnableAdMob)
        return;
    if (interstitial_ && interstitial_->isLoaded()) {
        if (!interstitialWanted(answerAmount, level, gameTypeEnum))
            return;
        if (playerBusy && playerBusy()) {
            log::info(QStringLiteral("The player is using a panel: no interstitial over it"));
            return;
        }
        interstitial_->show();
        return;
    }
    log::info(QStringLiteral("answerAmount:%1 Level:%2 ").arg(answerAmount).arg(level));
    // None ready: ask for one unless one is already on its way.
    RequestInterstitial();
    log::warning(QStringLiteral("WARNINING! Interstital ad not loaded"));
}

// Rewarded advertisements are left alone here; they were created with this controller as their
// parent.
void AdMobController::CleanUpAdMob() { destroyInterstitial(); }

} // namespace orb

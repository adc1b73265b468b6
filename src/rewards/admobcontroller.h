#pragma once
// The one component that talks to the advertising network. It keeps one rewarded advert loaded for each of the
// three rewards (an extra wheel spin, doubling the wheel's power-ups, doubling a game score) and one
// interstitial, shows them on request, and reports an earned reward on the event bus. A reward counts only for
// the advert the game asked to show, and it is the one the game showed, not the type text the network reports,
// that decides which event is raised. It also decides whether an interstitial is worth showing after a game.
//
// Unit and application ids are settings supplied with the build, outside the repository; where one is missing
// the network's published test ids are used. They are never logged.
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <QString>
#include <memory>

#include "engine/scene/component.h"
#include "engine/base/json.h"
#include "core/gamemodel.h"
#include "rewards/adnetwork.h"
#include "rewards/houseadnetwork.h"

namespace orb {

namespace adenums {
Q_NAMESPACE
enum class EnumAdRewards { RewardAdFortuneWheel = 0, RewardAdDoublePowerUps = 1, RewardAdDoubleScore = 2 };
Q_ENUM_NS(EnumAdRewards)
} // namespace adenums
using adenums::EnumAdRewards;

struct AdRewardTypes {
    Q_GADGET
    Q_PROPERTY(orb::adenums::EnumAdRewards RewardItemName MEMBER RewardItemName)
    Q_PROPERTY(QString AdUnitIdAndroid MEMBER AdUnitIdAndroid)
public:
    bool operator==(const AdRewardTypes&) const = default;
    EnumAdRewards RewardItemName = EnumAdRewards::RewardAdFortuneWheel;
    QString AdUnitIdAndroid;
};

struct AdMobControllerSettings {
    Q_GADGET
    Q_PROPERTY(bool EnableAdMob MEMBER EnableAdMob)
    Q_PROPERTY(bool EnableTestAdCode MEMBER EnableTestAdCode)
    Q_PROPERTY(bool EnableTestDeviceID MEMBER EnableTestDeviceID)
    Q_PROPERTY(QString TestApplicationId MEMBER TestApplicationId)
    Q_PROPERTY(QString TestInterstitialCode MEMBER TestInterstitialCode)
    Q_PROPERTY(QString TestRewardADCode MEMBER TestRewardADCode)
    Q_PROPERTY(QString ApplicationId MEMBER ApplicationId)
    Q_PROPERTY(QString AndroidRealInterstitialCode MEMBER AndroidRealInterstitialCode)
    Q_PROPERTY(QList<orb::AdRewardTypes> AdRewardsCodes MEMBER AdRewardsCodes)
    Q_PROPERTY(int MaxFailsToContinue MEMBER MaxFailsToContinue)
    Q_PROPERTY(int AmountOfAnswersSurvivalToShowInterstitials MEMBER AmountOfAnswersSurvivalToShowInterstitials)
    Q_PROPERTY(int AmountOfAnswersArtistToShowInterstitials MEMBER AmountOfAnswersArtistToShowInterstitials)
    Q_PROPERTY(QString DevicIdToIgnore MEMBER DevicIdToIgnore)
public:
    bool EnableAdMob = true;
    bool EnableTestAdCode = true;
    bool EnableTestDeviceID = false;
    QString TestApplicationId;
    QString TestInterstitialCode;
    QString TestRewardADCode;
    QString ApplicationId;
    QString AndroidRealInterstitialCode;
    QList<AdRewardTypes> AdRewardsCodes;
    int MaxFailsToContinue = 4;
    int AmountOfAnswersSurvivalToShowInterstitials = 5;
    int AmountOfAnswersArtistToShowInterstitials = 3;
    QString DevicIdToIgnore; // the analytics device to leave out, registered as a test device
};

class AdMobController : public Component {
    Q_OBJECT
    Q_PROPERTY(orb::HouseAdvert* houseAdvert READ houseAdvert CONSTANT)
public:
    explicit AdMobController(QObject* parent = nullptr);
    ~AdMobController() override;
    static AdMobController* Instance() { return SingleInstance<AdMobController>::Instance(); }

    void configure(const AdMobControllerSettings& settings, const HouseAdNetworkSettings& house);
    // The network behind the adverts; the house network unless a test gives another. Before start.
    void setNetwork(AdNetwork* network) { network_ = network; }

    void awake() override;
    void start() override { InitAdMob(); }
    void onQuit() override { CleanUpAdMob(); }

    bool EnableAdMob() const { return settings_.EnableAdMob; }
    void InitAdMob();
    // The caller has subscribed its listener for the matching event.
    void ExecuteRewardAd(EnumAdRewards type);
    void ExecuteInterstitial(int answerAmount, int level, GameTypeEnum gameTypeEnum);
    void CleanUpAdMob();

    // The house network's screen (null when another network serves).
    HouseAdvert* houseAdvert() const;
    HouseAdNetwork* houseNetwork() const { return house_; }

    // State for tests and diagnostics.
    Advert* rewardedAdvert(EnumAdRewards type) const { return rewarded_.value(type); }
    Advert* interstitial() const { return interstitial_; }
    int failtRewardAdCounter = 0;
    int failtInterstitalCounter = 0;

    // Whether the player is using a panel or form opened over the results (a sign-in form, say): an
    // interstitial then is skipped, never opened over it, where the tap meant for the form would hit it. Set by
    // the composition root.
    std::function<bool()> playerBusy;

    // The interstitial rule alone: whether a game of this kind with these values earns one.
    bool interstitialWanted(int answerAmount, int level, GameTypeEnum gameTypeEnum) const;

signals:
    // A rewarded advert the game asked for ended without its reward: closed early, or not ready to show.
    void rewardNotEarned(orb::adenums::EnumAdRewards type);

private:
    void PrepearRewardAds();
    void CreateAndLoadRewardedAd(const AdRewardTypes& entry);
    void RequestInterstitial();
    void HandleUserEarnedReward(Advert* advert, EnumAdRewards type, const QString& reportedType, double amount);
    void destroyInterstitial();
    QString rewardedUnit(const AdRewardTypes& entry) const;

    AdMobControllerSettings settings_;
    AdNetwork* network_ = nullptr;
    HouseAdNetwork* house_ = nullptr;
    QHash<EnumAdRewards, QPointer<Advert>> rewarded_;
    QPointer<Advert> interstitial_;
    // The rewarded advert the game asked to show and that has not closed yet.
    QPointer<Advert> showing_;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::AdRewardTypes)
ORB_JSON_RECORD(orb::AdRewardTypes)

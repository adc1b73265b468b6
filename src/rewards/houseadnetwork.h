#pragma once
// The local test network: instead of a network's adverts it shows the game's own full-screen house advert for
// a few seconds. It loads after a delay and can be scripted to fail loads, so every path of the advert
// controller can be played on the desktop and in tests. While an advert is up, the player may close it early
// (no reward) or tap it to open the house page in the browser (the app is left). A rewarded advert earns its
// reward when its time is over and then closes by itself; an interstitial closes by itself.
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/time/timedcalls.h"
#include "rewards/adnetwork.h"

namespace orb {

class HouseAd;

struct HouseAdNetworkSettings {
    Q_GADGET
    Q_PROPERTY(double LoadDelaySeconds MEMBER LoadDelaySeconds)
    Q_PROPERTY(double ShowSeconds MEMBER ShowSeconds)
    Q_PROPERTY(int FailLoads MEMBER FailLoads)
    Q_PROPERTY(QString FailMessage MEMBER FailMessage)
    Q_PROPERTY(QString RewardType MEMBER RewardType)
    Q_PROPERTY(double RewardAmount MEMBER RewardAmount)
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QString ClickUrl MEMBER ClickUrl)
public:
    double LoadDelaySeconds = 1.0;
    double ShowSeconds = 5.0;
    int FailLoads = 0; // the next this many loads fail
    QString FailMessage = QStringLiteral("No fill");
    // What the network reports with every reward, whichever unit it is (as published test units do).
    QString RewardType = QStringLiteral("Reward");
    double RewardAmount = 1;
    QString Title = QStringLiteral("ORBITUNE");
    QString Text = QStringLiteral("Name that tune, spin the wheel, climb the charts.");
    QString ClickUrl;
};

// The full-screen advert as the QML root draws it.
class HouseAdvert : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible MEMBER visible_ NOTIFY changed)
    Q_PROPERTY(bool rewarded MEMBER rewarded_ NOTIFY changed)
    Q_PROPERTY(int secondsLeft MEMBER secondsLeft_ NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY changed)
    Q_PROPERTY(QString text MEMBER text_ NOTIFY changed)
public:
    using QObject::QObject;
    // Close early: a rewarded advert then earns nothing.
    Q_INVOKABLE void OnClick_Close() { emit closeTapped(); }
    // Tap the advert: open the house page.
    Q_INVOKABLE void OnClick_Advert() { emit advertTapped(); }

    bool visible() const { return visible_; }
    int secondsLeft() const { return secondsLeft_; }

signals:
    void changed();
    void closeTapped();
    void advertTapped();

private:
    friend class HouseAdNetwork;
    bool visible_ = false;
    bool rewarded_ = false;
    int secondsLeft_ = 0;
    QString title_, text_;
};

class HouseAdNetwork : public QObject, public AdNetwork {
    Q_OBJECT
public:
    explicit HouseAdNetwork(const HouseAdNetworkSettings& settings, QObject* parent = nullptr);
    ~HouseAdNetwork() override;

    void initialize(const QString& applicationId, bool pauseAppWhileShown) override;
    Advert* create(Advert::Kind kind, const QString& unitId, QObject* parent) override;

    HouseAdvert* screen() const { return screen_; }
    // Script for tests and demos.
    HouseAdNetworkSettings& script() { return settings_; }
    // What each load asked for, in order (tests check the test units and devices).
    struct Request {
        Advert::Kind kind;
        QString unitId;
        QStringList testDevices;
    };
    const QList<Request>& requests() const { return requests_; }

private:
    friend class HouseAd;
    void present(HouseAd* ad);
    void finish(bool earned);
    void tick();
    void holdGame(bool hold);

    HouseAdNetworkSettings settings_;
    HouseAdvert* screen_;
    QPointer<HouseAd> showing_;
    double showingLeft_ = 0;
    TimedCalls calls_;
    TimedCalls::Id ticker_ = 0;
    QList<Request> requests_;
    bool pauseAppWhileShown_ = false;
    bool holding_ = false;
    double scaleBeforeHold_ = 1;
};

} // namespace orb

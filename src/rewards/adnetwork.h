#pragma once
// What the game needs of an advertising network: full-screen adverts (rewarded videos and interstitials)
// that load, tell whether they are loaded, show once and report back. The advert controller is the only
// user; the network behind it is chosen when the scene is built (the local house network on the desktop).
#include <QObject>
#include <QString>
#include <QStringList>

namespace orb {

class Advert : public QObject {
    Q_OBJECT
public:
    enum class Kind { Rewarded, Interstitial };
    Advert(Kind kind, QObject* parent) : QObject(parent), kind_(kind) {}
    Kind kind() const { return kind_; }

    // testDevices: identifiers of devices that get test adverts (interstitial requests only).
    virtual void load(const QStringList& testDevices) = 0;
    virtual bool isLoading() const = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;

signals:
    void loaded();
    void failedToLoad(const QString& message);
    void opening();
    // The viewer earned the reward: the type text and amount the network reports for the unit.
    void earnedReward(const QString& type, double amount);
    void closed();
    void leavingApplication();

private:
    Kind kind_;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    // pauseAppWhileShown: the game stands still while a full-screen advert is up.
    virtual void initialize(const QString& applicationId, bool pauseAppWhileShown) = 0;
    // The advert belongs to `parent`; unit ids are secrets of the build and never logged.
    virtual Advert* create(Advert::Kind kind, const QString& unitId, QObject* parent) = 0;
};

} // namespace orb

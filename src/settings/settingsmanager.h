#pragma once
// The settings panel's view model and the feedback form: volumes, the notification switch, the language, the
// version, the account row with sign-out, the rate-us row, and sending feedback through the web service or
// the mail app. Notifications and sign-out belong to other features; they are reached through the hooks below.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/scene/component.h"
#include "settings/appinfo.h"

namespace orb {

class UIController;
class APIEmailController;

struct SettingsManagerSettings {
    Q_GADGET
    Q_PROPERTY(int ShowRankUsAfterUserLevel MEMBER ShowRankUsAfterUserLevel)
public:
    int ShowRankUsAfterUserLevel = 3;
};

// What the panel asks of the notification and account features.
struct SettingsHooks {
    // Minutes until the next free spin and the next daily bonus; negative when already due.
    std::function<double()> minutesToFreeSpin;
    std::function<double()> minutesToDailyBonus;
    std::function<void(const QString& channel, const QString& title, const QString& text, double minutes)> schedule;
    std::function<void(const QString& channel)> cancel;
    std::function<void()> signOut;
};

class SettingsManager : public Component {
    Q_OBJECT
    Q_PROPERTY(double effectsVolume READ effectsVolume WRITE SetEffectVolumeSlider NOTIFY changed)
    Q_PROPERTY(double musicVolume READ musicVolume WRITE SetGameMusicVolumeSlider NOTIFY changed)
    Q_PROPERTY(bool notificationsOn MEMBER notificationsOn_ NOTIFY changed)
    Q_PROPERTY(QString versionText MEMBER versionText_ NOTIFY changed)
    Q_PROPERTY(bool signOutVisible MEMBER signOutVisible_ NOTIFY changed)
    Q_PROPERTY(QString accountName MEMBER accountName_ NOTIFY changed)
    Q_PROPERTY(QString sessionPlace MEMBER sessionPlace_ NOTIFY changed)
    Q_PROPERTY(bool rankUsVisible MEMBER rankUsVisible_ NOTIFY changed)
    Q_PROPERTY(bool sendEnabled MEMBER sendEnabled_ NOTIFY changed)
    Q_PROPERTY(QString inputEmail MEMBER inputEmail NOTIFY inputChanged)
    Q_PROPERTY(QString inputMessage MEMBER inputMessage NOTIFY inputChanged)
    Q_PROPERTY(QStringList languages READ languages CONSTANT)
public:
    ~SettingsManager() override;
    static SettingsManager* Instance();
    void configure(const SettingsManagerSettings& settings) { settings_ = settings; }
    void awake() override;
    void start() override;

    // Refreshes every row; called each time the panel opens.
    void InitSettings();
    Q_INVOKABLE void OnClick_OpenSettings();
    Q_INVOKABLE void OnClick_OpenContact();
    Q_INVOKABLE void OnClick_Language(const QString& name);
    Q_INVOKABLE void OnClick_SignOut();
    Q_INVOKABLE void OnClick_RateUs();
    void SetEffectVolumeSlider(double value);
    void SetGameMusicVolumeSlider(double value);
    Q_INVOKABLE void PushMessageToggleChanged(bool on);
    Q_INVOKABLE void OnClick_SendEmail();
    Q_INVOKABLE void OnClick_OpenEmailClient();
    QString GenerateSubject(const QString& inputEmail) const;
    // The support mail link: every part percent-encoded on its own.
    QString mailLink() const;

    double effectsVolume() const;
    double musicVolume() const;
    bool sendEnabled() const { return sendEnabled_; }
    bool notificationsOn() const { return notificationsOn_; }
    bool signOutVisible() const { return signOutVisible_; }
    bool rankUsVisible() const { return rankUsVisible_; }
    QString versionText() const { return versionText_; }
    static QStringList languages();

    QString inputEmail;
    QString inputMessage;
    SettingsHooks hooks;
    AppInfo app;
    UIController* uiController = nullptr;
    APIEmailController* emailController = nullptr;

signals:
    void changed();
    void inputChanged();

private:
    SettingsManagerSettings settings_;
    bool notificationsOn_ = true;
    QString versionText_;
    bool signOutVisible_ = false;
    QString accountName_;
    QString sessionPlace_; // where a signed-in player's session is kept on this device
    bool rankUsVisible_ = false;
    bool sendEnabled_ = true;
};

} // namespace orb

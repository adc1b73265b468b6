#include "settings/settingsmanager.h"

#include <QPointer>
#include <QUrl>

#include "accounts/analyticsmodel.h"
#include "accounts/authmodel.h"
#include "core/datacontroller.h"
#include "core/soundcontroller.h"
#include "engine/base/log.h"
#include "engine/device/device.h"
#include "engine/scene/scene.h"
#include "services/apiemailcontroller.h"
#include "settings/languagemanager.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
const QString kContactPanel = QStringLiteral("ContactPanel");
const QString kSettingsPanel = QStringLiteral("SettingsPanel");
// Scheduling and cancelling share these channel names, so a cancel reaches the notification that
// was scheduled under the same name.
const QString kFreeSpinChannel = QStringLiteral("FreeFortuneWheelReady");
const QString kDailyBonusChannel = QStringLiteral("DailyChallengeBonusReady");
} // namespace

SettingsManager::~SettingsManager() { SingleInstance<SettingsManager>::release(this); }

SettingsManager* SettingsManager::Instance() { return SingleInstance<SettingsManager>::Instance(); }

void SettingsManager::awake()
{
    SingleInstance<SettingsManager>::claim(this);
    app = AppInfo::fromSettings();
}

void SettingsManager::start()
{
    // Controllers assigned beforehand are kept; the scene is searched only for those still null.
    if (!uiController)
        uiController = SceneManager::instance().findObjectOfType<UIController>();
    if (!emailController)
        emailController = SceneManager::instance().findObjectOfType<APIEmailController>();
}

QStringList SettingsManager::languages() { return LanguageManager::languageNames(); }

// With no data controller the slider shows full volume.
double SettingsManager::effectsVolume() const
{
    const DataController* data = DataController::Instance();
    return data ? data->SoundEFXVolume() : 1.0;
}

double SettingsManager::musicVolume() const
{
    const DataController* data = DataController::Instance();
    return data ? data->GameMusicVolume() : 1.0;
}

void SettingsManager::SetEffectVolumeSlider(double value)
{
    // Values outside 0 to 1 are pulled to the nearer end, so 1.3 becomes 1.0. The sound controller
    // takes the value when there is one; the data controller is written directly only in its
    // absence.
    value = std::clamp(value, 0.0, 1.0);
    if (SoundController* sound = SoundController::Instance())
        sound->setSoundVolume(float(value));
    else if (DataController* data = DataController::Instance())
        data->setSoundEFXVolume(float(value));
    emit changed();
}

void SettingsManager::SetGameMusicVolumeSlider(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (SoundController* sound = SoundController::Instance())
        sound->setMusicVolume(float(value));
    else if (DataController* data = DataController::Instance())
        data->setGameMusicVolume(float(value));
    emit changed();
}

void SettingsManager::InitSettings()
{
    const DataController* data = DataController::Instance();
    versionText_ = app.version;
    notificationsOn_ = data && data->IsSendPushMessageFreeSpin() != 0; // set without running the switch's handler
    const AuthModel* auth = AuthModel::Instance();
    signOutVisible_ = auth && auth->IsLoggedIn();
    accountName_ = signOutVisible_ ? auth->UserLoginDetails.name : QString();
    sessionPlace_.clear();
    if (signOutVisible_ && auth->auth) {
        switch (auth->auth->sessionStore()) {
        case AuthClient::SessionStore::Keychain: sessionPlace_ = tr("Your sign-in is kept in the desktop keychain."); break;
        case AuthClient::SessionStore::PrivateFile:
            sessionPlace_ = tr("No keychain is available: your sign-in is kept in a private file in the game's data folder.");
            break;
        case AuthClient::SessionStore::Unknown: break;
        }
    }
    rankUsVisible_ = data && settings_.ShowRankUsAfterUserLevel < data->UserLevel();
    emit changed();
}

void SettingsManager::OnClick_OpenSettings()
{
    InitSettings();
    if (uiController)
        uiController->SubMenuSlide(kSettingsPanel);
}

void SettingsManager::OnClick_OpenContact()
{
    if (uiController)
        uiController->SubMenuSlide(kContactPanel);
}

void SettingsManager::OnClick_Language(const QString& name)
{
    if (LanguageManager* language = LanguageManager::Instance())
        language->SetLanguage(name);
}

void SettingsManager::OnClick_SignOut()
{
    if (hooks.signOut)
        hooks.signOut();
    // Reads the login state again after the hook has returned, so the account row follows whatever
    // the hook has changed by then.
    InitSettings();
}

void SettingsManager::OnClick_RateUs()
{
    if (uiController)
        uiController->SubMenuSlide(QStringLiteral("RankUsPanel"));
}

void SettingsManager::PushMessageToggleChanged(bool on)
{
    log::info(on ? QStringLiteral("Notifications switched on") : QStringLiteral("Notifications switched off"));
    if (DataController* data = DataController::Instance())
        data->setIsSendPushMessageFreeSpin(on ? 1 : 0);
    notificationsOn_ = on;
    // Both channels are cancelled whichever way the switch goes. Switching on therefore replaces
    // earlier notifications instead of adding to them, and switching off needs nothing more.
    if (hooks.cancel) {
        hooks.cancel(kFreeSpinChannel);
        hooks.cancel(kDailyBonusChannel);
    }
    // Both at once, even when one is already due (a fire time in the past); one whose time nobody knows yet
    // is left out.
    if (on && hooks.schedule && hooks.minutesToFreeSpin)
        hooks.schedule(kFreeSpinChannel, tr("Free Fortune Wheel Spin!"), tr("Your fortune wheel FREE spin is ready..."),
                       hooks.minutesToFreeSpin());
    if (on && hooks.schedule && hooks.minutesToDailyBonus)
        hooks.schedule(kDailyBonusChannel, tr("Daily Challenge Bonus!"), tr("Your challenge bonus is ready..."),
                       hooks.minutesToDailyBonus());
    if (AnalyticsModel* analytics = AnalyticsModel::Instance())
        analytics->SetUserProperty(UserPropertyNamesEnum::push_notification, on ? QStringLiteral("1") : QStringLiteral("0"));
    emit changed();
}

// Builds a bracketed subject. For product "Quiz" and version "1.2", a signed-in player gives "Quiz
// [ANDROID][1.2][name][account e-mail][typed e-mail]"; a guest who typed nothing gives "Quiz
// [ANDROID][1.2][]", since the last pair of brackets is there even when empty.
QString SettingsManager::GenerateSubject(const QString& inputEmail) const
{
    QString subject = app.productName + QStringLiteral(" [ANDROID][") + app.version + QLatin1Char(']');
    const AuthModel* auth = AuthModel::Instance();
    if (auth && auth->IsLoggedIn())
        subject += QLatin1Char('[') + auth->UserLoginDetails.name + QStringLiteral("][") + auth->UserLoginDetails.email +
                   QLatin1Char(']');
    return subject + QLatin1Char('[') + inputEmail + QLatin1Char(']');
}

void SettingsManager::OnClick_SendEmail()
{
    if (!sendEnabled_)
        return;
    // Trimming serves only this test, so a message of spaces is refused while an accepted one is
    // sent exactly as typed.
    if (inputMessage.trimmed().isEmpty()) {
        if (uiController)
            uiController->InstantiateDialogPopUp(tr("Message is empty."), EnumDialogMessageType::Alert);
        return;
    }
    if (!emailController) {
        log::error(QStringLiteral("There is no e-mail service to send the feedback"));
        return;
    }
    EmailDetails mail{inputEmail.trimmed(), GenerateSubject(inputEmail.trimmed()), inputMessage};
    // Must be cleared before the request starts, or a second press could send the same message
    // again. The callback sets it back on success and on failure alike.
    sendEnabled_ = false;
    emit changed();
    // The answer may come after this component has been destroyed; the QPointer is then null and
    // the callback leaves without touching it.
    const QPointer<SettingsManager> self(this);
    routines().start(emailController->PostSendEmail(mail, [self](bool sent) {
        if (!self)
            return;
        self->sendEnabled_ = true;
        // Only a successful send empties the message, so after a failure the text is still there
        // to try again. The typed address is kept in both cases.
        if (sent) {
            self->inputMessage.clear();
            emit self->inputChanged();
        }
        emit self->changed();
        // The form closes once, whatever happened; only the contact panel, should another have opened since.
        if (self->uiController && self->uiController->openSubMenuNames().contains(kContactPanel))
            self->uiController->SubMenuClose(self->uiController->panel(kContactPanel), false);
    }));
}

QString SettingsManager::mailLink() const
{
    const auto encode = [](const QString& part) { return QString::fromLatin1(QUrl::toPercentEncoding(part)); };
    // The address keeps its "@" readable. In the subject and body a space becomes %20 and "&"
    // becomes %26, so a product name containing "&" cannot start a new field of the link. The
    // empty argument leaves the typed e-mail out of the subject.
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(app.supportEmail, "@")) +
           QStringLiteral("?subject=") + encode(GenerateSubject({})) + QStringLiteral("&body=") +
           encode(tr("We'd like to hear your game experience and suggestions.") + QStringLiteral("\n\n"));
}

// Strict mode makes QUrl take the encoded link as written, without its tolerant correction of
// stray characters.
void SettingsManager::OnClick_OpenEmailClient() { Device::instance().openMailUrl(QUrl(mailLink(), QUrl::StrictMode)); }

} // namespace orb

#pragma once
// UIProfilePanelController: the profile screen's view model, where a signed-in player changes name, gender,
// country and picture. It edits the signed-in player's details and saves them to the database, the boards
// and the auth user; a guest's save leads to the login panel instead.
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/accountrecords.h"
#include "engine/scene/component.h"

namespace orb {

class UIController;
class UIUserTopInfoAndProgBars;

class UIProfilePanelController : public Component {
    Q_OBJECT
    Q_PROPERTY(QString userImage MEMBER userImage NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool female READ female WRITE setFemale NOTIFY changed)
    Q_PROPERTY(QStringList countries MEMBER countries NOTIFY changed)
    Q_PROPERTY(int countryIndex READ countryIndex WRITE setCountryIndex NOTIFY changed)
    Q_PROPERTY(QString countryText READ countryText NOTIFY changed)
    Q_PROPERTY(bool saveActive MEMBER userUpdatedInfoChanged NOTIFY changed)
    Q_PROPERTY(bool inviteVisible MEMBER inviteVisible NOTIFY changed)
public:
    ~UIProfilePanelController() override;
    static UIProfilePanelController* Instance();
    void awake() override;
    void start() override;

    QString userImage;
    QStringList countries;
    bool userUpdatedInfoChanged = false;
    bool inviteVisible = true;
    UIController* uiController = nullptr;
    UIUserTopInfoAndProgBars* topBar = nullptr;

    QString name() const { return name_; }
    void setName(const QString& name);
    bool female() const { return female_; }
    void setFemale(bool female);
    int countryIndex() const { return countryIndex_; }
    void setCountryIndex(int index);
    // The country shown: the list's entry, or a stored one the list does not hold.
    QString countryText() const;

    // Fills the fields and slides the profile screen in.
    Q_INVOKABLE void OnClick_OpenProfile();
    Q_INVOKABLE void FillProfileUpdateFields();
    Q_INVOKABLE void OnChangeOfUserInfo();
    Q_INVOKABLE void OnClick_SaveUserUpdatedInfo();
    Q_INVOKABLE void OnClick_OpenAvatarPicker();
    Q_INVOKABLE void OnClick_InviteFacebook();
    void UpdateUserUpdatePanelImage(const QString& picture);
    void ResetProfileOnLogOut();
    void EnableDisableButtonInviteFacebook(bool value);

signals:
    void changed();
    // A save has written everything it writes (tests wait on it).
    void saved();

private:
    QString name_;
    bool female_ = false;
    int countryIndex_ = 0;
    // A stored country that is not in the list; kept unless the player picks another one.
    QString unlistedCountry_;
    bool filling_ = false;
};

} // namespace orb

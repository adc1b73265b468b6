#pragma once
// UIAvatarManager: the avatar picker's view model — a grid of the built-in avatar pictures of one gender and
// one last tile for the Facebook picture (or, for a player not signed in with Facebook, a tile that leads to
// the login panel). The choice is kept for the next sign-up or profile save.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/accountrecords.h"
#include "engine/scene/component.h"
#include "engine/time/task.h"

namespace orb {

class UIController;

// One tile: its name (a built-in picture path, a web picture address or "login_fb_button") and picture.
class AvatarTile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString picture MEMBER picture NOTIFY changed)
    Q_PROPERTY(bool selected MEMBER selected NOTIFY changed)
public:
    AvatarTile(QString n, QString p, QObject* parent) : QObject(parent), name(std::move(n)), picture(std::move(p)) {}
    QString name;
    QString picture;
    bool selected = false;
signals:
    void changed();
};

class UIAvatarManager : public Component {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> tiles READ tileObjects NOTIFY tilesChanged)
public:
    static constexpr int kProfileScreen = 2;
    static inline const QString kFacebookLoginTile = QStringLiteral("login_fb_button");

    ~UIAvatarManager() override;
    static UIAvatarManager* Instance();
    void awake() override;
    void start() override;

    QString pathOfAvatarImage;
    QString fullImagePathAndName;
    QString fileNameOfAvatarImage;
    QString avatarSelected;
    UIController* uiController = nullptr;

    // Fills the grid and shows the picker; `screen` is where confirm leads back to (2: the profile screen).
    void Open(GenderEnum gender, int screen);
    Q_INVOKABLE void OnClick_OpenForSignUp() { Open(GenderEnum::m, 1); }
    Task<void> DisplayImagesByGender(GenderEnum gender);
    Q_INVOKABLE void OnClick_Avatar(int index);
    Q_INVOKABLE void OnClick_ConfirmAvatar();
    QString GetSelectedAvatarFilePath() const { return fileNameOfAvatarImage; }
    void ClearfileNameOfAvatarImage() { fileNameOfAvatarImage.clear(); }
    static QString GetDefaultGenderSpriteForSignUp(GenderEnum gender);
    // The gender of a built-in avatar ("m" or "f" by its folder); empty for any other picture.
    static QString GenderOfAvatar(const QString& path);
    static QString GetAvatarByResourcePath(const QString& path);
    QList<AvatarTile*> tiles() const { return tiles_; }

signals:
    void tilesChanged();

private:
    QList<QObject*> tileObjects() const { return {tiles_.begin(), tiles_.end()}; }
    QList<AvatarTile*> tiles_;
    AvatarTile* imagePreviousSelected = nullptr;
    int screen_ = 0;
    QStringList returnSubMenus_; // the panels open over the screen the picker came from (the sign-up form)
    quint64 generation_ = 0;
};

} // namespace orb

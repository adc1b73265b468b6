#pragma once
// What the game controller asks of the menus, which lie above the round (the UI controller implements it; the
// composition hands it to the controller). Screens are named as the menus name their panels.
#include <QString>
#include <QStringList>

namespace orb {

class GamePlayScreen;

class GameMenus {
public:
    virtual ~GameMenus() = default;
    virtual GamePlayScreen* GamePlay() const = 0;
    // Slides to the named screen; false when no slide starts (an unknown or empty name among the reasons).
    virtual bool SlideMenus(const QString& to) = 0;
    // The screen shown and the one before it; "" for none.
    virtual QString currentActiveUIName() const = 0;
    virtual QString previousActiveUIName() const = 0;
    virtual bool panelActive(const QString& name) const = 0;
    virtual QString GetCurrentActiveSubName() const = 0;
    virtual bool loadingVisible() const = 0;
    virtual void ShowHideLoadingPanel(bool value) = 0;
    virtual void IsTopTwirlDecoration(bool value) = 0;
    virtual void HandleBackKey(const QStringList& ignoreScreens) = 0;
};

} // namespace orb

#pragma once
// What the fortune wheel and its ways in ask of the menus, which lie above the rewards (the UI controller
// implements it: it hands itself to the wheel buttons it owns, and the composition hands it to the wheel).
// Screens are named as the menus name their panels.
#include <QObject>
#include <QString>
#include <functional>

namespace orb {

class FortuneWheelAccess;

class WheelMenus {
public:
    virtual ~WheelMenus() = default;
    // Calls `changed` (while `context` lives) each time the named panel becomes active or stops being; nothing
    // for an unknown name.
    virtual void followPanel(const QString& name, QObject* context, std::function<void(bool active)> changed) = 0;
    // The screen shown and the one before it; "" for none.
    virtual QString currentActiveUIName() const = 0;
    virtual QString previousActiveUIName() const = 0;
    virtual bool SlideMenus(const QString& to) = 0;
    virtual bool isSlidingMenus() const = 0;
    virtual bool ShowPreviousActiveMenu() = 0;
    virtual void OnClick_CloseCurrentActiveSub() = 0;
    virtual void OnClick_ReplayGame() = 0;
    virtual void OnClick_ShowGenreMenu() = 0;
    virtual void IsTopTwirlDecoration(bool value) = 0;
    virtual FortuneWheelAccess* fortuneWheel() const = 0;
};

} // namespace orb

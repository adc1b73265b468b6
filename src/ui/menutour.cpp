// The menus' stops of the screen tour: the main menu, the genre menu with a genre chosen, the quit prompt
// over the main menu, and one dialog card of each message type.
#include <QCoreApplication>
#include <QMetaEnum>

#include "engine/scene/scene.h"
#include "core/tour.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {
UIController* ui() { return SceneManager::instance().findObjectOfType<UIController>(); }
} // namespace

void addMenuTourStops(Tour& tour)
{
    tour.add(QStringLiteral("MainMenuPanel"), [] { ui()->ShowMainMenu(); });
    tour.add(QStringLiteral("MusicGenreMenu"), [] {
        UIController* u = ui();
        u->OnClick_ShowGenreMenu();
        if (!u->genreToggles().isEmpty())
            u->OnClick_Genre(u->genreToggles().first()->index(), true);
    });
}

void addDialogTourStops(Tour& tour)
{
    tour.add(QStringLiteral("QuitGamePanel"), [] {
        ui()->ShowMainMenu();
        ui()->OnClick_QuitGamePanel();
    });
    const QMetaEnum types = QMetaEnum::fromType<EnumDialogMessageType>();
    for (int i = 0; i < types.keyCount(); ++i) {
        const QString key = QString::fromLatin1(types.key(i));
        const auto type = EnumDialogMessageType(types.value(i));
        tour.add(
            QStringLiteral("DialogPopUp-") + key,
            [type, number = types.value(i)] {
                // A notice waits while a form is open: the card is pictured over the screen alone.
                ui()->OnClick_CloseAllActiveSubMenus();
                // The kind is told by its number: its key is the code's, not the player's.
                ui()->InstantiateDialogPopUp(QCoreApplication::translate("Tour", "Sample message <color=#ff3366>%1</color> for the player")
                                                 .arg(number),
                                             type);
            },
            {}, 0.6);
    }
}

} // namespace orb

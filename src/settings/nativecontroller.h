#pragma once
// Sharing: a picture of the current screen, or the download invitation with the game's own picture, handed to
// the share sheet with a subject and a text. Files go into this player's own cache and image folders. On the
// desktop the share sheet opens the picture (or its folder) and copies the text to the clipboard.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

#include "engine/scene/component.h"
#include "engine/time/routine.h"
#include "settings/appinfo.h"

namespace orb {

class NativeController : public Component {
    Q_OBJECT
public:
    ~NativeController() override;
    static NativeController* Instance();
    void awake() override;

    Routine TakeSSAndShare(QString subject, QString content);
    Routine GameDownloadURLShare();
    // The menu's two share buttons.
    Q_INVOKABLE void OnClick_ShowNativeShareDialogeBox();
    Q_INVOKABLE void OnClick_ShowNativeGameDownloadShareDialogeBox();

    // Where the screenshot goes: "shared img.png" in the player's cache folder.
    static QString screenshotPath();

    QImage TextureShared;                  // the download invitation's picture
    std::function<QImage()> grabScreen;    // the drawn screen (set by the program)
    // The share sheet: a file, a subject (also its title) and a text; false when nothing could show it.
    std::function<bool(const QString& file, const QString& subject, const QString& text)> shareSheet;
    AppInfo app;

private:
    void share(const QString& file, const QString& subject, const QString& text);

signals:
    // Sharing could not show anything (no program opens pictures): what the player can do instead.
    void sharingUnavailable(const QString& message);
};

} // namespace orb

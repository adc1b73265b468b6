#include "settings/nativecontroller.h"

#include <QDir>

#include "core/datacontroller.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/richtext.h"
#include "engine/device/device.h"
#include "engine/device/images.h"
#include "engine/time/gameloop.h"

namespace orb {

NativeController::~NativeController() { SingleInstance<NativeController>::release(this); }

NativeController* NativeController::Instance() { return SingleInstance<NativeController>::Instance(); }

void NativeController::awake()
{
    SingleInstance<NativeController>::claim(this);
    app = AppInfo::fromSettings();
    if (TextureShared.isNull())
        TextureShared = QImage(QStringLiteral(":/assets/Graphics/Dialog/reward.svg")).scaled(512, 512);
    if (!shareSheet)
        shareSheet = [](const QString& file, const QString& subject, const QString& text) {
            Q_UNUSED(subject);
            Device::instance().copyText(text);
            return Device::instance().openLocalFile(file);
        };
}

QString NativeController::screenshotPath() { return QDir(Paths::cacheDir()).filePath(QStringLiteral("shared img.png")); }

void NativeController::OnClick_ShowNativeShareDialogeBox()
{
    const QString store = DataController::Instance() ? DataController::Instance()->URLToApp : QString();
    // Both values go into one arg call, so a "%2" inside the product name would not be taken for
    // the place of the store link.
    routines().start(TakeSSAndShare(app.productName, tr("Look at me playing %1! Look at this screenshot. Download now: %2")
                                                         .arg(app.productName, store)));
}

void NativeController::OnClick_ShowNativeGameDownloadShareDialogeBox() { routines().start(GameDownloadURLShare()); }

Routine NativeController::TakeSSAndShare(QString subject, QString content)
{
    co_await endOfFrame();
    const QImage shot = grabScreen ? grabScreen().convertToFormat(QImage::Format_RGB888) : QImage();
    if (shot.isNull()) {
        log::warning(QStringLiteral("There is no screen to share"));
        co_return;
    }
    const QString path = screenshotPath();
    Files::makeDirs(Paths::cacheDir());
    if (!Files::writeAll(path, encodePng(shot))) {
        log::error(QStringLiteral("Could not write the screenshot to share"));
        co_return;
    }
    share(path, subject, content);
}

Routine NativeController::GameDownloadURLShare()
{
    DataController* data = DataController::Instance();
    if (!data)
        co_return;
    const QString name = QStringLiteral("shared trivia.png");
    QString path = data->GetPersistanceFolderAndFileName(name, EnumPersistentFolders::general);
    if (!data->IsImageExistsInPersistenceStorage(name, EnumPersistentFolders::general))
        path = data->SaveSpriteToPersistenceStorage(TextureShared, name, EnumPersistentFolders::general);
    if (path.isEmpty()) {
        log::error(QStringLiteral("Could not write the picture to share"));
        co_return;
    }
    share(path, tr("A dear friend shared with you the mobile game: %1").arg(app.productName),
          tr("Download the innovating music video streaming trivia game for your mobile: %1").arg(data->URLToApp));
}

void NativeController::share(const QString& file, const QString& subject, const QString& text)
{
    if (!shareSheet || shareSheet(file, subject, text))
        return;
    log::warning(QStringLiteral("No program could show the shared picture"));
    emit sharingUnavailable(tr("No program to show pictures was found. The text is copied, ready to paste, and the picture is saved as %1")
                                .arg(escapeText(file)));
}

} // namespace orb

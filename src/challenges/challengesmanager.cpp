#include "challenges/challengesmanager.h"

#include "core/datacontroller.h"
#include "core/utilitiescontroller.h"
#include "engine/base/ids.h"
#include "engine/media/pictures.h"

namespace orb {

Routine ChallengesManager::GetArtistSprite(QString mbid, std::function<void(const QImage&)> callback)
{
    DataController* data = DataController::Instance();
    const std::optional<QString> id = checkId(IdKind::ArtistId, mbid);
    if (!data || !id) {
        callback(UtilitiesController::PlaceholderProfilePicture());
        co_return;
    }
    const QUrl address = StorageUrl.isEmpty()
                             ? QUrl()
                             : QUrl(StorageUrl + QStringLiteral("artists_images%2f") + *id + QStringLiteral(".png?alt=media"),
                                    QUrl::StrictMode);
    const QString file = data->GetPersistanceFolderAndFileName(*id + QStringLiteral(".png"), EnumPersistentFolders::challenges);
    const std::optional<QImage> picture = co_await cachedPicture(file, address);
    callback(picture ? *picture : UtilitiesController::PlaceholderProfilePicture());
}

} // namespace orb

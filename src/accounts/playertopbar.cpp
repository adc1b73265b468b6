#include "accounts/playertopbar.h"

#include "engine/base/ids.h"

namespace orb {

QString PlayerTopBar::socialPictureFileName(const QString& userId)
{
    const auto id = checkId(IdKind::UserId, userId);
    return id ? QStringLiteral("fb_picture_") + *id + QStringLiteral(".png") : QString();
}

} // namespace orb

#pragma once
// A player that lets the game's own web service stream a clip instead of resolving a YouTube address: the
// service's stream address for the id is itself playable. The mobile game flow does not use it.
#include <QPointer>
#include <QString>

#include "engine/scene/component.h"
#include "engine/media/player.h"

namespace orb {

class APIQuestionController;

class WebGLCustomPlayer : public Component {
    Q_OBJECT
public:
    using Component::Component;
    void awake() override;

    void PrepearYouTubeVideo(const QString& videoId, int slot);
    void WebGlPlayVideoCustom(const QString& videoId, int slot);

    QString youtubeID;
    QString youtubeUrl;
    QPointer<BuiltInPlayer> videoPlayer;   // set up in the scene
    APIQuestionController* apiQuestionController = nullptr;
};

} // namespace orb

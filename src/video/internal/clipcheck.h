#pragma once
// The clip checker's run: a component on the checker's own scene that drives the slot pool through one clip.
#include <QElapsedTimer>
#include <QString>

#include "engine/scene/component.h"
#include "video/videopollingcontroller.h"

namespace orb::internal {

class ClipCheck : public Component {
    Q_OBJECT
public:
    void start() override;
    ~ClipCheck() override;

    Routine run(QString target);
    void onShown(const QVariant& arg);
    void onVideoError(const QVariant& arg);
    void say(const QString& text);

    VideoPollingController* pool = nullptr;
    QElapsedTimer clock;
    bool finished = false;
    QString failure;   // empty when the clip worked

private:
    bool fail(const QString& why);
    double startPointSeconds() const;
    double positionSeconds() const;

    int m_shown = 0;
    QString m_resolveError;
};

} // namespace orb::internal

#pragma once
// A scene with the event bus, the error reporter and the slot pool on scripted players, on the stepped loop.
#include <QJsonObject>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "core/eventmanager.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "scripted.h"
#include "video/videopollingcontroller.h"

namespace orb::testing {

// Records what the bus carries.
class EventSpy : public Component {
    Q_OBJECT
public:
    void start() override;
    ~EventSpy() override;
    void onShow(const QVariant& arg) { shown.append(arg.toInt()); }
    void onError(const QVariant& arg) { errors.append(arg.value<ErrorData>()); }
    QList<int> shown;
    QList<ErrorData> errors;
};

class PoolFixture {
public:
    using Player = VideoStatBase::EnumVidepPlayer;
    explicit PoolFixture(Player backend, const QJsonObject& poolSettings = {});
    ~PoolFixture();

    QList<QuizQuestion> questions(int count) const;   // ids "clip00", "clip01", ...
    // Steps until done() holds, at most maxFrames; true when it held.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Steps while real time passes (network replies), until done() holds or timeoutMs ran out.
    bool stepUntilReal(const std::function<bool()>& done, int timeoutMs = 10000);
    // Asks for the next clip and waits for the answer; returns the slot or -1.
    int requestClip();
    // Requests, plays and finishes one question the way the game controller does.
    int playOneQuestion(bool prepareFirst = true);

    ClipScript script;
    std::unique_ptr<Scene> scene;
    VideoPollingController* pool = nullptr;
    EventSpy* spy = nullptr;
    QList<QPointer<ScriptedBuiltInPlayer>> builtIns;
    QList<QPointer<ScriptedMediaPlayer>> medias;
};

} // namespace orb::testing

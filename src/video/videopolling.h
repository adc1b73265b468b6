#pragma once
// One slot of the video pool: a question of the round together with its clip's player and how far the clip got.
#include <QPointer>
#include <QString>

#include "core/gamemodel.h"
#include "engine/device/images.h"

namespace orb {

class YouTubePlayerNew;

struct VideoPolling : QuizQuestion {
    QPointer<YouTubePlayerNew> SimplePlayer;   // the slot's player object
    bool IsPreparing = false;
    bool IsPrepared = false;
    bool IsPlayed = false;
    int PlayOrder = 0;                         // 1 for the round's first clip handed out, 2 for the next, ...
    bool IsError = false;                      // never handed out
    QString Error;
    int TotalStreamTime = 0;                   // seconds of clock granted for the question
    int SelectedAnswer = 0;                    // 0: the clock ran out
    float TimeToPrepare = 0;                   // seconds
    float startTimeToPrepare = 0;              // seconds since start
    int VideoLengthOnAnswer = 0;               // clip position, whole seconds, when it was stopped
    Sprite VideoSprite;                        // thumbnail, or the blank picture
};

} // namespace orb

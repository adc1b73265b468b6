#pragma once
// The counters of the current round's video pool; all of them go back to zero when the pool is emptied.
#include <QObject>
#include <QString>

namespace orb {

struct VideoDisplayStat {
    Q_GADGET
    Q_PROPERTY(QString PlayerPlaying MEMBER PlayerPlaying)
    Q_PROPERTY(QString CurrentYouTubeUrl MEMBER CurrentYouTubeUrl)
    Q_PROPERTY(int Total MEMBER Total)
    Q_PROPERTY(int TotalActiveGame MEMBER TotalActiveGame)
    Q_PROPERTY(int Preparing MEMBER Preparing)
    Q_PROPERTY(int Prepared MEMBER Prepared)
    Q_PROPERTY(int Played MEMBER Played)
    Q_PROPERTY(int ErrorsPlayer MEMBER ErrorsPlayer)
    Q_PROPERTY(int ErrorsParser MEMBER ErrorsParser)
public:
    QString PlayerPlaying;      // name of the slot object that started playing last
    QString CurrentYouTubeUrl;  // YouTube id of the clip played last
    int Total = 0;              // slots (questions received)
    int TotalActiveGame = 0;    // questions the round needs
    int Preparing = 0;          // preparations started; never goes down
    int Prepared = 0;
    int Played = 0;
    int ErrorsPlayer = 0;       // playback failures
    int ErrorsParser = 0;       // stream-address failures
};

} // namespace orb

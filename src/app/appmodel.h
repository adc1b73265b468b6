#pragma once
// What the QML root binds to: which scenes are loaded and the main scene's view models (the screen controller,
// the game controller's handlers, the top bar and the video area). It carries no logic of its own; the
// composition root sets it as scenes load and unload.
#include <QObject>
#include <QPointer>

#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "gameplay/gamecontroller.h"
#include "leaderboards/leaderboardscreen.h"
#include "leaderboards/uiuserprofile.h"
#include "engine/media/videoframe.h"
#include "progression/highscoremanager.h"
#include "progression/uiusertopinfo.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "results/uiresultsflow.h"
#include "ui/buttonrotation.h"
#include "ui/uicontroller.h"

namespace orb {

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool startUpLoaded READ startUpLoaded NOTIFY changed)
    Q_PROPERTY(bool gameLoaded READ gameLoaded NOTIFY changed)
    Q_PROPERTY(orb::UIController* ui READ ui NOTIFY changed)
    Q_PROPERTY(orb::GameController* game READ game NOTIFY changed)
    Q_PROPERTY(orb::UIUserTopInfoAndProgBars* topBar READ topBar NOTIFY changed)
    Q_PROPERTY(orb::VideoSurface* videoSurface READ videoSurface NOTIFY changed)
    Q_PROPERTY(orb::ButtonRotation* dial READ dial NOTIFY changed)
    Q_PROPERTY(orb::ChallengesManager* challenges READ challenges NOTIFY changed)
    Q_PROPERTY(orb::UIArtistChallengeManager* challengeScreens READ challengeScreens NOTIFY changed)
    Q_PROPERTY(orb::FortuneWheelManager* wheel READ wheel NOTIFY changed)
    Q_PROPERTY(orb::AdMobController* adverts READ adverts NOTIFY changed)
    Q_PROPERTY(orb::UIResultsFlow* results READ results NOTIFY changed)
    Q_PROPERTY(orb::HighScoreManager* highScores READ highScores NOTIFY changed)
    Q_PROPERTY(orb::LeaderBoardScreen* leaderBoard READ leaderBoard NOTIFY changed)
    Q_PROPERTY(orb::UIUserProfile* userProfile READ userProfile NOTIFY changed)
public:
    using QObject::QObject;
    bool startUpLoaded() const { return startUp_; }
    bool gameLoaded() const { return ui_ != nullptr && game_ != nullptr; }
    UIController* ui() const { return ui_; }
    GameController* game() const { return game_; }
    UIUserTopInfoAndProgBars* topBar() const { return topBar_; }
    VideoSurface* videoSurface() const { return video_; }
    ButtonRotation* dial() const { return dial_; }
    ChallengesManager* challenges() const { return challenges_; }
    UIArtistChallengeManager* challengeScreens() const { return challengeScreens_; }
    void setChallenges(ChallengesManager* challenges, UIArtistChallengeManager* screens)
    {
        challenges_ = challenges;
        challengeScreens_ = screens;
        emit changed();
    }
    FortuneWheelManager* wheel() const { return wheel_; }
    AdMobController* adverts() const { return adverts_; }
    UIResultsFlow* results() const { return results_; }
    HighScoreManager* highScores() const { return highScores_; }
    LeaderBoardScreen* leaderBoard() const { return leaderBoard_; }
    UIUserProfile* userProfile() const { return userProfile_; }

    void setStartUpLoaded(bool v)
    {
        startUp_ = v;
        emit changed();
    }
    void setMainScene(UIController* ui, GameController* game, UIUserTopInfoAndProgBars* topBar, VideoSurface* video,
                      ButtonRotation* dial, UIResultsFlow* results, HighScoreManager* highScores,
                      FortuneWheelManager* wheel)
    {
        wheel_ = wheel;
        results_ = results;
        highScores_ = highScores;
        dial_ = dial;
        ui_ = ui;
        game_ = game;
        topBar_ = topBar;
        video_ = video;
        emit changed();
    }

    void setAdverts(AdMobController* adverts)
    {
        adverts_ = adverts;
        emit changed();
    }

    void setLeaderBoards(LeaderBoardScreen* screen, UIUserProfile* profile)
    {
        leaderBoard_ = screen;
        userProfile_ = profile;
        emit changed();
    }

signals:
    void changed();

private:
    bool startUp_ = false;
    QPointer<UIController> ui_;
    QPointer<GameController> game_;
    QPointer<UIUserTopInfoAndProgBars> topBar_;
    QPointer<VideoSurface> video_;
    QPointer<ButtonRotation> dial_;
    QPointer<ChallengesManager> challenges_;
    QPointer<UIArtistChallengeManager> challengeScreens_;
    QPointer<FortuneWheelManager> wheel_;
    QPointer<AdMobController> adverts_;
    QPointer<UIResultsFlow> results_;
    QPointer<HighScoreManager> highScores_;
    QPointer<LeaderBoardScreen> leaderBoard_;
    QPointer<UIUserProfile> userProfile_;
};

} // namespace orb

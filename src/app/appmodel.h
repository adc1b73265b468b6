#pragma once
// What the QML root binds to: which scenes are loaded and the main scene's view models (the screen controller,
// the game controller's handlers, the top bar and the video area). It carries no logic of its own; the
// composition root sets it as scenes load and unload.
#include <QObject>
#include <QPointer>

#include "app/keyboardnavigator.h"
#include "challenges/challengesmanager.h"
#include "challenges/uiartistchallengemanager.h"
#include "duels/duelsscreen.h"
#include "accounts/authmodel.h"
#include "accountscreens/uiavatarmanager.h"
#include "accountscreens/uiloginmanager.h"
#include "accountscreens/uiprofilepanelcontroller.h"
#include "gameplay/gamecontroller.h"
#include "leaderboards/leaderboardscreen.h"
#include "leaderboards/uiuserprofile.h"
#include "engine/media/videoframe.h"
#include "progression/highscoremanager.h"
#include "progression/uiusertopinfo.h"
#include "rewards/admobcontroller.h"
#include "rewards/fortunewheelmanager.h"
#include "results/uiresultsflow.h"
#include "settings/fingerhints.h"
#include "settings/languagemanager.h"
#include "settings/nativecontroller.h"
#include "settings/settingsmanager.h"
#include "settings/uirankus.h"
#include "settings/uiupdatenotification.h"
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
    Q_PROPERTY(orb::AuthModel* auth READ auth NOTIFY changed)
    Q_PROPERTY(orb::UILoginManager* login READ login NOTIFY changed)
    Q_PROPERTY(orb::UIProfilePanelController* profile READ profile NOTIFY changed)
    Q_PROPERTY(orb::UIAvatarManager* avatars READ avatars NOTIFY changed)
    Q_PROPERTY(orb::FortuneWheelManager* wheel READ wheel NOTIFY changed)
    Q_PROPERTY(orb::AdMobController* adverts READ adverts NOTIFY changed)
    Q_PROPERTY(orb::UIResultsFlow* results READ results NOTIFY changed)
    Q_PROPERTY(orb::HighScoreManager* highScores READ highScores NOTIFY changed)
    Q_PROPERTY(orb::LeaderBoardScreen* leaderBoard READ leaderBoard NOTIFY changed)
    Q_PROPERTY(orb::UIUserProfile* userProfile READ userProfile NOTIFY changed)
    Q_PROPERTY(orb::SettingsManager* settings READ settings NOTIFY changed)
    Q_PROPERTY(orb::LanguageManager* language READ language NOTIFY changed)
    // The keyboard's focus, set by the program before the window loads (none in tests that draw screens alone).
    Q_PROPERTY(orb::KeyboardNavigator* keyboard MEMBER keyboard CONSTANT)
    Q_PROPERTY(orb::UIRankUs* rankUs READ rankUs NOTIFY changed)
    Q_PROPERTY(orb::UIUpdateNotification* updateNotice READ updateNotice NOTIFY changed)
    Q_PROPERTY(orb::NativeController* share READ share NOTIFY changed)
    Q_PROPERTY(orb::FingerHints* fingerHints READ fingerHints NOTIFY changed)
    Q_PROPERTY(orb::DuelsScreen* duels READ duels NOTIFY changed)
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
    AuthModel* auth() const { return auth_; }
    UILoginManager* login() const { return login_; }
    UIProfilePanelController* profile() const { return profile_; }
    UIAvatarManager* avatars() const { return avatars_; }
    void setAccountScreens(AuthModel* auth, UILoginManager* login, UIProfilePanelController* profile, UIAvatarManager* avatars)
    {
        auth_ = auth;
        login_ = login;
        profile_ = profile;
        avatars_ = avatars;
        emit changed();
    }
    FortuneWheelManager* wheel() const { return wheel_; }
    AdMobController* adverts() const { return adverts_; }
    UIResultsFlow* results() const { return results_; }
    HighScoreManager* highScores() const { return highScores_; }
    LeaderBoardScreen* leaderBoard() const { return leaderBoard_; }
    UIUserProfile* userProfile() const { return userProfile_; }
    SettingsManager* settings() const { return settings_; }
    LanguageManager* language() const { return language_; }
    UIRankUs* rankUs() const { return rankUs_; }
    UIUpdateNotification* updateNotice() const { return updateNotice_; }
    NativeController* share() const { return share_; }
    FingerHints* fingerHints() const { return fingerHints_; }
    DuelsScreen* duels() const { return duels_; }
    void setDuels(DuelsScreen* duels)
    {
        duels_ = duels;
        emit changed();
    }

    // Emits even when the value is the same, so a repeated call costs a fresh evaluation of the
    // bindings but does no other work.
    void setStartUpLoaded(bool v)
    {
        startUp_ = v;
        emit changed();
    }
    // Takes the objects that come and go with the main scene. Passing null for ui or game turns
    // gameLoaded back to false, which is how QML learns that the scene is no longer usable.
    void setMainScene(UIController* ui, GameController* game, UIUserTopInfoAndProgBars* topBar, VideoSurface* video,
                      ButtonRotation* dial, UIResultsFlow* results, HighScoreManager* highScores,
                      FortuneWheelManager* wheel)
    {
        // The order of these assignments does not matter as long as the signal stays last.
        // Emitting earlier could show gameLoaded as true while the top bar or video surface still
        // held its former value.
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

    // Changes only the adverts pointer, but the shared signal makes bindings to the other
    // properties run again too.
    void setAdverts(AdMobController* adverts)
    {
        adverts_ = adverts;
        emit changed();
    }

    // The profile here is the UIUserProfile behind userProfile, not the UIProfilePanelController
    // that setAccountScreens stores for profile.
    void setLeaderBoards(LeaderBoardScreen* screen, UIUserProfile* profile)
    {
        leaderBoard_ = screen;
        userProfile_ = profile;
        emit changed();
    }

    // The last two arguments reach QML under the names share and fingerHints. As in the other
    // group setters, all six values are replaced, including by null.
    void setSettings(SettingsManager* settings, LanguageManager* language, UIRankUs* rankUs,
                     UIUpdateNotification* updateNotice, NativeController* share, FingerHints* fingerHints)
    {
        fingerHints_ = fingerHints;
        settings_ = settings;
        language_ = language;
        rankUs_ = rankUs;
        updateNotice_ = updateNotice;
        share_ = share;
        emit changed();
    }

    KeyboardNavigator* keyboard = nullptr;

signals:
    // Carries no argument, so it does not tell which property changed; each binding reads its
    // getter again. A new property can reuse it if its setter emits after storing.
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
    QPointer<AuthModel> auth_;
    QPointer<UILoginManager> login_;
    QPointer<UIProfilePanelController> profile_;
    QPointer<UIAvatarManager> avatars_;
    QPointer<FortuneWheelManager> wheel_;
    QPointer<AdMobController> adverts_;
    QPointer<UIResultsFlow> results_;
    QPointer<HighScoreManager> highScores_;
    QPointer<LeaderBoardScreen> leaderBoard_;
    QPointer<UIUserProfile> userProfile_;
    QPointer<SettingsManager> settings_;
    QPointer<LanguageManager> language_;
    QPointer<UIRankUs> rankUs_;
    QPointer<UIUpdateNotification> updateNotice_;
    QPointer<NativeController> share_;
    QPointer<FingerHints> fingerHints_;
    QPointer<DuelsScreen> duels_;
};

} // namespace orb

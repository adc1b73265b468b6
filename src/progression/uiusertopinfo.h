#pragma once
// The top bar: the player's picture, name, level, the ring of experience inside the level, the lifetime
// total, the rank on the experience leaderboard, and the loading bar shown while a game loads. Level
// experience rises with every right answer and levels the player up when the level's threshold is reached.
#include <QColor>
#include <QObject>
#include <QString>
#include <optional>

#include "accounts/playertopbar.h"
#include "gameplay/gametopbar.h"
#include "core/uienums.h"
#include "engine/scene/component.h"

namespace orb {

struct TopInfoSettings {
    Q_GADGET
    Q_PROPERTY(float LevelFactor MEMBER LevelFactor)
    Q_PROPERTY(int LevelKPFactor MEMBER LevelKPFactor)
public:
    float LevelFactor = 1.2f;
    int LevelKPFactor = 500;
    int XPMaxScoreRows = 100; // the experience leaderboard's list length (from the database settings)
};

class UIUserTopInfoAndProgBars : public Component, public PlayerTopBar, public GameTopBar {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY changed)
    Q_PROPERTY(int totalKP READ totalKP NOTIFY changed)
    Q_PROPERTY(double fillAmount READ ringFill WRITE setRingFill NOTIFY ringChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userPicture READ userPicture NOTIFY changed)
    Q_PROPERTY(QString userXPRanking READ userXPRanking NOTIFY changed)
    Q_PROPERTY(QColor rankColor MEMBER rankColor_ NOTIFY rankColorChanged)
    Q_PROPERTY(QColor scoreBadgeColor MEMBER scoreBadgeColor_ NOTIFY scoreBadgeColorChanged)
    Q_PROPERTY(int levelUpGlows READ levelUpGlows NOTIFY levelUpGlowsChanged)
    Q_PROPERTY(bool totalVisible READ totalVisible NOTIFY changed)
    Q_PROPERTY(bool nameVisible READ nameVisible NOTIFY changed)
    Q_PROPERTY(bool aboveOverlays READ aboveOverlays NOTIFY changed)
    Q_PROPERTY(bool interactable READ interactable NOTIFY changed)
    Q_PROPERTY(double loadingFill READ loadingFill NOTIFY loadingChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadingChanged)
public:
    void configure(const TopInfoSettings& s) { settings_ = s; }
    void start() override;

    // Threshold of level L (a level below 1 counts as 1).
    int threshold(int level) const;
    int GetKPProgressBarMax() const override;
    // Adds level experience (never below 0); at most one level is gained per call.
    void UpdateTopProfileKPButton(int questionKP) override;
    void LevelUp(int KPToAddToNextLevel);
    void InitTopProfileButton() override;
    // Sign-out: the guest's bar. The cached picture of the signed-out player goes with it.
    void ResetKPProfile(const QString& signedOutUserId) override;
    void InitTopUserName(const QString& name) override;
    // No value: only a warning. 0: the rank text is cleared. A better position than shown: the rank-up dialog.
    void UpdateTextUserXPRank(std::optional<int> position) override;
    void FlashImageTopMenuScore();
    // A signed-in player's stats go to the hosted database, then the experience rank is asked for and shown.
    void SaveUserDataAndUpdateTopXPRank();
    // The invite reward: exactly enough level experience to pass the next threshold by one point, counted
    // onto the total on screen, then saved.
    void AddXPScoreForInviateReward(int reward) override;
    void ShowTextTotalXPScore(bool value) override;
    void ShowName(bool value) override;
    void ShowTotalScoreAndName(bool value) override;
    void SetScoreToTextTotalXPScore(int value);
    void AddScoreToTextTotalXPScore();
    void IsShowScoreAndNameAtTopOfCanvas(bool value);
    void EnableDisableInteractableTopMenu(bool value);
    void UpdateLoadingProccessBar(float value, const QString& text) override;
    // The signed-in player's picture, as an image source ("" for none).
    void SetUserTopProfileSprite(const QString& picture) override;
    void ResetLoadingProccessBar() override;

    int level() const { return level_; }
    int totalKP() const { return totalKP_; }
    int levelKP() const { return levelKP_; }
    double ringFill() const { return ringFill_; }
    void setRingFill(double f);
    QString userName() const { return userName_; }
    QString userPicture() const { return userPicture_; }
    QString userXPRanking() const { return userXPRanking_; }
    int levelUpGlows() const { return levelUpGlows_; }
    bool totalVisible() const { return totalVisible_; }
    bool nameVisible() const { return nameVisible_; }
    bool aboveOverlays() const { return aboveOverlays_; }
    bool interactable() const { return interactable_; }
    double loadingFill() const { return loadingFill_; }
    QString loadingText() const { return loadingText_; }

signals:
    void changed();
    void ringChanged();
    void rankColorChanged();
    void scoreBadgeColorChanged();
    void levelUpGlowsChanged();
    void loadingChanged();
    // A dialog for the menus to show: the rank-up, a failed save.
    void dialogToShow(const QString& text, EnumDialogMessageType type);

private:
    void reload();
    Routine saveAndRefreshRank(QString userId);
    Routine AddExperienceForInviteReward(int amountToAdd);
    void blink(const char* property, int times, double seconds);
    TopInfoSettings settings_;
    int level_ = 1, levelKP_ = 0, totalKP_ = 0;
    double ringFill_ = 0;
    QString userName_ = tr("Guest");
    bool guestName_ = true; // the name shown is the guest's, in the interface language
    QString userPicture_;
    QString userXPRanking_;
    QColor rankColor_ = Qt::white;
    QColor scoreBadgeColor_ = Qt::white;
    int levelUpGlows_ = 0;
    bool totalVisible_ = true, nameVisible_ = true, aboveOverlays_ = false, interactable_ = true;
    double loadingFill_ = 0;
    QString loadingText_;
};

} // namespace orb

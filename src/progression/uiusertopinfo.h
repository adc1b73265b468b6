#pragma once
// The top bar: the player's level, the ring of experience inside the level, the total experience and the
// name, and the loading bar shown while a game loads. Level experience rises with every right answer and
// levels the player up when the level's threshold is reached.
#include <QObject>
#include <QString>

#include "engine/scene/component.h"

namespace orb {

struct TopInfoSettings {
    Q_GADGET
    Q_PROPERTY(float LevelFactor MEMBER LevelFactor)
    Q_PROPERTY(int LevelKPFactor MEMBER LevelKPFactor)
public:
    float LevelFactor = 1.2f;
    int LevelKPFactor = 500;
};

class UIUserTopInfoAndProgBars : public Component {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY changed)
    Q_PROPERTY(int totalKP READ totalKP NOTIFY changed)
    Q_PROPERTY(double fillAmount READ ringFill WRITE setRingFill NOTIFY ringChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userPicture READ userPicture NOTIFY changed)
    Q_PROPERTY(int xpRank READ xpRank NOTIFY changed)
    Q_PROPERTY(bool totalVisible READ totalVisible NOTIFY changed)
    Q_PROPERTY(bool nameVisible READ nameVisible NOTIFY changed)
    Q_PROPERTY(bool interactable READ interactable NOTIFY changed)
    Q_PROPERTY(double loadingFill READ loadingFill NOTIFY loadingChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadingChanged)
public:
    void configure(const TopInfoSettings& s) { settings_ = s; }
    void start() override { InitTopProfileButton(); }

    // Threshold of level L: truncate(LevelFactor x float(L x LevelKPFactor)), in single precision.
    int threshold(int level) const;
    int GetKPProgressBarMax() const;
    void UpdateTopProfileKPButton(int questionKP);
    void LevelUp(int KPToAddToNextLevel);
    void InitTopProfileButton();
    void ShowTextTotalXPScore(bool value);
    void ShowName(bool value);
    void ShowTotalScoreAndName(bool value);
    void EnableDisableInteractableTopMenu(bool value);
    void UpdateLoadingProccessBar(float value, const QString& text);
    // The signed-in player's name, picture (an image source) and experience position (0: none).
    void InitTopUserName(const QString& name);
    void SetUserTopProfileSprite(const QString& picture);
    void UpdateTextUserXPRank(int position);
    // Sign-out: the guest's level, experience, name and picture.
    void ResetKPProfile();
    void ResetLoadingProccessBar();

    int level() const { return level_; }
    int totalKP() const { return totalKP_; }
    int levelKP() const { return levelKP_; }
    double ringFill() const { return ringFill_; }
    void setRingFill(double f);
    QString userName() const { return userName_; }
    QString userPicture() const { return userPicture_; }
    int xpRank() const { return xpRank_; }
    bool totalVisible() const { return totalVisible_; }
    bool nameVisible() const { return nameVisible_; }
    bool interactable() const { return interactable_; }
    double loadingFill() const { return loadingFill_; }
    QString loadingText() const { return loadingText_; }

signals:
    void changed();
    void ringChanged();
    void loadingChanged();

private:
    void reload();
    TopInfoSettings settings_;
    int level_ = 1, levelKP_ = 0, totalKP_ = 0;
    double ringFill_ = 0;
    QString userName_ = QStringLiteral("Guest");
    QString userPicture_;
    int xpRank_ = 0;
    bool totalVisible_ = true, nameVisible_ = true, interactable_ = true;
    double loadingFill_ = 0;
    QString loadingText_;
};

} // namespace orb

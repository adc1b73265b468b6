#pragma once
// The screens around an artist challenge: the pre-game panel that presents the chosen challenge, and the
// artist part of the three panels after a level (continue, master, game over): picture, name, the five level
// marks, the "+N% RANK" strip, the slide-in of the artist information and the fireworks. It also owns the two
// tab buttons of the challenge screen with its loading and empty-list texts.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QVariantList>

#include "challenges/challengerow.h"
#include "engine/scene/component.h"
#include "engine/time/scope.h"
#include "core/userartistchallenges.h"

namespace orb {

class ChallengesManager;

// One of the four panels; every fill writes all of its fields, so panels can show in any order.
class ArtistPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString artistName MEMBER artistName NOTIFY changed) // plain text
    Q_PROPERTY(QString genreText MEMBER genreText NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString buttonText MEMBER buttonText NOTIFY changed)
    Q_PROPERTY(QString rankStrip MEMBER rankStrip NOTIFY changed)
    Q_PROPERTY(QImage picture MEMBER picture NOTIFY changed) // null until it has come (the frame shows)
    Q_PROPERTY(QString frame MEMBER frame NOTIFY changed)
    Q_PROPERTY(bool tripleLife MEMBER tripleLife NOTIFY changed)
    Q_PROPERTY(orb::LevelDisplay* levels READ levelDisplay CONSTANT)
    // The slide-in: the artist information is hidden, then each part moves from its offset back to 0.
    Q_PROPERTY(bool infoVisible MEMBER infoVisible NOTIFY changed)
    Q_PROPERTY(double nameOffset MEMBER nameOffset NOTIFY changed)
    Q_PROPERTY(double levelsOffset MEMBER levelsOffset NOTIFY changed)
    Q_PROPERTY(double pictureOffset MEMBER pictureOffset NOTIFY changed)
    Q_PROPERTY(double titleScale MEMBER titleScale NOTIFY changed)
    // Bursts being drawn: maps of "template", "x", "y" (canvas units).
    Q_PROPERTY(QVariantList fireworks READ fireworkList NOTIFY fireworksChanged)
public:
    explicit ArtistPanel(QObject* parent = nullptr) : QObject(parent), levels(new LevelDisplay(this)) {}
    LevelDisplay* levelDisplay() const { return levels; }

    QString artistName, genreText, title, buttonText, rankStrip, frame;
    QImage picture;
    QString mbid; // the artist shown
    bool tripleLife = false;
    LevelDisplay* levels;
    bool infoVisible = true;
    double nameOffset = 0, levelsOffset = 0, pictureOffset = 0;
    double titleScale = 1.0;

    // A burst of one firework template at a point of the canvas.
    struct Firework {
        int templateIndex;
        int x, y;
    };
    QList<Firework> fireworks;
    QVariantList fireworkList() const;
    // One filling of the panel: its delayed level blink, slide-in, fireworks and picture load end when the
    // panel is filled again.
    Scope fill;

signals:
    void changed();
    void fireworksChanged();
};

struct UIArtistChallengeManagerSettings {
    Q_GADGET
    Q_PROPERTY(int FireWorksParticle MEMBER FireWorksParticle)
    Q_PROPERTY(double CanvasWidth MEMBER CanvasWidth)
    Q_PROPERTY(double CanvasHeight MEMBER CanvasHeight)
    Q_PROPERTY(double FireworkLifetime MEMBER FireworkLifetime)
public:
    int FireWorksParticle = 3; // firework templates
    double CanvasWidth = 1080;
    double CanvasHeight = 1920;
    double FireworkLifetime = 1.5; // seconds a burst stays drawn
};

class UIArtistChallengeManager : public Component {
    Q_OBJECT
    Q_PROPERTY(orb::ArtistPanel* preGame READ preGame CONSTANT)
    Q_PROPERTY(orb::ArtistPanel* continuePanel READ continuePanel CONSTANT)
    Q_PROPERTY(orb::ArtistPanel* master READ master CONSTANT)
    Q_PROPERTY(orb::ArtistPanel* gameOver READ gameOver CONSTANT)
    Q_PROPERTY(bool tabProgressNewOn READ tabProgressNewOn NOTIFY tabsChanged)
    Q_PROPERTY(bool tabCompletedOn READ tabCompletedOn NOTIFY tabsChanged)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY textsChanged)
    Q_PROPERTY(bool emptyListVisible READ emptyListVisible NOTIFY textsChanged)
public:
    static UIArtistChallengeManager* Instance() { return SingleInstance<UIArtistChallengeManager>::Instance(); }
    explicit UIArtistChallengeManager(QObject* parent = nullptr);
    ~UIArtistChallengeManager() override;
    void awake() override;
    void configure(const UIArtistChallengeManagerSettings& s) { settings = s; }

    // The four row pictures (names of pictures under Graphics/Challenges).
    static inline const QString NewRowArtist = QStringLiteral("NewRowArtist");
    static inline const QString InProgressRowArtist = QStringLiteral("InProgressRowArtist");
    static inline const QString CompletedRowArtist = QStringLiteral("CompletedRowArtist");
    static inline const QString BonusRowArtist = QStringLiteral("BonusRowArtist");

    void FillDataPreGamePanel(UserArtistChallengesClass artistData);
    void FillDataContinueGamePanel(const UserArtistChallengesClass& r, int Level);
    void FillDataArtistCompletedMasterPanel(const UserArtistChallengesClass& r, int Level);
    void FillDataGameOverGamePanel(const UserArtistChallengesClass& r, int Level);
    static QString FillTextPercentageForRankUpStrip(int level);
    // The difficulty name of a level as the panels pass it: beginner, easy, normal, hard, master.
    static QString DifficultyName(int level);

    Q_INVOKABLE void OnClick_TabButtonProgressNew();
    Q_INVOKABLE void OnClick_TabButtonCompleted();
    int ReturnTabSelected() const { return tabCompletedOn_ ? 1 : 0; }

    void setLoadingVisible(bool v);
    void setEmptyListVisible(bool v);
    bool loadingVisible() const { return loadingVisible_; }
    bool emptyListVisible() const { return emptyListVisible_; }
    bool tabProgressNewOn() const { return !tabCompletedOn_; }
    bool tabCompletedOn() const { return tabCompletedOn_; }

    ArtistPanel* preGame() const { return preGame_; }
    ArtistPanel* continuePanel() const { return continue_; }
    ArtistPanel* master() const { return master_; }
    ArtistPanel* gameOver() const { return gameOver_; }

    UIArtistChallengeManagerSettings settings;
    ChallengesManager* challenges = nullptr;
    QRandomGenerator random{QRandomGenerator::securelySeeded()};

signals:
    void tabsChanged();
    void textsChanged();

private:
    Routine AnimateArtistInfo(ArtistPanel* panel);
    Routine InitRandomFireworks(int amount, double waitBetween, ArtistPanel* panel);
    ChallengesManager* catalogue() const;
    void setArtist(ArtistPanel* panel, const UserArtistChallengesClass& r);

    ArtistPanel* preGame_;
    ArtistPanel* continue_;
    ArtistPanel* master_;
    ArtistPanel* gameOver_;
    bool tabCompletedOn_ = false;
    bool loadingVisible_ = false;
    bool emptyListVisible_ = false;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::UIArtistChallengeManagerSettings)

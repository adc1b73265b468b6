#pragma once
// The artist-challenge catalogue: the genre tabs, the player's stored challenges split into in progress and
// completed, the new challenges the service offers for the player's level, and the rows drawn per genre and
// tab. It also owns the daily bonus (a few random artists on the main menu, drawn at noon, kept on the
// device). It is the chosen challenge an artist game plays (ChosenChallenge).
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "challenges/challengerow.h"
#include "engine/device/images.h"
#include "engine/scene/component.h"
#include "core/gamemodel.h"
#include "core/userartistchallenges.h"
#include "gameplay/chosenchallenge.h"

namespace orb {

class APIChallengeController;
class UIArtistChallengeManager;

struct ChallengesManagerSettings {
    Q_GADGET
    Q_PROPERTY(int CompletedArtistChallengeLevel MEMBER CompletedArtistChallengeLevel)
    Q_PROPERTY(int offset MEMBER offset)
    Q_PROPERTY(int Add7MoreBeforeLevel MEMBER Add7MoreBeforeLevel)
    Q_PROPERTY(int HoursForChallengeChange MEMBER HoursForChallengeChange)
    Q_PROPERTY(int ChallengeBonuses MEMBER ChallengeBonuses)
    Q_PROPERTY(double BonusRetrySeconds MEMBER BonusRetrySeconds)
    Q_PROPERTY(QString ColorBonusChallengeTab MEMBER ColorBonusChallengeTab)
    Q_PROPERTY(QString NormalTabColor MEMBER NormalTabColor)
    Q_PROPERTY(QString StorageUrl MEMBER StorageUrl)
public:
    int CompletedArtistChallengeLevel = 5;
    int offset = 10;
    int Add7MoreBeforeLevel = 10; // below this player level the offset is raised by 7
    int HoursForChallengeChange = 24;
    int ChallengeBonuses = 3; // bonus rows on the main menu, the number of artists drawn
    double BonusRetrySeconds = 300; // after an empty or failed draw
    QString ColorBonusChallengeTab = QStringLiteral("#ffb300");
    QString NormalTabColor = QStringLiteral("#5b2a9e");
    // The file storage's download base, ending in "/o/"; empty: the hosted services' address + "/v0/b/orbitune/o/".
    QString StorageUrl;
};

class ChallengesManager : public Component, public ChosenChallenge {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> genreTabs READ genreTabObjects NOTIFY tabsChanged)
    Q_PROPERTY(QList<QObject*> rows READ rowObjects NOTIFY rowsChanged)
    Q_PROPERTY(QList<QObject*> bonusRows READ bonusRowObjects CONSTANT)
    Q_PROPERTY(int selectedGenre READ selectedGenre NOTIFY tabsChanged)
public:
    using Challenges = QList<UserArtistChallengesClass>;

    static ChallengesManager* Instance() { return SingleInstance<ChallengesManager>::Instance(); }
    ~ChallengesManager() override;
    void awake() override;
    void start() override;
    void configure(const ChallengesManagerSettings& s) { settings = s; }

    // The genre as the rows show it: its name in capitals ("HIP_HOP"); "" for an unknown value.
    static QString GenreText(int genreTagId);

    // The catalogue.
    void PopulateChallengesPanelAsync(GameGenreEnum genre, bool IsChallengeBonusClick);
    void GenereateRowsForInProgressAndNew();
    void GenereateRowsForCompleted();
    void OnClick_TabGenre(GameGenreEnum genre);
    void OnClick_Challenge(const UserArtistChallengesClass& artistData);
    void SetIsRefreshChallengesRow(bool value) override { isRefreshChallengesRow = value; }
    UserArtistChallengesClass& ArtistSelectedChallenge() override { return ArtistSelectedChallengeClass; }
    void RefreshChallaengesAndBonusChallengeInCaseOfLoginLogOut();
    QString GetGenreTagsQueryString() const { return tag_ids; }
    void ClearAllListsAndPrefabs();
    bool isFilling() const;

    // The picture of an artist: the cached file, else a download from the file storage (then cached), else
    // the artist's monogram. `callback` gets the picture shown, once.
    Routine GetArtistSprite(QString mbid, QString name, std::function<void(const QImage&)> callback);
    // The artist's initials on a colour drawn from the name, for an artist the storage has no picture of.
    static QImage ArtistMonogram(const QString& name);
    QString ArtistPictureAddress(const QString& mbid) const; // empty for an id that is not acceptable

    // The daily bonus.
    void PopulateChallengeBonusOnMainMenuAsync();
    QList<UserArtistChallengesClass> GetArtistChallengeBonus() const;
    void SaveArtistChallengeBonus(const QList<UserArtistChallengesClass>& list);
    // Real milliseconds until the next draw is due (zero or less: due now). The due moment is the stored
    // noon plus the period on the local wall clock, so a day with a clock change is still due at noon.
    qint64 GetTimeSpanLeftForNewBonusChallenge() const;
    bool isBonusFilling();

    ChallengesManagerSettings settings;
    UserArtistChallengesClass ArtistSelectedChallengeClass;
    QMap<EnumChallengeType, Challenges> updateChallengeDict;
    Challenges UserProgressChallengeList, UserCompletedChallengeList, UserNewChallengesFromList;
    Challenges UserFireBaseDataChallengeList;
    bool isRefreshChallengesRow = false;
    GameGenreEnum selectedGenreEnumFromTab = GameGenreEnum::rock;
    QString tag_ids;
    qint64 ticksForNewChallangeBonus = 0;
    QHash<QString, EnumChallengeBonus> challengeBonusDict;
    int enumGenreBonusTabGenre = 0;
    bool IsFirstTab = true;
    // The last query sent for new challenges (tests read it).
    QString lastNewChallengesQuery;

    // Collaborators, wired by the composition root (found by type when left empty).
    APIChallengeController* api = nullptr;
    UIArtistChallengeManager* screen = nullptr;
    // Whether the challenge screen is the one showing (set by the composition root).
    std::function<bool()> isChallengeScreenActive;

    QList<ChallengeRow*> shownRows() const { return shown_; }
    QList<ChallengeRow*> bonusRowItems() const { return bonusRows_; }
    QList<GenreTab*> tabs() const { return tabs_; }
    int selectedGenre() const { return int(selectedGenreEnumFromTab); }

signals:
    void tabsChanged();
    void rowsChanged();
    // A row was pressed: the pre-game panel is to open with this challenge.
    void challengeChosen(const orb::UserArtistChallengesClass& artistData);
    // The sign-in row was pressed.
    void loginRequested();
    // A bonus row on the main menu was pressed: the challenge screen is to open on this genre.
    void bonusRowPressed(int genre);
    // The daily-bonus notification: cancel the pending one; schedule one after `minutes`.
    void cancelDailyBonusNotification();
    void scheduleDailyBonusNotification(const QString& title, const QString& text, double minutes);

private:
    enum class Tab { ProgressNew, Completed };
    struct Container {
        QList<ChallengeRow*> rows;
    };
    Routine fill(GameGenreEnum genre);
    Routine bonusFill();
    void generateGenreTabs();
    void destroyGenreTabs();
    void destroyContainers();
    // The container of the selected genre in a tab, made when missing; nullptr when it exists already.
    Container* createOrReUseGenreContainer(Tab tab);
    void show(Tab tab);
    ChallengeRow* addRow(Container& c);
    void drawRow(ChallengeRow* row, UserArtistChallengesClass r, EnumChallengeType type);
    void loadPicture(ChallengeRow* row);
    bool signedIn() const;
    QString userId() const;
    int playerLevel() const;
    bool hasGenre(const Challenges& list, GameGenreEnum genre) const;
    void hideBonusRows();
    QList<QObject*> genreTabObjects() const;
    QList<QObject*> rowObjects() const;
    QList<QObject*> bonusRowObjects() const;

    QList<GenreTab*> tabs_;
    QHash<int, Container*> progressNew_, completed_;
    QList<ChallengeRow*> shown_;
    QList<ChallengeRow*> bonusRows_;
    RoutineHost::Id fillId_ = 0, bonusId_ = 0;
    bool filling_ = false;
    TimedCalls::Id bonusRetry_ = 0;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::ChallengesManagerSettings)

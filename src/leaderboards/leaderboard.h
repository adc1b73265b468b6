#pragma once
// LeaderBoard: what the genre, experience and tournament panels share — filling the shared screen from a
// memory cache or a database read, drawing a row (rank, crown on the top three, the player's own row
// highlighted and scrolled to, flag, picture), the extra row of a player outside the list, loading the
// players' pictures, and opening a player's profile card from a row.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "core/accountrecords.h"
#include "engine/scene/component.h"
#include "leaderboards/leaderboardrow.h"
#include "leaderboards/leaderboardscreen.h"
#include "engine/time/scope.h"
#include "engine/time/task.h"

namespace orb {

class UIUserProfile;

struct LeaderBoardSettings {
    Q_GADGET
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(int MaxScoreRows MEMBER MaxScoreRows)
    Q_PROPERTY(bool IsFirstTab MEMBER IsFirstTab)
    Q_PROPERTY(QString YourUserIdHighlightColor MEMBER YourUserIdHighlightColor)
    Q_PROPERTY(QStringList FirstPlacesCrownColor MEMBER FirstPlacesCrownColor)
    Q_PROPERTY(QString Above100Color MEMBER Above100Color)
    Q_PROPERTY(QString Above100BackSprite MEMBER Above100BackSprite)
public:
    QString Title;
    int MaxScoreRows = 100;   // the length of the panel's top list (genre and experience: the database's values)
    bool IsFirstTab = false;  // this panel's first tab starts selected
    QString YourUserIdHighlightColor = QStringLiteral("#ffd23f");
    QStringList FirstPlacesCrownColor{QStringLiteral("#ffc629"), QStringLiteral("#c9d1dc"), QStringLiteral("#d9884a")};
    QString Above100Color = QStringLiteral("#5a2ca0");
    QString Above100BackSprite;
};

class LeaderBoard : public Component {
    Q_OBJECT
public:
    void configure(const LeaderBoardSettings& s) { settings = s; }

    LeaderBoardSettings settings;
    LeaderBoardScreen* screen = nullptr;
    // The menus' current screen visit: the profile card's fill lasts no longer (set by the scene).
    std::function<Scope&()> screenVisit;
    UIUserProfile* userProfile = nullptr;
    // The memory cache: rows per list key, kept for the run.
    QHash<QString, QList<LeaderBoardRow>> updateGenrerDict;
    // The row to scroll into view after a fill.
    QPointer<LeaderBoardRowPrefab> targetToAutoScoll;

    static QString GetCountrySpriteByName(const QString& country);
    // The extra row below the list while it is shown (any panel's), else nullptr.
    LeaderBoardRowPrefab* P_LeaderBoardXPRowPrefabAbove100() const { return screen ? screen->extraRow() : nullptr; }
    void ClearCurrentLeaderBoard();
    // Fills the profile card from the row and opens it; a failed read shows why and opens nothing.
    Task<void> OnClick_UserProfileAsync(QPointer<LeaderBoardRowPrefab> row);
    // Puts the player's picture into the row and into the cached record (key, index) once it has loaded:
    // from the picture cache, or downloaded and cached. Rows destroyed meanwhile are left alone.
    Routine GetUserProfileSprite(QString userid, QUrl photoUrl, QPointer<LeaderBoardRowPrefab> target, QString key,
                                 int index);

signals:
    // The profile card asked for from a row is filled: the menus open it.
    void profileCardFilled();

protected:
    // What every tab press does before its panel fills: the scroll stops, the list kind and title change,
    // this panel's downloads stop, the tap sounds and the pressed tab becomes the selected one.
    void PressTab(LeaderBoardTab* tab, ActiveHighScorePanelEnum panel, bool roundTitleShown);
    // One fill of the screen with the list under `key` (read with `read` when not cached).
    Task<void> Populate(QString key, std::function<Task<QList<LeaderBoardRow>>()> read,
                        std::function<void()> retry);
    // The look of this panel's rows and what happens around a fill.
    virtual bool roundShown() const { return true; }
    virtual Task<void> onFirstCached(const QString& key) { return completedTask(); }
    virtual bool wantsExtraRow() const { return false; }
    virtual QString extraRowScore() const { return {}; }

    static QString signedInUserId();
    // The read of a list while the game has no database: it fails like a failed read.
    static Task<QList<LeaderBoardRow>> NoDatabase();
    // The picture of a row: a built-in avatar at once, a web picture through GetUserProfileSprite.
    void showPhoto(LeaderBoardRowPrefab* row, const LeaderBoardRow& r, const QString& key, int index);

private:
    LeaderBoardRowPrefab* DrawRow(const LeaderBoardRow& r, int k, const QString& key, int index);
    void AddExtraRow();
};

} // namespace orb

Q_DECLARE_METATYPE(orb::LeaderBoardSettings)

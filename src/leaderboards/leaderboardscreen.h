#pragma once
// The leaderboard screen the three leaderboard panels share: one tab strip with one selected tab, one title,
// one loading text, one list of drawn rows (plus the extra row of a player outside the list) and its scroll
// position. A fill of any panel takes the screen over; a later fill supersedes an earlier one, whose
// remaining steps then change nothing.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "core/uienums.h"
#include "engine/scene/component.h"
#include "leaderboards/leaderboardrow.h"
#include "engine/base/json.h"

namespace orb {

class LeaderBoard;

namespace leaderboardenums {
Q_NAMESPACE
// Which list the screen shows; reopening the screen on the experience list reads it again.
enum class ActiveHighScorePanelEnum : int {
    GlobalLeaderBoard = 0,
    GlobalXPleaderBoard = 1,
    LocalLogHighScore = 2,
    TournamentStandings = 3,
};
Q_ENUM_NS(ActiveHighScorePanelEnum)
} // namespace leaderboardenums
using leaderboardenums::ActiveHighScorePanelEnum;

// One tab button: a text, an icon and whether its highlight is on.
class LeaderBoardTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text CONSTANT)   // the board's key ("XP", "rock", "daily")
    Q_PROPERTY(QString label MEMBER label CONSTANT) // what players read, in the interface language
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected NOTIFY selectedChanged)
public:
    using QObject::QObject;
    void setSelected(bool on)
    {
        selected = on;
        emit selectedChanged();
    }
    QString text;
    QString label;
    QString icon;
    bool selected = false;
    std::function<void(LeaderBoardTab*)> press;

signals:
    void selectedChanged();
};

struct LeaderBoardScreenSettings {
    Q_GADGET
    Q_PROPERTY(double RowHeight MEMBER RowHeight)
    Q_PROPERTY(double ViewportHeight MEMBER ViewportHeight)
    Q_PROPERTY(QString TextLoading MEMBER TextLoading)
    Q_PROPERTY(QString TextReadFailed MEMBER TextReadFailed)
    Q_PROPERTY(QString TextProfileReadFailed MEMBER TextProfileReadFailed)
public:
    double RowHeight = 150;
    double ViewportHeight = 1250;
    QString TextLoading = QStringLiteral("Loading...");
    QString TextReadFailed = QStringLiteral("The leaderboard could not be loaded. Check your internet connection.");
    QString TextProfileReadFailed = QStringLiteral("The player's challenges could not be loaded. Check your internet connection.");
};

class LeaderBoardScreen : public Component {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY changed)
    // A read ended with no row at all: the list says so rather than stay blank.
    Q_PROPERTY(bool emptyVisible MEMBER empty_ NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(bool tabsInteractable READ tabsInteractable NOTIFY changed)
    Q_PROPERTY(bool roundTitleVisible READ roundTitleVisible NOTIFY changed)
    Q_PROPERTY(QList<QObject*> tabs READ tabObjects NOTIFY tabsChanged)
    Q_PROPERTY(QList<QObject*> rows READ rowObjects NOTIFY rowsChanged)
    Q_PROPERTY(double contentY READ contentY WRITE setContentY NOTIFY contentYChanged)
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(double viewportHeight READ viewportHeight CONSTANT)
public:
    ~LeaderBoardScreen() override;
    static LeaderBoardScreen* Instance();
    void awake() override;
    void configure(const LeaderBoardScreenSettings& settings) { settings_ = settings; }

    ActiveHighScorePanelEnum ActiveHighScorePanel = ActiveHighScorePanelEnum::GlobalLeaderBoard;

    // Tabs. The selected tab is one for all panels (imagePreviousButton).
    LeaderBoardTab* addTab(const QString& text, const QString& label, const QString& icon,
                           std::function<void(LeaderBoardTab*)> press, bool asFirst = false);
    void selectTab(LeaderBoardTab* tab);
    LeaderBoardTab* selectedTab() const { return selected_; }
    QList<LeaderBoardTab*> tabList() const { return tabs_; }
    Q_INVOKABLE void OnClick_Tab(int index);
    Q_INVOKABLE void OnClick_Row(int index);

    // Fills. beginFill makes `drawer` the panel whose rows are shown and returns the fill's number.
    quint64 beginFill(LeaderBoard* drawer);
    bool isCurrentFill(quint64 fill) const { return fill == fill_; }
    void setTitle(const QString& title);
    void setLoading(bool loading);   // the loading text on, the tab strip not interactable
    void setRoundTitleVisible(bool visible);
    void setEmpty(bool empty);
    // The failed fill to repeat when the screen opens next.
    void setRetry(std::function<void()> retry) { retry_ = std::move(retry); }
    // A NoInternet dialog: a list (or, for the profile card, a player's challenges) could not be read.
    void ShowReadFailed(bool profile = false);

    // The shared row list (scoreRowsList) and the extra row; rows are published in one go.
    LeaderBoardRowPrefab* newRow();
    void AddScoreRowToList(LeaderBoardRowPrefab* row) { rows_.append(row); }
    void setExtraRow(LeaderBoardRowPrefab* row) { extraRow_ = row; }
    LeaderBoardRowPrefab* extraRow() const { return extraRow_; }
    void publishRows() { emit rowsChanged(); }
    void ClearCurrentLeaderBoard();
    QList<LeaderBoardRowPrefab*> rowList() const;   // the drawn rows, the extra row last

    // Scrolls the list at the end of the frame so that `row` comes into view ("leader_snap", 1 s).
    void SnapTo(LeaderBoardRowPrefab* row);
    // The screen has slid in: the experience list is read again, or a failed read is repeated.
    void Opened();

    QString title() const { return title_; }
    bool loadingVisible() const { return loading_; }
    QString loadingText() const { return settings_.TextLoading; }
    bool tabsInteractable() const { return !loading_; }
    bool roundTitleVisible() const { return roundTitle_; }
    QList<QObject*> tabObjects() const;
    QList<QObject*> rowObjects() const;
    double contentY() const { return contentY_; }
    void setContentY(double y);
    double rowHeight() const { return settings_.RowHeight; }
    double viewportHeight() const { return settings_.ViewportHeight; }

signals:
    void changed();
    void tabsChanged();
    void rowsChanged();
    void contentYChanged();
    // A dialog for the menus to show: a list or profile that could not be read.
    void dialogToShow(const QString& text, EnumDialogMessageType type);

private:
    LeaderBoardScreenSettings settings_;
    QList<LeaderBoardTab*> tabs_;
    QPointer<LeaderBoardTab> selected_;
    QList<LeaderBoardRowPrefab*> rows_;
    LeaderBoardRowPrefab* extraRow_ = nullptr;
    QPointer<LeaderBoard> drawer_;
    quint64 fill_ = 0;
    QString title_;
    bool loading_ = false;
    bool empty_ = false;
    bool roundTitle_ = true;
    double contentY_ = 0;
    std::function<void()> retry_;
};

} // namespace orb

Q_DECLARE_METATYPE(orb::LeaderBoardScreenSettings)

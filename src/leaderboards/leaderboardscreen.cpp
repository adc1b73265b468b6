#include "leaderboards/leaderboardscreen.h"
#include "core/scenetext.h"

#include <algorithm>

#include "leaderboards/leaderboard.h"
#include "leaderboards/leaderboardxpmanager.h"
#include "engine/base/log.h"
#include "engine/time/tween.h"

namespace orb {

namespace {
const QString kSnapId = QStringLiteral("leader_snap");

// Both pointers are guarded because the screen or the row can be deleted before the frame ends. A
// row that is no longer listed ends the routine without scrolling.
Routine snapAtEndOfFrame(QPointer<LeaderBoardScreen> screen, QPointer<LeaderBoardRowPrefab> row)
{
    co_await endOfFrame();
    if (!screen || !row)
        co_return;
    const int index = int(screen->rowList().indexOf(row.data()));
    if (index < 0)
        co_return;
    const double h = screen->rowHeight();
    const double view = screen->viewportHeight();
    const double top = index * h;
    if (top >= screen->contentY() && top + h <= screen->contentY() + view)
        co_return;   // already in view
    // Never negative, even when the rows are shorter than the view, since std::clamp needs its
    // upper bound to be at least the lower one.
    const double end = std::max(0.0, screen->rowList().size() * h - view);
    // Centres the row within the scroll range. With rows of 150, a view of 1250 and 100 rows, end
    // is 13750: row 50 has top 7500 and goes to 6950, row 99 would go to 14300 and stops at 13750.
    const double goal = std::clamp(top - (view - h) / 2, 0.0, end);
    tweens::to(screen, "contentY", goal, 1.0).ease(Ease::InSine).id(kSnapId).linkTo(screen);
}
} // namespace

LeaderBoardScreen::~LeaderBoardScreen()
{
    SingleInstance<LeaderBoardScreen>::release(this);
}

LeaderBoardScreen* LeaderBoardScreen::Instance()
{
    return SingleInstance<LeaderBoardScreen>::Instance();
}

void LeaderBoardScreen::awake()
{
    if (!SingleInstance<LeaderBoardScreen>::claim(this))
        destroyNode();
}

LeaderBoardTab* LeaderBoardScreen::addTab(const QString& text, const QString& label, const QString& icon,
                                          std::function<void(LeaderBoardTab*)> press, bool asFirst)
{
    auto* tab = new LeaderBoardTab(this);
    tab->text = text;
    tab->label = label;
    tab->icon = icon;
    tab->press = std::move(press);
    if (asFirst)
        tabs_.prepend(tab);
    else
        tabs_.append(tab);
    emit tabsChanged();
    return tab;
}

void LeaderBoardScreen::selectTab(LeaderBoardTab* tab)
{
    // The old highlight goes off before the new one comes on, so pressing the selected tab again
    // leaves it on. A null tab just clears the selection.
    if (selected_)
        selected_->setSelected(false);
    selected_ = tab;
    if (tab)
        tab->setSelected(true);
}

void LeaderBoardScreen::OnClick_Tab(int index)
{
    // The strip is not interactable while a list loads.
    if (loading_ || index < 0 || index >= tabs_.size() || !tabs_[index]->press)
        return;
    tabs_[index]->press(tabs_[index]);
}

void LeaderBoardScreen::OnClick_Row(int index)
{
    // Uses the same combined list that QML draws, so the index just past the normal rows is the
    // extra row.
    const QList<LeaderBoardRowPrefab*> rows = rowList();
    if (index < 0 || index >= rows.size() || !rows[index]->clickable || !drawer_)
        return;
    drawer_->OnClick_UserProfileAsync(rows[index]);
}

quint64 LeaderBoardScreen::beginFill(LeaderBoard* drawer)
{
    if (drawer_ && drawer_ != drawer)
        drawer_->routines().stopAll();   // the other panel's picture downloads and scrolling
    drawer_ = drawer;
    retry_ = nullptr;
    setEmpty(false);
    return ++fill_;
}

void LeaderBoardScreen::setTitle(const QString& title)
{
    title_ = title;
    emit changed();
}

void LeaderBoardScreen::setLoading(bool loading)
{
    loading_ = loading;
    emit changed();
}

void LeaderBoardScreen::setEmpty(bool empty)
{
    empty_ = empty;
    emit changed();
}

void LeaderBoardScreen::setRoundTitleVisible(bool visible)
{
    roundTitle_ = visible;
    emit changed();
}

void LeaderBoardScreen::ShowReadFailed(bool profile)
{
    emit dialogToShow(sceneText(profile ? settings_.TextProfileReadFailed : settings_.TextReadFailed),
                      EnumDialogMessageType::NoInternet);
}

LeaderBoardRowPrefab* LeaderBoardScreen::newRow()
{
    return new LeaderBoardRowPrefab(this);
}

void LeaderBoardScreen::ClearCurrentLeaderBoard()
{
    // The rows are deleted last: QML must first hear through rowsChanged that the list is empty,
    // or it could still hold pointers to deleted rows.
    QList<LeaderBoardRowPrefab*> gone = rows_;
    if (extraRow_)
        gone.append(extraRow_);
    rows_.clear();
    extraRow_ = nullptr;
    // The scroll animation has to end before the position is reset, or it would go on moving the
    // emptied list.
    tweens::kill(kSnapId);
    setContentY(0);
    emit rowsChanged();
    qDeleteAll(gone);
}

QList<LeaderBoardRowPrefab*> LeaderBoardScreen::rowList() const
{
    QList<LeaderBoardRowPrefab*> out = rows_;
    if (extraRow_)
        out.append(extraRow_);
    return out;
}

QList<QObject*> LeaderBoardScreen::tabObjects() const
{
    return QList<QObject*>(tabs_.cbegin(), tabs_.cend());
}

QList<QObject*> LeaderBoardScreen::rowObjects() const
{
    const QList<LeaderBoardRowPrefab*> rows = rowList();
    return QList<QObject*>(rows.cbegin(), rows.cend());
}

void LeaderBoardScreen::setContentY(double y)
{
    // qFuzzyCompare compares relative to the size of its arguments and is of no use near 0, so
    // both are shifted by 1. Skipping equal values also avoids needless change signals.
    if (qFuzzyCompare(contentY_ + 1, y + 1))
        return;
    contentY_ = y;
    emit contentYChanged();
}

void LeaderBoardScreen::SnapTo(LeaderBoardRowPrefab* row)
{
    routines().start(snapAtEndOfFrame(this, row));
}

void LeaderBoardScreen::Opened()
{
    if (retry_) {
        log::info(QStringLiteral("Reading the leaderboard again after a failed read"));
        // The callback is moved out before it runs because the repeated fill may assign retry_
        // through beginFill or setRetry, which would destroy the function while it is executing.
        auto retry = std::move(retry_);
        retry();
        return;
    }
    if (ActiveHighScorePanel == ActiveHighScorePanelEnum::GlobalXPleaderBoard)
        if (LeaderBoardXPManager* xp = LeaderBoardXPManager::Instance())
            xp->PopulateXPLeaderBoardPanelAsync();
}

} // namespace orb

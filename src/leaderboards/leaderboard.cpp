#include "leaderboards/leaderboard.h"
#include "core/scenetext.h"

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "core/datacontroller.h"
#include "core/soundcontroller.h"
#include "leaderboards/leaderboardpictures.h"
#include "leaderboards/uiuserprofile.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/media/pictures.h"
#include "engine/time/tween.h"

namespace orb {

QString LeaderBoard::GetCountrySpriteByName(const QString& country)
{
    return LeaderBoardPictures::flagFor(country);
}

QString LeaderBoard::signedInUserId()
{
    const AuthModel* auth = AuthModel::Instance();
    // An empty result means nobody is signed in; callers test for that before comparing ids.
    return auth && auth->IsLoggedIn() ? auth->UserLoginDetails.userId : QString();
}

Task<QList<LeaderBoardRow>> LeaderBoard::NoDatabase()
{
    throw DatabaseError(QStringLiteral("the database is not available"));
    // Never reached, but it makes this function a coroutine, so the failure belongs to the
    // returned task like that of a real read.
    co_return {};
}

// Needs a screen. Populate sets the title and stops the routines again, because a retry starts
// there without a tab press.
void LeaderBoard::PressTab(LeaderBoardTab* tab, ActiveHighScorePanelEnum panel, bool roundTitleShown)
{
    tweens::kill(QStringLiteral("leader_snap"));
    screen->ActiveHighScorePanel = panel;
    screen->setTitle(sceneText(settings.Title));
    routines().stopAll();
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("avatar_tap"));
    screen->selectTab(tab);
    screen->setRoundTitleVisible(roundTitleShown);
}

void LeaderBoard::ClearCurrentLeaderBoard()
{
    if (screen)
        screen->ClearCurrentLeaderBoard();
}

Task<void> LeaderBoard::Populate(QString key, std::function<Task<QList<LeaderBoardRow>>()> read,
                                 std::function<void()> retry)
{
    if (!screen)
        co_return;
    QPointer<LeaderBoard> self(this);
    QPointer<LeaderBoardScreen> s(screen);
    routines().stopAll();   // this panel's picture downloads and scrolling of the rows about to go
    const quint64 fill = s->beginFill(this);
    auto superseded = [&] { return !self || !s || !s->isCurrentFill(fill); };

    targetToAutoScoll = nullptr;
    s->setTitle(sceneText(settings.Title));
    ClearCurrentLeaderBoard();

    const bool wasCached = updateGenrerDict.contains(key);
    QList<LeaderBoardRow> list;
    if (wasCached) {
        log::info(QStringLiteral("Loading Global Leaderboard from memory"));
        list = updateGenrerDict.value(key);
    } else {
        s->setLoading(true);
        bool failed = false;
        try {
            list = co_await read();
        } catch (const std::exception& e) {
            log::error(QStringLiteral("Reading the leaderboard %1 failed: %2").arg(key, QString::fromUtf8(e.what())));
            failed = true;
        }
        if (superseded())
            co_return;
        if (failed) {
            // Nothing stays locked: the tabs work again and the next opening reads once more.
            s->setLoading(false);
            s->setRetry(std::move(retry));
            s->ShowReadFailed();
            co_return;
        }
    }

    if (!list.isEmpty()) {
        if (!wasCached)
            updateGenrerDict.insert(key, list);
        for (int i = int(list.size()) - 1, k = 0; i >= 0; --i, ++k)
            s->AddScoreRowToList(DrawRow(list[i], k, key, i));
        if (!targetToAutoScoll && wantsExtraRow() && !signedInUserId().isEmpty())
            AddExtraRow();
        s->publishRows();
        if (!wasCached) {
            co_await onFirstCached(key);
            if (superseded())
                co_return;
        }
    }

    s->setEmpty(list.isEmpty());
    s->setLoading(false);
    if (targetToAutoScoll)
        s->SnapTo(targetToAutoScoll);
}

LeaderBoardRowPrefab* LeaderBoard::DrawRow(const LeaderBoardRow& r, int k, const QString& key, int index)
{
    LeaderBoardRowPrefab* row = screen->newRow();
    row->crownVisible = false;
    // Ranks 1 to 3 have k from 0 to 2. If fewer colours are configured, value(k) gives an empty
    // string instead of reading past the end.
    if (k <= 2) {
        row->bold = true;
        row->crownVisible = true;
        row->crownColor = QColor(settings.FirstPlacesCrownColor.value(k));
    }
    row->NumberText = QString::number(k + 1);
    row->UserLevel = QString::number(r.level);
    const QString own = signedInUserId();
    // Without the empty test, a signed-out player would match a row that has no user id.
    if (!own.isEmpty() && r.UserId == own) {
        targetToAutoScoll = row;
        row->textColor = row->scoreColor = QColor(settings.YourUserIdHighlightColor);
    }
    row->NameText = r.name;
    row->CountryImage = GetCountrySpriteByName(r.country);
    row->ScoreText = QString::number(r.score);
    row->RoundText = QString::number(r.round);
    row->roundVisible = roundShown();
    row->UserId = r.UserId;
    showPhoto(row, r, key, index);
    return row;
}

void LeaderBoard::showPhoto(LeaderBoardRowPrefab* row, const LeaderBoardRow& r, const QString& key, int index)
{
    const LeaderBoardPictures::Photo photo = LeaderBoardPictures::photoFor(r.photourl);
    row->PhotoSource = photo.resource;
    // A picture kept in the cached record is used at once, so filling again from memory starts no
    // second download for it.
    if (!r.sprite.isNull())
        row->Photo = r.sprite.texture;
    else if (photo.web)
        routines().start(GetUserProfileSprite(r.UserId, *photo.web, row, key, index));
}

void LeaderBoard::AddExtraRow()
{
    const AuthModel* auth = AuthModel::Instance();
    const DataController* data = DataController::Instance();
    if (!auth)
        return;
    const UserLoginDetails& me = auth->UserLoginDetails;
    LeaderBoardRowPrefab* row = screen->newRow();
    row->rankFitsBox = true;
    row->crownVisible = false;
    row->roundVisible = false;
    row->clickable = false;
    // With the default limit of 100 this reads "100+".
    row->NumberText = QString::number(settings.MaxScoreRows) + QLatin1Char('+');
    row->UserLevel = QString::number(data ? data->UserLevel() : 0);
    row->NameText = me.name;
    row->CountryImage = GetCountrySpriteByName(me.country);
    row->ScoreText = extraRowScore();
    row->UserId = me.userId;
    row->backColor = QColor(settings.Above100Color);
    row->backSprite = settings.Above100BackSprite;
    LeaderBoardRow self;
    self.UserId = me.userId;
    self.photourl = me.photoUrl;
    // The extra row has no cached record. Index -1 fails the range test in GetUserProfileSprite,
    // so the picture goes to the row only.
    showPhoto(row, self, QString(), -1);
    screen->setExtraRow(row);
    targetToAutoScoll = row;
}

// The arguments are held by value because the routine outlives its caller, and the row pointer
// turns null if the row is destroyed during the download.
Routine LeaderBoard::GetUserProfileSprite(QString userid, QUrl photoUrl, QPointer<LeaderBoardRowPrefab> target,
                                          QString key, int index)
{
    DataController* data = DataController::Instance();
    // The id becomes a file name, so one that checkId does not accept gets no picture.
    const std::optional<QString> uid = checkId(IdKind::UserId, userid);
    if (!data || !uid)
        co_return;
    const QString file = *uid + QStringLiteral(".png");
    const std::optional<QImage> picture =
        co_await cachedPicture(data->GetPersistanceFolderAndFileName(file, EnumPersistentFolders::userprofiles), photoUrl);
    if (!picture) {
        log::error(QStringLiteral("The picture %1 could not be loaded").arg(file));
        co_return;
    }
    // The record only while the cache still holds the same player at that place (a change notice may
    // have replaced the list meanwhile).
    auto cached = updateGenrerDict.find(key);
    if (cached != updateGenrerDict.end() && index >= 0 && index < cached->size() && (*cached)[index].UserId == userid)
        (*cached)[index].sprite = Sprite{*picture, QRectF(QPointF(0, 0), picture->size()), QPointF(0.5, 0.5)};
    if (target)
        target->setPhoto(*picture);
}

Task<void> LeaderBoard::OnClick_UserProfileAsync(QPointer<LeaderBoardRowPrefab> row)
{
    if (!row || !userProfile || !screenVisit)
        co_return;
    // The card opens on the leaderboard it was asked from: a visit that has ended by the answer opens nothing.
    Scope& visit = screenVisit();
    try {
        co_await visit.watch(userProfile->PopulateFieldsAsync(row));
    } catch (const std::exception& e) {
        log::error(QStringLiteral("Reading the player's challenges failed: %1").arg(QString::fromUtf8(e.what())));
        if (screen)
            screen->ShowReadFailed(true);
        co_return;
    }
    emit profileCardFilled();
}

} // namespace orb

#include "challenges/challengesmanager.h"

#include <QFont>
#include <QMetaEnum>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "accounts/authmodel.h"
#include "accounts/databasemodel.h"
#include "challenges/uiartistchallengemanager.h"
#include "core/datacontroller.h"
#include "core/scenetext.h"
#include "core/soundcontroller.h"
#include "core/ticks.h"
#include "core/utilitiescontroller.h"
#include "engine/base/ids.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/media/pictures.h"
#include "engine/scene/scene.h"
#include "engine/time/wallclock.h"
#include "services/apichallengecontroller.h"

namespace orb {

namespace {
// One hour is 3,600 seconds of 10,000,000 ticks, so a tick is 100 nanoseconds.
constexpr qint64 kTicksPerHour = 36'000'000'000;
const QString kWhite = QStringLiteral("#ffffff");

QList<int> genreValues()
{
    // The enum lists its keys in the order they were declared; sorting by value fixes the tab
    // order and makes the lowest genre the one selected at first.
    const QMetaEnum genres = QMetaEnum::fromType<GameGenreEnum>();
    QList<int> values;
    for (int i = 0; i < genres.keyCount(); ++i)
        values << genres.value(i);
    std::sort(values.begin(), values.end());
    return values;
}

void sortByGenre(QList<UserArtistChallengesClass>& list)
{
    // The stable sort keeps the incoming order of artists within one genre.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.genre_tag_id < b.genre_tag_id; });
}

template <class T>
QList<QObject*> objects(const QList<T*>& items)
{
    // A list of derived pointers does not convert to a list of QObject pointers, so the pointers
    // are copied one by one. Ownership stays where it was.
    QList<QObject*> out;
    for (T* t : items)
        out << t;
    return out;
}
} // namespace

ChallengesManager::~ChallengesManager() { SingleInstance<ChallengesManager>::release(this); }

void ChallengesManager::awake()
{
    // A manager that cannot claim the single instance removes its own node.
    if (!SingleInstance<ChallengesManager>::claim(this))
        destroyNode();
}

void ChallengesManager::start()
{
    // With 24 hours this gives 864,000,000,000 ticks, the span added to the stored bonus date.
    ticksForNewChallangeBonus = qint64(settings.HoursForChallengeChange) * kTicksPerHour;
    tag_ids = APIChallengeController::AllGenresTagFragment();
    // The client and the screen are looked up only when they are still null, so values set before
    // start() are kept.
    if (!api)
        api = SceneManager::instance().findObjectOfType<APIChallengeController>();
    if (!screen)
        screen = UIArtistChallengeManager::Instance();
    // The bonus rows are made once, hidden, and reused by each bonus filling. Their number is also
    // the number of artists asked from the service.
    for (int i = 0; i < settings.ChallengeBonuses; ++i) {
        auto* row = new ChallengeRow(this);
        row->visible = false;
        row->background = UIArtistChallengeManager::BonusRowArtist;
        row->bonus = true;
        bonusRows_ << row;
    }
    if (AuthModel* auth = AuthModel::Instance()) {
        connect(auth, &AuthModel::signedInOrOut, this, [this] { RefreshChallaengesAndBonusChallengeInCaseOfLoginLogOut(); });
    }
}

QString ChallengesManager::GenreText(int genreTagId)
{
    const char* key = QMetaEnum::fromType<GameGenreEnum>().valueToKey(genreTagId);
    return key ? genreName(QString::fromLatin1(key)) : QString();
}

bool ChallengesManager::signedIn() const
{
    // Three things must hold: the model says logged in, it has a user id, and the auth client's
    // current user has that same id. Without an auth client the first two decide.
    const AuthModel* auth = AuthModel::Instance();
    if (!auth || !auth->IsLoggedIn() || auth->UserLoginDetails.userId.isEmpty())
        return false;
    // The details may outlive a sign-out; the auth client knows who is signed in now.
    if (!auth->auth)
        return true;
    const std::optional<AuthUser> user = auth->auth->currentUser();
    return user && user->uid == auth->UserLoginDetails.userId;
}

QString ChallengesManager::userId() const
{
    const AuthModel* auth = AuthModel::Instance();
    return auth ? auth->UserLoginDetails.userId : QString();
}

int ChallengesManager::playerLevel() const
{
    // Without a data controller the player counts as level 1, so artists of a higher rank are
    // locked.
    const DataController* data = DataController::Instance();
    return data ? data->UserLevel() : 1;
}

bool ChallengesManager::hasGenre(const Challenges& list, GameGenreEnum genre) const
{
    return std::any_of(list.begin(), list.end(), [genre](const auto& r) { return r.genre_tag_id == int(genre); });
}

QList<QObject*> ChallengesManager::genreTabObjects() const { return objects(tabs_); }
QList<QObject*> ChallengesManager::rowObjects() const { return objects(shown_); }
QList<QObject*> ChallengesManager::bonusRowObjects() const { return objects(bonusRows_); }

bool ChallengesManager::isFilling() const { return filling_; }
// The id is zero until a bonus filling has been started, and is tested first for that reason.
bool ChallengesManager::isBonusFilling() { return bonusId_ && routines().isRunning(bonusId_); }

// ---- genre tabs ----------------------------------------------------------------------------------------

void ChallengesManager::generateGenreTabs()
{
    if (!tabs_.isEmpty())
        return;
    for (int genre : genreValues()) {
        auto* tab = new GenreTab(this);
        tab->genre = genre;
        tab->text = GenreText(genre);
        tab->isBonusTab = genre == enumGenreBonusTabGenre;
        if (IsFirstTab) {
            selectedGenreEnumFromTab = GameGenreEnum(genre);
            IsFirstTab = false;
        }
        tab->onClick = [this](GenreTab& t) { OnClick_TabGenre(GameGenreEnum(t.genre)); };
        tabs_ << tab;
    }
    for (GenreTab* tab : tabs_) {
        tab->highlighted = tab->genre == int(selectedGenreEnumFromTab);
        tab->color = tab->highlighted ? kWhite : tab->isBonusTab ? settings.ColorBonusChallengeTab : settings.NormalTabColor;
    }
    emit tabsChanged();
}

void ChallengesManager::destroyGenreTabs()
{
    for (GenreTab* tab : tabs_) {
        log::info(QStringLiteral("Removing the genre tab ") + tab->text);
        // deleteLater() keeps the object alive until the event loop runs again, while tabs_ is
        // emptied now so that nothing here uses it any more.
        tab->deleteLater();
    }
    tabs_.clear();
    enumGenreBonusTabGenre = 0;
    // Makes the next build select its first genre again.
    IsFirstTab = true;
    emit tabsChanged();
}

void ChallengesManager::OnClick_TabGenre(GameGenreEnum genre)
{
    if (genre == selectedGenreEnumFromTab)
        return;
    if (SoundController* sound = SoundController::Instance())
        sound->PlaySound(QStringLiteral("avatar_tap"));
    // The selection must change before the rows are asked for, since the drawing code reads this
    // field and not a parameter.
    selectedGenreEnumFromTab = genre;
    for (GenreTab* tab : tabs_) {
        tab->highlighted = tab->genre == int(genre);
        tab->isBonusTab = tab->genre == enumGenreBonusTabGenre;
        tab->color = tab->highlighted ? kWhite : tab->isBonusTab ? settings.ColorBonusChallengeTab : settings.NormalTabColor;
        emit tab->changed();
    }
    emit tabsChanged();
    // When a filling is already running this call returns early. The running one then draws the
    // genre selected here, because it looks at the selection only at its end.
    PopulateChallengesPanelAsync(genre, false);
}

// ---- the filling -----------------------------------------------------------------------------------------

void ChallengesManager::PopulateChallengesPanelAsync(GameGenreEnum genre, bool IsChallengeBonusClick)
{
    // Must come first: building the tabs can change the selected genre, which the bonus branch
    // compares with below.
    generateGenreTabs();
    if (IsChallengeBonusClick) {
        if (screen)
            screen->OnClick_TabButtonProgressNew();
        // Pressing the tab of the genre already selected does nothing, so that case fills the list here.
        if (genre == selectedGenreEnumFromTab)
            PopulateChallengesPanelAsync(genre, false);
        else
            OnClick_TabGenre(genre);
        return;
    }
    // This test stands before the clearing below, so the lists are not emptied here while a
    // filling is under way.
    if (filling_)
        return;
    if (screen)
        screen->setEmptyListVisible(false);
    // Set after a change of account. The cached lists and drawn rows are dropped so that fill()
    // has to ask again.
    if (isRefreshChallengesRow) {
        ClearAllListsAndPrefabs();
        isRefreshChallengesRow = false;
    }
    // Set before the routine starts: if fill() ran to its end at once, setting the flag afterwards
    // would leave it true and block later fillings.
    filling_ = true;
    if (screen)
        screen->setLoadingVisible(true);
    fillId_ = routines().start(fill(genre));
}

Routine ChallengesManager::fill(GameGenreEnum genre)
{
    Q_UNUSED(genre); // the rows drawn at the end are those of the genre selected by then
    // Everything is read into locals first and kept only when every request worked: a failure leaves the
    // lists, the cache and the rows as they were, and the next opening tries again.
    auto finish = [this] {
        filling_ = false;
        if (screen)
            screen->setLoadingVisible(false);
    };
    if (updateChallengeDict.contains(EnumChallengeType::Completed))
        log::info(QStringLiteral("Loading the completed challenges from memory"));
    if (updateChallengeDict.contains(EnumChallengeType::Progress))
        log::info(QStringLiteral("Loading the challenges in progress from memory"));
    if (updateChallengeDict.contains(EnumChallengeType::New)) {
        log::info(QStringLiteral("Loading the new challenges from memory"));
    } else {
        log::info(QStringLiteral("Getting the challenges"));
        Challenges stored, completed, progress;
        QStringList ignore;
        if (signedIn()) {
            DataBaseModel* db = DataBaseModel::Instance();
            if (!db) {
                log::warning(QStringLiteral("No database: the challenges cannot be read"));
                finish();
                co_return;
            }
            try {
                stored = co_await db->RetriveChallengesFromUserAsync(userId());
            } catch (const std::exception& e) {
                log::warning(QStringLiteral("Could not read the stored challenges: ") + QString::fromUtf8(e.what()));
                finish();
                co_return;
            }
            for (qsizetype i = stored.size() - 1; i >= 0; --i) {
                UserArtistChallengesClass r = stored[i];
                if (!checkId(IdKind::ArtistId, r.mbid))
                    continue; // a stored key that is no artist id is neither shown nor sent
                ignore << r.mbid;
                if (r.level == settings.CompletedArtistChallengeLevel + 1)
                    completed << r;
                else
                    progress << r;
            }
        }
        if (!api) {
            log::warning(QStringLiteral("No challenge client: the new challenges cannot be read"));
            finish();
            co_return;
        }
        const int level = playerLevel();
        const int offset = settings.offset + (level < settings.Add7MoreBeforeLevel ? 7 : 0);
        const QString ignoreFragment = APIChallengeController::IgnoreFragment(ignore);
        lastNewChallengesQuery = api->APIStringBuilderGetTopArtistsByTagsByRank(
            ApiTypeEnum::GetTopArtistsByTagsByRank, tag_ids, ignoreFragment, level, offset);
        APIChallengeController::Challenges reply;
        try {
            reply = co_await api->GetArtistsChallengeByRankFromAPIAsync(tag_ids, ignoreFragment,
                                                                        ApiTypeEnum::GetTopArtistsByTagsByRank, level, offset);
        } catch (const std::exception& e) {
            log::warning(QStringLiteral("The challenge reply could not be read: ") + QString::fromUtf8(e.what()));
        }
        if (!reply) {
            finish();
            co_return;
        }
        Challenges fresh;
        for (const UserArtistChallengesClass& r : *reply)
            if (checkId(IdKind::ArtistId, r.mbid))
                fresh << r;
        UserFireBaseDataChallengeList = stored;
        if (!updateChallengeDict.contains(EnumChallengeType::Completed)) {
            UserCompletedChallengeList = completed;
            if (!completed.isEmpty()) {
                sortByGenre(UserCompletedChallengeList);
                updateChallengeDict.insert(EnumChallengeType::Completed, UserCompletedChallengeList);
            }
        }
        if (!updateChallengeDict.contains(EnumChallengeType::Progress)) {
            UserProgressChallengeList = progress;
            if (!progress.isEmpty()) {
                sortByGenre(UserProgressChallengeList);
                updateChallengeDict.insert(EnumChallengeType::Progress, UserProgressChallengeList);
            }
        }
        UserNewChallengesFromList = fresh;
        sortByGenre(UserNewChallengesFromList);
        updateChallengeDict.insert(EnumChallengeType::New, UserNewChallengesFromList);
    }
    // A row carries its bonus mark and is kept per genre: drawn before the bonus draw has ended it would
    // stay without its triple life.
    if (isBonusFilling())
        co_await waitUntil([this] { return !isBonusFilling(); });
    finish();
    if (screen && screen->ReturnTabSelected() == 1)
        GenereateRowsForCompleted();
    else
        GenereateRowsForInProgressAndNew();
}

void ChallengesManager::RefreshChallaengesAndBonusChallengeInCaseOfLoginLogOut()
{
    // A filling of the previous account must not draw its rows for the next one.
    if (filling_) {
        routines().stop(fillId_);
        // The stopped routine does not get to its own finish(), so the flag and the loading sign
        // are reset here.
        filling_ = false;
        if (screen)
            screen->setLoadingVisible(false);
    }
    // Comes before the bonus starts, because it sets the bonus genre to 0 and would otherwise wipe
    // the value a new bonus filling had set.
    destroyGenreTabs();
    PopulateChallengeBonusOnMainMenuAsync();
    isRefreshChallengesRow = true;
    ClearAllListsAndPrefabs();
    // The screen is refilled at once only while it is open; otherwise the next opening does it.
    // The rebuilt tabs select the first genre, and that is the one drawn, whatever genre is passed
    // here.
    if (isChallengeScreenActive && isChallengeScreenActive())
        PopulateChallengesPanelAsync(selectedGenreEnumFromTab, false);
}

void ChallengesManager::destroyContainers()
{
    for (auto* map : {&progressNew_, &completed_}) {
        // The containers own their rows. Deleting a row also takes it off the manager's list of
        // children, so it is not deleted twice.
        for (Container* c : std::as_const(*map)) {
            qDeleteAll(c->rows);
            delete c;
        }
        map->clear();
    }
    // shown_ holds pointers to the rows just deleted, so it must be empty before the signal makes
    // anyone read it.
    shown_.clear();
    emit rowsChanged();
}

void ChallengesManager::ClearAllListsAndPrefabs()
{
    UserFireBaseDataChallengeList.clear();
    updateChallengeDict.clear();
    UserProgressChallengeList.clear();
    UserCompletedChallengeList.clear();
    UserNewChallengesFromList.clear();
    destroyContainers();
}

void ChallengesManager::show(Tab tab)
{
    const auto& map = tab == Tab::Completed ? completed_ : progressNew_;
    // A genre with no container yet gives a null pointer and so an empty list on screen.
    Container* c = map.value(int(selectedGenreEnumFromTab));
    shown_ = c ? c->rows : QList<ChallengeRow*>();
    emit rowsChanged();
}

ChallengesManager::Container* ChallengesManager::createOrReUseGenreContainer(Tab tab)
{
    auto& map = tab == Tab::Completed ? completed_ : progressNew_;
    // Null means the rows of this genre and tab exist already, not that something failed. Callers
    // then leave the drawn rows alone.
    if (map.contains(int(selectedGenreEnumFromTab)))
        return nullptr;
    auto* c = new Container;
    map.insert(int(selectedGenreEnumFromTab), c);
    return c;
}

ChallengeRow* ChallengesManager::addRow(Container& c)
{
    auto* row = new ChallengeRow(this);
    c.rows << row;
    return row;
}

void ChallengesManager::drawRow(ChallengeRow* row, UserArtistChallengesClass r, EnumChallengeType type)
{
    // r is a copy: the changes below end up in the row's record and leave the cached list
    // untouched.
    row->artistName = r.name;
    row->genreText = GenreText(r.genre_tag_id);
    row->rankVisible = false;
    row->locked = false;
    row->completed = type == EnumChallengeType::Completed;
    if (type == EnumChallengeType::New)
        r.level = 1;
    const auto bonus = challengeBonusDict.constFind(r.mbid);
    // Completed artists are not marked as a bonus, even when they are in the bonus list.
    row->bonus = type != EnumChallengeType::Completed && bonus != challengeBonusDict.constEnd();
    row->nameBold = row->bonus;
    if (row->bonus)
        r.enumChallengeBonus = *bonus;
    // The first match wins: completed, then bonus, then new, then in progress. A new artist that
    // is also a bonus gets the bonus picture.
    row->background = row->completed  ? UIArtistChallengeManager::CompletedRowArtist
                      : row->bonus    ? UIArtistChallengeManager::BonusRowArtist
                      : type == EnumChallengeType::New ? UIArtistChallengeManager::NewRowArtist
                                                        : UIArtistChallengeManager::InProgressRowArtist;
    // Level 4 means three finished levels and three green marks. A new artist was set to level 1
    // above and has none, and a stored 0 is held at 0.
    row->greenLevels = std::clamp(r.level - 1, 0, settings.CompletedArtistChallengeLevel);
    r.enumChallengeType = type;
    // A player at level 3 sees an artist of rank 5 locked with "Level 5 to unlock"; from level 5
    // on the row is open. Only new artists are locked, so a challenge already begun stays
    // playable.
    if (type == EnumChallengeType::New && playerLevel() < r.artist_rank) {
        row->rankText = tr("Level %1 to unlock").arg(r.artist_rank);
        row->rankVisible = true;
        row->locked = true;
    }
    row->record = r;
    // The record is read from the row at the moment of the press, so it includes a picture that
    // arrived after drawing.
    row->onClick = [this](ChallengeRow& pressed) { OnClick_Challenge(pressed.record); };
    emit row->changed();
    // Must follow the assignment of the record, whose artist id names the picture to load.
    loadPicture(row);
}

void ChallengesManager::loadPicture(ChallengeRow* row)
{
    QPointer<ChallengeRow> guard(row);
    routines().start(GetArtistSprite(row->record.mbid, row->record.name, [guard](const QImage& picture) {
        if (!guard)
            return;
        guard->record.artist_sprite = UtilitiesController::Texture2dTOSprite(picture);
        guard->picture = picture;
        emit guard->changed();
    }));
}

void ChallengesManager::GenereateRowsForInProgressAndNew()
{
    const bool guest = !signedIn();
    // A genre with nothing to list says so (a guest always has the sign-in row), once the lists are read.
    auto sayWhenEmpty = [this] {
        if (screen)
            screen->setEmptyListVisible(!filling_ && shown_.isEmpty());
    };
    // A guest always gets the sign-in row; a player only when there is something to list.
    if (!guest && UserProgressChallengeList.isEmpty() && UserNewChallengesFromList.isEmpty()) {
        sayWhenEmpty();
        return;
    }
    show(Tab::ProgressNew);
    Container* c = createOrReUseGenreContainer(Tab::ProgressNew);
    if (!c) {
        log::info(QStringLiteral("The rows of this genre are drawn already"));
        sayWhenEmpty();
        return;
    }
    if (guest) {
        ChallengeRow* login = addRow(*c);
        login->isLoginRow = true;
        login->onClick = [this](ChallengeRow&) { emit loginRequested(); };
    }
    log::info(QStringLiteral("Drawing the challenge rows"));
    const int genre = int(selectedGenreEnumFromTab);
    for (const auto& [list, type] : {std::pair{&UserProgressChallengeList, EnumChallengeType::Progress},
                                     std::pair{&UserNewChallengesFromList, EnumChallengeType::New}}) {
        for (const UserArtistChallengesClass& r : *list) {
            if (r.genre_tag_id != genre)
                continue;
            ChallengeRow* row = addRow(*c);
            drawRow(row, r, type);
            if (row->bonus) // a bonus artist goes to the top of its list
                c->rows.move(c->rows.indexOf(row), 0);
        }
    }
    show(Tab::ProgressNew);
    sayWhenEmpty();
}

void ChallengesManager::GenereateRowsForCompleted()
{
    // Done before the genre is tested, so a genre without completed artists clears the rows of the
    // last one and shows the empty notice.
    show(Tab::Completed);
    if (!hasGenre(UserCompletedChallengeList, selectedGenreEnumFromTab)) {
        if (screen)
            screen->setEmptyListVisible(true);
        return;
    }
    if (screen)
        screen->setEmptyListVisible(false);
    Container* c = createOrReUseGenreContainer(Tab::Completed);
    if (!c)
        return;
    for (const UserArtistChallengesClass& r : std::as_const(UserCompletedChallengeList))
        if (r.genre_tag_id == int(selectedGenreEnumFromTab))
            drawRow(addRow(*c), r, EnumChallengeType::Completed);
    // Copies the list again now that the new rows are in it.
    show(Tab::Completed);
}

void ChallengesManager::OnClick_Challenge(const UserArtistChallengesClass& artistData)
{
    emit challengeChosen(artistData);
}

// ---- artist pictures -------------------------------------------------------------------------------------

QString ChallengesManager::ArtistPictureAddress(const QString& mbid) const
{
    // An id that fails the check gives an empty address.
    const auto id = checkId(IdKind::ArtistId, mbid);
    if (!id)
        return {};
    QString base = settings.StorageUrl;
    if (base.isEmpty())
        base = Settings::instance().cloudUrl() + QStringLiteral("/v0/b/orbitune/o/");
    // %2f is an encoded slash: folder and file name stay one segment of the path. The address is
    // therefore already encoded and must not be encoded again.
    return base + QStringLiteral("artists_images%2f") + pathSegment(*id) + QStringLiteral(".png?alt=media");
}

QImage ChallengesManager::ArtistMonogram(const QString& name)
{
    // The first letter of the first two words ("Scott Joplin" is "SJ"); a name without letters keeps a note.
    QString initials;
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
        for (const QChar c : word)
            if (c.isLetterOrNumber()) {
                initials += c.toUpper();
                break;
            }
        if (initials.size() == 2)
            break;
    }
    if (initials.isEmpty())
        initials = QStringLiteral("\u266A");
    // The colour follows the name alone (FNV-1a: the same on every run and machine), so an artist keeps it.
    quint32 hash = 2166136261u;
    for (const char byte : name.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    constexpr int size = 256;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor::fromHsv(int(hash % 360), 150, 170));
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(initials.size() > 1 ? 104 : 128);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, initials); // drawn as plain text: the name is data
    return img;
}

Routine ChallengesManager::GetArtistSprite(QString mbid, QString name, std::function<void(const QImage&)> callback)
{
    const auto id = checkId(IdKind::ArtistId, mbid);
    DataController* data = DataController::Instance();
    if (!id || !data) {
        callback(ArtistMonogram(name));
        co_return;
    }
    const QString file = data->GetPersistanceFolderAndFileName(*id + QStringLiteral(".png"), EnumPersistentFolders::challenges);
    const QUrl address = QUrl::fromEncoded(ArtistPictureAddress(*id).toLatin1(), QUrl::StrictMode);
    const std::optional<QImage> picture = co_await cachedPicture(file, address);
    if (!picture)
        log::warning(QStringLiteral("No picture for the artist ") + *id);
    callback(picture ? *picture : ArtistMonogram(name));
}

// ---- the daily bonus -------------------------------------------------------------------------------------

QList<UserArtistChallengesClass> ChallengesManager::GetArtistChallengeBonus() const
{
    const DataController* data = DataController::Instance();
    const QString json = data ? data->JsonDailyChallengeBonus() : QString();
    QList<UserArtistChallengesClass> list;
    // Missing or unreadable text gives an empty list, which bonusFill() treats as a reason to draw
    // new artists.
    if (!json.trimmed().isEmpty())
        list = parseJson<QList<UserArtistChallengesClass>>(json.toUtf8()).value_or(QList<UserArtistChallengesClass>());
    log::info(QStringLiteral("Stored bonus artists: %1").arg(list.size()));
    return list;
}

void ChallengesManager::SaveArtistChallengeBonus(const QList<UserArtistChallengesClass>& list)
{
    if (DataController* data = DataController::Instance())
        data->setJsonDailyChallengeBonus(QString::fromUtf8(toJsonText(list)));
}

qint64 ChallengesManager::GetTimeSpanLeftForNewBonusChallenge() const
{
    const DataController* data = DataController::Instance();
    // A missing date, unreadable text and "0" all end as -1, which means that no drawn bonus is
    // valid.
    const qint64 stored = data ? ticks::parse(data->LastChallengeBonusDate()).value_or(0) : 0;
    if (stored <= 0)
        return -1;
    // Milliseconds until the bonus runs out, negative once it has. With noon on Monday stored and
    // 24 hours set, Monday 18:00 gives 64,800,000 and Tuesday 13:00 gives -3,600,000.
    return wallclock::now().msecsTo(ticks::toDateTime(stored + ticksForNewChallangeBonus));
}

void ChallengesManager::hideBonusRows()
{
    for (ChallengeRow* row : bonusRows_) {
        row->visible = false;
        emit row->changed();
    }
}

void ChallengesManager::PopulateChallengeBonusOnMainMenuAsync()
{
    // A waiting retry and a running filling are both ended first, so two fillings do not write the
    // same rows.
    calls().cancel(bonusRetry_);
    if (bonusId_)
        routines().stop(bonusId_);
    bonusId_ = routines().start(bonusFill());
}

Routine ChallengesManager::bonusFill()
{
    if (!signedIn()) {
        challengeBonusDict.clear();
        enumGenreBonusTabGenre = 0;
        hideBonusRows();
        emit cancelDailyBonusNotification(); // nobody is signed in to play it
        log::info(QStringLiteral("Not signed in: no daily bonus"));
        co_return;
    }
    log::info(QStringLiteral("Filling the daily bonus"));
    if (bonusRows_.isEmpty())
        log::error(QStringLiteral("The challenge manager has no bonus rows"));
    // An empty or failed draw keeps the stored list and date and tries again later.
    auto retryLater = [this] {
        // Cancels the earlier retry first, so at most one is waiting.
        calls().cancel(bonusRetry_);
        bonusRetry_ = calls().after(settings.BonusRetrySeconds, [this] { PopulateChallengeBonusOnMainMenuAsync(); }, Clock::Real);
    };
    QList<UserArtistChallengesClass> list;
    DataController* data = DataController::Instance();
    // A list drawn at a higher level (another player signed in before) is drawn again, once.
    for (int attempt = 0;; ++attempt) {
        // Emptied on each pass, so a list rejected by the level test is not used again.
        list.clear();
        // The stored list counts only while time is left. Otherwise the list stays empty and new
        // artists are requested.
        if (GetTimeSpanLeftForNewBonusChallenge() > 0)
            list = GetArtistChallengeBonus();
        if (list.isEmpty()) {
            QStringList ignore;
            try {
                if (DataBaseModel* db = DataBaseModel::Instance()) {
                    const Challenges stored = co_await db->RetriveChallengesFromUserAsync(userId());
                    // Only artists past the last level are left out. With a setting of 5, level 6
                    // is ignored while an artist at level 3 can still be drawn as a bonus.
                    for (qsizetype i = stored.size() - 1; i >= 0; --i)
                        if (stored[i].level > settings.CompletedArtistChallengeLevel)
                            ignore << stored[i].mbid;
                }
            } catch (const std::exception& e) {
                log::warning(QStringLiteral("Could not read the stored challenges for the bonus: ") + QString::fromUtf8(e.what()));
                retryLater();
                co_return;
            }
            APIChallengeController::Challenges reply;
            try {
                // Without a client the reply stays empty and is handled like a failed request.
                if (api)
                    reply = co_await api->GetRandomArtistsByRankFromAPIAsync(int(bonusRows_.size()), playerLevel(), tag_ids,
                                                                              APIChallengeController::IgnoreFragment(ignore),
                                                                              ApiTypeEnum::GetRandomArtistsByRank);
            } catch (const std::exception& e) {
                log::warning(QStringLiteral("The bonus reply could not be read: ") + QString::fromUtf8(e.what()));
            }
            // No reply leaves the bonus rows and marks as they are, while a valid but empty reply,
            // handled below, clears them. Both try again later.
            if (!reply) {
                retryLater();
                co_return;
            }
            for (const UserArtistChallengesClass& r : *reply)
                if (checkId(IdKind::ArtistId, r.mbid))
                    list << r;
            log::info(QStringLiteral("New bonus artists from the service: %1").arg(list.size()));
            if (list.isEmpty()) {
                challengeBonusDict.clear();
                enumGenreBonusTabGenre = 0;
                hideBonusRows();
                retryLater();
                co_return;
            }
            SaveArtistChallengeBonus(list);
            // The stored date is noon of the day and not the moment of the draw. With 24 hours
            // set, draws at 09:00 and at 18:00 on Monday both run out on Tuesday at noon.
            const QDateTime noon = UtilitiesController::ChangeTime(wallclock::now(), 12, 0, 0, 0);
            if (data) {
                data->setLastChallengeBonusDate(ticks::toText(noon));
                log::info(QStringLiteral("Bonus drawn for ") + noon.toString(Qt::ISODate));
                // The delay is worked out from the date stored just above, so that must be set
                // first. It is passed in minutes: 64,800,000 milliseconds become 1,080, and a time
                // already past becomes 0.
                if (data->IsSendPushMessageFreeSpin() == 1) {
                    emit cancelDailyBonusNotification();
                    emit scheduleDailyBonusNotification(tr("Daily Challenge Bonus!"),
                                                        tr("Your challenge bonus is ready..."),
                                                        double(std::max<qint64>(0, GetTimeSpanLeftForNewBonusChallenge())) / 60000.0);
                }
            }
        }
        // The list cannot be empty here, as an empty draw has returned above. Only the first
        // artist decides whether the list suits the player.
        const UserArtistChallengesClass& first = list.first();
        if (first.artist_rank <= playerLevel())
            break;
        log::info(QStringLiteral("The first bonus artist needs level %1, the player has %2").arg(first.artist_rank).arg(playerLevel()));
        // Gives up after the second pass, or at once when there is no data controller whose date
        // could be reset, so the loop always ends.
        if (attempt > 0 || !data) {
            challengeBonusDict.clear();
            hideBonusRows();
            co_return;
        }
        // With "0" stored the time left is -1, so the next pass skips the stored list and asks the
        // service.
        data->setLastChallengeBonusDate(QStringLiteral("0"));
    }
    const UserArtistChallengesClass r0 = list.first();
    challengeBonusDict.clear();
    // Rows are hidden first and shown again one by one. With three rows and two artists the third
    // stays hidden.
    hideBonusRows();
    for (qsizetype k = 0; k < list.size(); ++k) {
        const UserArtistChallengesClass& r = list[k];
        // An artist without a row is not entered in challengeBonusDict either, so its row on the
        // challenge screen gets no bonus mark.
        if (k >= bonusRows_.size()) {
            log::warning(QStringLiteral("No bonus row left for the artist ") + r.mbid);
            continue;
        }
        ChallengeRow* row = bonusRows_[k];
        challengeBonusDict.insert(r.mbid, EnumChallengeBonus::TripleLife);
        row->artistName = r.name;
        row->genreText = GenreText(r.genre_tag_id);
        row->greenLevels = std::clamp(r.level - 1, 0, settings.CompletedArtistChallengeLevel);
        row->record = r;
        row->record.enumChallengeBonus = EnumChallengeBonus::TripleLife;
        row->visible = true;
        const int genre = r.genre_tag_id;
        row->onClick = [this, genre](ChallengeRow&) { emit bonusRowPressed(genre); };
        emit row->changed();
        loadPicture(row);
    }
    // The genre of the first artist alone marks the bonus tab, even when the others belong to
    // different genres.
    enumGenreBonusTabGenre = r0.genre_tag_id;
    // Recolours tabs that exist already. Tabs built later pick up the bonus genre in
    // generateGenreTabs().
    for (GenreTab* tab : tabs_) {
        tab->isBonusTab = tab->genre == enumGenreBonusTabGenre;
        tab->color = tab->highlighted ? kWhite : tab->isBonusTab ? settings.ColorBonusChallengeTab : settings.NormalTabColor;
        emit tab->changed();
    }
    log::info(QStringLiteral("Daily bonus filled"));
}

} // namespace orb

#include "leaderboards/uiuserprofile.h"

#include "accounts/authmodel.h"

#include <algorithm>

#include "accounts/databasemodel.h"
#include "challenges/challengesmanager.h"

namespace orb {

void UIUserProfile::DestoryPreviousChallenges()
{
    routines().stopAll();   // artist pictures still on their way
    // The list is emptied and announced before the items are deleted, so QML lets go of them
    // first.
    const QList<ChallengeRowItem*> gone = rows_;
    rows_.clear();
    emit rowsChanged();
    qDeleteAll(gone);
}

Task<void> UIUserProfile::PopulateFieldsAsync(QPointer<LeaderBoardRowPrefab> row)
{
    if (!row)
        throw ScopeEnded{};
    // A later tap begins a new fill: this one's read is then dropped.
    fill_.begin();
    DestoryPreviousChallenges();
    name_ = row->NameText;
    rank_ = QLatin1Char('#') + row->NumberText;
    level_ = row->UserLevel;
    points_ = row->ScoreText;
    photo_ = row->Photo;
    photoSource_ = row->PhotoSource;
    flag_ = row->CountryImage;
    uid_ = row->UserId;
    duelRecord_.clear();
    noChallenges_ = false;
    emit changed();
    emit filled(uid_);

    DataBaseModel* db = DataBaseModel::Instance();
    if (!db)
        throw DatabaseError(QStringLiteral("the database is not available"));
    QList<UserArtistChallengesClass> challenges = co_await fill_.watch(db->RetriveChallengesFromUserAsync(row->UserId));

    noChallenges_ = challenges.isEmpty();
    emit changed();
    emit scrolledToStart();
    std::stable_sort(challenges.begin(), challenges.end(),
                     [](const UserArtistChallengesClass& a, const UserArtistChallengesClass& b) { return a.level > b.level; });
    for (const UserArtistChallengesClass& c : challenges) {
        auto* item = new ChallengeRowItem(this);
        item->TextArtist = c.name;
        item->greenMarks = std::max(0, c.level - 1);
        item->completed = c.level >= 6;
        item->ImageBackground = item->completed ? settings_.CompletedRowArtist : settings_.InProgressRowArtist;
        rows_.append(item);
        if (ChallengesManager* challengesManager = ChallengesManager::Instance())
            routines().start(challengesManager->GetArtistSprite(c.mbid, c.name, [target = QPointer<ChallengeRowItem>(item)](const QImage& picture) {
                if (target)
                    target->setArtist(picture);
            }));
    }
    emit rowsChanged();
}

bool UIUserProfile::canChallenge() const
{
    const AuthModel* auth = AuthModel::Instance();
    return !uid_.isEmpty() && !(auth && auth->IsLoggedIn() && auth->UserLoginDetails.userId == uid_);
}

void UIUserProfile::setDuelRecord(const QString& uid, const QString& text)
{
    if (uid != uid_)
        return;
    duelRecord_ = text;
    emit changed();
}

} // namespace orb

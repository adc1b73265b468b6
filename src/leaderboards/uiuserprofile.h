#pragma once
// The player profile card opened from a leaderboard row: what the row shows (name, rank, level, points,
// picture, flag) and the player's stored artist challenges, the furthest first, each with its level marks,
// its look (in progress or completed) and the artist's picture.
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/scenetext.h"
#include "engine/scene/component.h"
#include "leaderboards/leaderboardrow.h"
#include "engine/time/scope.h"
#include "engine/time/task.h"
#include "core/userartistchallenges.h"

namespace orb {

// One challenge row of the card (a P_ChallengeRow view).
class ChallengeRowItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString TextArtist MEMBER TextArtist CONSTANT)
    Q_PROPERTY(int greenMarks MEMBER greenMarks CONSTANT)
    Q_PROPERTY(bool completed MEMBER completed CONSTANT)
    Q_PROPERTY(QString ImageBackground MEMBER ImageBackground CONSTANT)
    Q_PROPERTY(QImage ImageArtist MEMBER ImageArtist NOTIFY changed)
public:
    using QObject::QObject;
    void setArtist(const QImage& picture)
    {
        ImageArtist = picture;
        emit changed();
    }
    QString TextArtist;
    int greenMarks = 0;       // level marks 1 .. level - 1 are green
    bool completed = false;   // the completed badge
    QString ImageBackground;  // the in-progress or the completed row picture
    QImage ImageArtist;

signals:
    void changed();
};

struct UIUserProfileSettings {
    Q_GADGET
    Q_PROPERTY(QString InProgressRowArtist MEMBER InProgressRowArtist)
    Q_PROPERTY(QString CompletedRowArtist MEMBER CompletedRowArtist)
    Q_PROPERTY(QString TextNoChallenges MEMBER TextNoChallenges)
public:
    QString InProgressRowArtist = QStringLiteral("qrc:/assets/Graphics/Challenges/row-progress.svg");
    QString CompletedRowArtist = QStringLiteral("qrc:/assets/Graphics/Challenges/row-completed.svg");
    QString TextNoChallenges = QStringLiteral("No artist challenges yet");
};

class UIUserProfile : public Component {
    Q_OBJECT
    Q_PROPERTY(QString TextUserName READ textUserName NOTIFY changed)
    Q_PROPERTY(QString TextUserLevel READ textUserLevel NOTIFY changed)
    Q_PROPERTY(QString TextXPPoints READ textXPPoints NOTIFY changed)
    Q_PROPERTY(QString TextLeaderBoardRank READ textLeaderBoardRank NOTIFY changed)
    Q_PROPERTY(bool GO_TextNoChallenges READ noChallengesShown NOTIFY changed)
    Q_PROPERTY(QString textNoChallenges READ textNoChallenges CONSTANT)
    Q_PROPERTY(QImage ImageUserProfile READ imageUserProfile NOTIFY changed)
    Q_PROPERTY(QString ImageUserProfileSource READ imageUserProfileSource NOTIFY changed)
    Q_PROPERTY(QString ImageCountry READ imageCountry NOTIFY changed)
    Q_PROPERTY(QList<QObject*> rows READ rowObjects NOTIFY rowsChanged)
    // The player's duels (won, lost, drawn), once read; and whether the card's player may be challenged.
    Q_PROPERTY(QString TextDuelRecord READ textDuelRecord NOTIFY changed)
    Q_PROPERTY(bool canChallenge READ canChallenge NOTIFY changed)
public:
    void configure(const UIUserProfileSettings& settings) { settings_ = settings; }

    // Fills the card from a row. A failed read of the challenges fails the task (the card is then not
    // opened); a later tap ends this fill (ScopeEnded), so only the last one completes.
    Task<void> PopulateFieldsAsync(QPointer<LeaderBoardRowPrefab> userFields);
    void DestoryPreviousChallenges();
    QList<ChallengeRowItem*> rowList() const { return rows_; }

    QString textUserName() const { return name_; }
    QString textUserLevel() const { return level_; }
    QString textXPPoints() const { return points_; }
    QString textLeaderBoardRank() const { return rank_; }
    bool noChallengesShown() const { return noChallenges_; }
    QString textNoChallenges() const { return sceneText(settings_.TextNoChallenges); }
    QImage imageUserProfile() const { return photo_; }
    QString imageUserProfileSource() const { return photoSource_; }
    QString imageCountry() const { return flag_; }
    QList<QObject*> rowObjects() const { return QList<QObject*>(rows_.cbegin(), rows_.cend()); }
    QString textDuelRecord() const { return duelRecord_; }
    bool canChallenge() const;
    QString userId() const { return uid_; }
    // The duel record read for `uid`; dropped when the card shows another player by then.
    void setDuelRecord(const QString& uid, const QString& text);

    Q_INVOKABLE void OnClick_Challenge() { emit challengeAsked(uid_); }

signals:
    void changed();
    // The card shows the player `uid` (his duel record may be read now).
    void filled(const QString& uid);
    void challengeAsked(const QString& uid);
    void rowsChanged();
    // The challenge list goes back to its start.
    void scrolledToStart();

private:
    UIUserProfileSettings settings_;
    QString name_, level_, points_, rank_, photoSource_, flag_, uid_, duelRecord_;
    QImage photo_;
    bool noChallenges_ = false;
    QList<ChallengeRowItem*> rows_;
    Scope fill_;   // one fill of the card
};

} // namespace orb

Q_DECLARE_METATYPE(orb::UIUserProfileSettings)

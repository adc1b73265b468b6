#pragma once
// One drawn row of a leaderboard panel, as QML shows it: rank, picture, crown, flag, name, level, score and
// round, and the look of the player's own row and of the extra row below the list. Panels fill it once;
// only the picture changes later (when its download arrives), which is what `changed` reports.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

namespace orb {

class LeaderBoardRowPrefab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NumberText MEMBER NumberText NOTIFY changed)
    Q_PROPERTY(QString NameText MEMBER NameText NOTIFY changed)
    Q_PROPERTY(QString ScoreText MEMBER ScoreText NOTIFY changed)
    Q_PROPERTY(QString RoundText MEMBER RoundText NOTIFY changed)
    Q_PROPERTY(QString UserLevel MEMBER UserLevel NOTIFY changed)
    Q_PROPERTY(QString CountryImage MEMBER CountryImage NOTIFY changed)
    Q_PROPERTY(QString PhotoSource MEMBER PhotoSource NOTIFY changed)
    Q_PROPERTY(QImage Photo MEMBER Photo NOTIFY changed)
    Q_PROPERTY(QString UserId MEMBER UserId NOTIFY changed)
    Q_PROPERTY(bool bold MEMBER bold NOTIFY changed)
    Q_PROPERTY(bool crownVisible MEMBER crownVisible NOTIFY changed)
    Q_PROPERTY(QColor crownColor MEMBER crownColor NOTIFY changed)
    Q_PROPERTY(QColor textColor MEMBER textColor NOTIFY changed)
    Q_PROPERTY(QColor scoreColor MEMBER scoreColor NOTIFY changed)
    Q_PROPERTY(bool roundVisible MEMBER roundVisible NOTIFY changed)
    Q_PROPERTY(bool rankFitsBox MEMBER rankFitsBox NOTIFY changed)
    Q_PROPERTY(bool clickable MEMBER clickable NOTIFY changed)
    Q_PROPERTY(QColor backColor MEMBER backColor NOTIFY changed)
    Q_PROPERTY(QString backSprite MEMBER backSprite NOTIFY changed)
public:
    using QObject::QObject;

    // A downloaded or cached picture in place of the built-in one.
    void setPhoto(const QImage& picture)
    {
        Photo = picture;
        emit changed();
    }

    QString NumberText, NameText, ScoreText, RoundText, UserLevel;
    QString CountryImage;   // a bundled flag picture
    QString PhotoSource;    // a bundled avatar, shown while Photo is null
    QImage Photo;
    QString UserId;
    bool bold = false;
    bool crownVisible = false;
    QColor crownColor;
    QColor textColor{Qt::white};   // name, rank and round
    QColor scoreColor{Qt::white};
    bool roundVisible = true;
    bool rankFitsBox = false;      // the extra row's "100+" shrinks to fit
    bool clickable = true;         // opens the profile card
    QColor backColor{0, 0, 0, 0};
    QString backSprite;

signals:
    void changed();
};

} // namespace orb

#pragma once
// The view models of the challenge screen's repeated widgets: one artist row (also a daily bonus row on the
// main menu), one genre tab and the level display of five marks. QML draws them and calls their OnClick_*.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

#include "core/userartistchallenges.h"

namespace orb {

// One row: a challenge in progress, new (maybe locked), completed or a daily bonus; or the sign-in row.
class ChallengeRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoginRow MEMBER isLoginRow NOTIFY changed)
    Q_PROPERTY(bool visible MEMBER visible NOTIFY changed)
    Q_PROPERTY(QString artistName MEMBER artistName NOTIFY changed) // plain text, never markup
    Q_PROPERTY(bool nameBold MEMBER nameBold NOTIFY changed)
    Q_PROPERTY(QString genreText MEMBER genreText NOTIFY changed)
    Q_PROPERTY(QString rankText MEMBER rankText NOTIFY changed)
    Q_PROPERTY(bool rankVisible MEMBER rankVisible NOTIFY changed)
    Q_PROPERTY(bool locked MEMBER locked NOTIFY changed) // lock, greyed picture, not pressable
    Q_PROPERTY(bool bonus MEMBER bonus NOTIFY changed)
    Q_PROPERTY(bool completed MEMBER completed NOTIFY changed)
    Q_PROPERTY(QString background MEMBER background NOTIFY changed) // one of the four row pictures
    Q_PROPERTY(int greenLevels MEMBER greenLevels NOTIFY changed)
    Q_PROPERTY(QImage picture MEMBER picture NOTIFY changed) // null until it has come (the frame shows)
public:
    using QObject::QObject;

    Q_INVOKABLE void OnClick_Row()
    {
        if (!locked && onClick)
            onClick(*this);
    }

    bool isLoginRow = false;
    bool visible = true;
    QString artistName;
    bool nameBold = false;
    QString genreText;
    QString rankText;
    bool rankVisible = false;
    bool locked = false;
    bool bonus = false;
    bool completed = false;
    QString background;
    int greenLevels = 0;
    QImage picture;

    UserArtistChallengesClass record;
    std::function<void(ChallengeRow&)> onClick;

signals:
    void changed();
};

// A genre tab of the challenge screen.
class GenreTab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(int genre MEMBER genre CONSTANT)
    Q_PROPERTY(bool highlighted MEMBER highlighted NOTIFY changed)
    Q_PROPERTY(bool isBonusTab MEMBER isBonusTab NOTIFY changed)
    Q_PROPERTY(QString color MEMBER color NOTIFY changed)
public:
    using QObject::QObject;
    Q_INVOKABLE void OnClick_Tab()
    {
        if (onClick)
            onClick(*this);
    }

    QString text;
    int genre = 0;
    bool highlighted = false;
    bool isBonusTab = false;
    QString color;
    std::function<void(GenreTab&)> onClick;

signals:
    void changed();
};

// The five level marks of an artist challenge with the difficulty name and the level's points. Marks 1 to
// `level` are green; with highlightLastLevel the last of them blinks red without end (the QML runs the pulse
// while `blinkingMark` is set) and its text is bold.
class LevelDisplay : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level MEMBER level NOTIFY changed)
    Q_PROPERTY(int blinkingMark MEMBER blinkingMark NOTIFY changed) // 0: none
    Q_PROPERTY(QString difficulty MEMBER difficulty NOTIFY changed)
    Q_PROPERTY(QString levelBonus MEMBER levelBonus NOTIFY changed)
public:
    using QObject::QObject;
    void UpdateLevel(int level, const QString& diff, bool highlightLastLevel);

    int level = 0;
    int blinkingMark = 0;
    QString difficulty;
    QString levelBonus;
    int lastLevel = 0;

signals:
    void changed();
};

} // namespace orb

#pragma once
// The best survival results on this device: at most MaxScoreRows entries, best first, kept as JSON in the
// preference store (it survives a sign-out), with the rows of the high-score panel. The end of a survival game
// records its total here.
#include <QList>
#include <QObject>
#include <QString>

#include "engine/scene/component.h"
#include "core/gamemodel.h"

namespace orb {

// One stored entry.
struct HighScoreRow {
    Q_GADGET
    Q_PROPERTY(QString Genre MEMBER Genre)
    Q_PROPERTY(int Round MEMBER Round)
    Q_PROPERTY(int Score MEMBER Score)
public:
    QString Genre; // the genre's name with "-" for "_"
    int Round = 0;
    int Score = 0;
};

// One row of the panel as it is drawn.
class ScoreRowPrefab : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NumberText MEMBER NumberText CONSTANT)
    Q_PROPERTY(QString GenreText MEMBER GenreText CONSTANT)
    Q_PROPERTY(QString ScoreText MEMBER ScoreText CONSTANT)
    Q_PROPERTY(QString RoundText MEMBER RoundText CONSTANT)
    Q_PROPERTY(bool bold MEMBER bold CONSTANT)
public:
    using QObject::QObject;
    QString NumberText, GenreText, ScoreText, RoundText;
    bool bold = false;
};

class HighScoreManager : public Component {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> rows READ rows NOTIFY rowsChanged)
public:
    static HighScoreManager* Instance();
    ~HighScoreManager() override;
    void awake() override;

    int MaxScoreRows = 5;

    // A score of 0 is ignored.
    void SaveNewScoreIntoDataController(int round, int score, GameGenreEnum genre);
    // Inserts before the first stored entry with a lower score; never adds a score that beats none of a
    // non-empty list. Keeps "TopScore" the best score.
    void PutNewHighScore(const HighScoreRow& entry);
    // A stored game's total raised afterwards (the double-score reward): its entry gives way to the new total.
    void RaiseSavedScore(int round, int oldScore, int newScore, GameGenreEnum genre);
    QList<HighScoreRow> GetStoredHighScores() const;
    // Rebuilds the panel's rows from the stored list.
    void AddScoresToHighScorePanel();

    QList<QObject*> rows() const;

signals:
    void rowsChanged();

private:
    QList<ScoreRowPrefab*> scoreRowsList;
};

} // namespace orb

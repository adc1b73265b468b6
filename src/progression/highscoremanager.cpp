#include "progression/highscoremanager.h"

#include <algorithm>

#include "core/datacontroller.h"
#include "core/scenetext.h"
#include "engine/base/json.h"
#include "engine/base/log.h"

namespace orb {

HighScoreManager* HighScoreManager::Instance() { return SingleInstance<HighScoreManager>::Instance(); }

HighScoreManager::~HighScoreManager() { SingleInstance<HighScoreManager>::release(this); }

void HighScoreManager::awake()
{
    if (!SingleInstance<HighScoreManager>::claim(this))
        destroyNode();
}

void HighScoreManager::SaveNewScoreIntoDataController(int round, int score, GameGenreEnum genre)
{
    if (score == 0)
        return;
    PutNewHighScore(HighScoreRow{enumName(genre).replace(QLatin1Char('_'), QLatin1Char('-')), round, score});
}

void HighScoreManager::RaiseSavedScore(int round, int oldScore, int newScore, GameGenreEnum genre)
{
    const QString name = enumName(genre).replace(QLatin1Char('_'), QLatin1Char('-'));
    QList<HighScoreRow> list = GetStoredHighScores();
    const auto old = std::find_if(list.begin(), list.end(), [&](const HighScoreRow& r) {
        return r.Genre == name && r.Round == round && r.Score == oldScore;
    });
    if (old == list.end()) {
        SaveNewScoreIntoDataController(round, newScore, genre);   // the old total had not made the list
        return;
    }
    // The entry keeps its place on the list and moves up past the lower scores it now beats.
    list.erase(old);
    const auto at = std::find_if(list.begin(), list.end(), [&](const HighScoreRow& r) { return r.Score < newScore; });
    list.insert(at, HighScoreRow{name, round, newScore});
    DataController* data = DataController::Instance();
    data->setTopScore(list.first().Score);
    data->setJsonHighScores(QString::fromUtf8(toJsonText(list)));
}

void HighScoreManager::PutNewHighScore(const HighScoreRow& entry)
{
    DataController* data = DataController::Instance();
    QList<HighScoreRow> list = GetStoredHighScores();
    // Blank or unparsable text reads as empty, so the next entry, whatever its score, starts a new
    // list and replaces that text.
    if (list.isEmpty()) {
        data->setJsonHighScores(QString::fromUtf8(toJsonText(QList<HighScoreRow>{entry})));
        data->setTopScore(entry.Score);
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        // Equal scores are passed over too, so a tie goes below the older entry. With 1240, 975
        // and 610 stored, 700 stops at 610 and goes in at index 2.
        if (list[i].Score >= entry.Score)
            continue;
        list.insert(i, entry);
        while (list.size() > MaxScoreRows)
            list.removeLast();
        if (i == 0)
            data->setTopScore(entry.Score);
        data->setJsonHighScores(QString::fromUtf8(toJsonText(list)));
        return;
    }
}

QList<HighScoreRow> HighScoreManager::GetStoredHighScores() const
{
    const QString text = DataController::Instance()->JsonHighScores();
    QList<HighScoreRow> list;
    if (!text.trimmed().isEmpty())
        list = parseJson<QList<HighScoreRow>>(text.toUtf8()).value_or(QList<HighScoreRow>());
    log::info(QStringLiteral("highscore count=%1").arg(list.size()));
    return list;
}

void HighScoreManager::AddScoresToHighScorePanel()
{
    for (ScoreRowPrefab* row : std::as_const(scoreRowsList))
        row->deleteLater(); // the panel may still be drawing it this frame
    scoreRowsList.clear();
    const QList<HighScoreRow> list = GetStoredHighScores();
    for (int i = 0; i < list.size(); ++i) {
        auto* row = new ScoreRowPrefab(this);
        row->NumberText = QString::number(i + 1);
        row->GenreText = genreName(list[i].Genre);
        row->ScoreText = QString::number(list[i].Score);
        row->RoundText = QString::number(list[i].Round);
        row->bold = i == 0;
        scoreRowsList.append(row);
    }
    emit rowsChanged();
}

QList<QObject*> HighScoreManager::rows() const
{
    QList<QObject*> out;
    for (ScoreRowPrefab* r : scoreRowsList)
        out.append(r);
    return out;
}

} // namespace orb

#include "leaderboardseed.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tourtest {

namespace {

// One row of a board. The pointers refer to string literals and are read as Latin-1, so other
// characters would come out wrong. An empty photo stands for a player without a picture.
struct Sample {
    const char* key;
    const char* name;
    const char* country;
    int score;
    const char* photo;
};

// Round and level are derived from the score, so they vary between rows yet stay the same from run
// to run. A score of 340 with base level 6 gives round 2 + 0 = 2 and level 6 + 4 = 10.
QJsonObject board(const QList<Sample>& samples, int level)
{
    QJsonObject out;
    // A JSON object sorts its keys, so the order of the rows is not kept and a ranking has to come
    // from the scores.
    for (const Sample& s : samples)
        out.insert(QLatin1String(s.key),
                   QJsonObject{{"name", QLatin1String(s.name)}, {"score", s.score}, {"round", 2 + s.score % 5},
                               {"level", level + s.score % 7}, {"country", QLatin1String(s.country)}, {"photourl", QLatin1String(s.photo)}});
    return out;
}

bool put(const accountstest::CloudServer& cloud, const QString& path, const QJsonObject& value)
{
    return accountstest::adminPut(cloud, path, QJsonDocument(value).toJson(QJsonDocument::Compact));
}

} // namespace

bool seedLeaderBoards(const accountstest::CloudServer& cloud)
{
    const QList<Sample> rock{
        {"tour-p01", "Ana Vidal", "Spain", 9800, "Graphics/Avatar/female/1"},
        {"tour-p02", "Kenji Mori", "Japan", 8700, "Graphics/Avatar/male/2"},
        {"tour-p03", "Lea Brun", "France", 7600, "Graphics/Avatar/female/3"},
        {"tour-p04", "Omar Haddad", "Morocco", 5400, "Graphics/Avatar/male/4"},
        {"tour-p05", "Mia Jensen", "Denmark", 2100, "Graphics/Avatar/female/5"},
        {"tour-p06", "Lukas Berg", "Germany", 1800, "Graphics/Avatar/male/6"},
        {"tour-p07", "Noor Khan", "Pakistan", 1500, "Graphics/Avatar/female/2"},
        {"tour-p08", "Sam Taylor", "United Kingdom", 900, ""},
    };
    // Named after their countries, so that every flag can be checked by eye.
    const QList<Sample> flags{
        {"tour-f01", "Brazil", "Brazil", 990, "Graphics/Avatar/male/1"},
        {"tour-f02", "Korea South", "Korea South", 880, "Graphics/Avatar/female/4"},
        {"tour-f03", "United States", "United States", 770, "Graphics/Avatar/male/5"},
        {"tour-f04", "Viet Nam", "Viet Nam", 660, "Graphics/Avatar/female/6"},
        {"tour-f05", "Canada", "Canada", 550, "Graphics/Avatar/male/3"},
        {"tour-f06", "South Africa", "South Africa", 440, "Graphics/Avatar/female/1"},
        {"tour-f07", "India", "India", 330, "Graphics/Avatar/male/6"},
        {"tour-f08", "Netherlands Antilles (none)", "Netherlands Antilles", 220, "Graphics/Avatar/female/5"},
    };
    // Some people from the rock board appear again under keys of their own; no user records are
    // written for these keys.
    const QList<Sample> daily{
        {"tour-d01", "Ana Vidal", "Spain", 340, "Graphics/Avatar/female/1"},
        {"tour-d02", "Omar Haddad", "Morocco", 310, "Graphics/Avatar/male/4"},
        {"tour-d03", "Mia Jensen", "Denmark", 260, "Graphics/Avatar/female/5"},
        {"tour-d04", "Kenji Mori", "Japan", 120, "Graphics/Avatar/male/2"},
    };
    bool ok = put(cloud, "Leaders/rock", board(rock, 5)) && put(cloud, "Leaders/country", board(flags, 3)) &&
              put(cloud, "Tournaments/Daily", board(daily, 6));
    // The profile level uses whole thousands of the score and differs from the board's level: 9800
    // gives 3 + 9 = 12 here but 5 on the rock board. After a failure, ok stops the remaining
    // writes.
    for (const Sample& s : rock)
        ok = ok && put(cloud, QStringLiteral("users/") + QLatin1String(s.key),
                       QJsonObject{{"info", QJsonObject{{"Name", QLatin1String(s.name)}, {"Country", QLatin1String(s.country)},
                                                        {"PhotoUrl", QLatin1String(s.photo)}}},
                                   {"stat", QJsonObject{{"Level", 3 + s.score / 1000}, {"LevelKP", 0}, {"TotalKP", s.score * 3}}}});
    auto challenge = [](const char* name, int level) {
        return QJsonObject{{"artistname", QLatin1String(name)}, {"level", level}, {"genretagid", 1}};
    };
    // The key must be one of the rock players, so that the challenges join an existing profile.
    return ok && put(cloud, "users/tour-p01/challenges/artists",
                     QJsonObject{{"a1b2-c3", challenge("The Midnight Echoes", 2)},
                                 {"d4e5-f6", challenge("Neon Harbour", 6)},
                                 {"g7h8-i9", challenge("Velvet Static", 4)}});
}

} // namespace tourtest

#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

const char* const kOverrideVariables[] = {"ORBITUNE_WEB_URL", "ORBITUNE_WEB_CREDENTIALS", "ORBITUNE_WATCH_URL",
                                          "ORBITUNE_CLOUD_URL", "ORBITUNE_DATA_DIR"};

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : kOverrideVariables) {
            if (qEnvironmentVariableIsSet(v))
                saved.append({v, qgetenv(v)});
            qunsetenv(v);
        }
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        for (const char* v : kOverrideVariables)
            qunsetenv(v);
        for (const auto& [name, value] : saved)
            qputenv(name, value);
        orb::Settings::instance().loadFromJson({});
    }
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir dir;
    QList<QPair<const char*, QByteArray>> saved;
};

struct Audio {
    Q_GADGET
    Q_PROPERTY(double RepeatThreshold MEMBER repeatThreshold)
    Q_PROPERTY(QStringList Clips MEMBER clips)
public:
    double repeatThreshold = 0.15;
    QStringList clips;
};

} // namespace

TEST_F(SettingsFile, SceneFileOfTheRepositoryHasTheServiceDefaults)
{
    const QString path = orb::Settings::defaultScenePath();
    ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    auto& s = orb::Settings::instance();
    ASSERT_TRUE(s.load(path));
    EXPECT_EQ(s.webUrl(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(s.watchUrl(), QStringLiteral("https://www.youtube.com/watch?v="));
    EXPECT_EQ(s.cloudUrl(), QStringLiteral("http://127.0.0.1:8090"));
    EXPECT_EQ(s.webCredentials(), QString());
    EXPECT_TRUE(s.dataDir().endsWith(QStringLiteral("orbitune"))) << qPrintable(s.dataDir());
}

TEST_F(SettingsFile, OverlayMergesObjectsDeeplyAndEnvironmentWins)
{
    const QString scene = write(QStringLiteral("scene.json"),
        R"({"Services":{"WebUrl":"http://a","CloudUrl":"http://c"},"SoundController":{"RepeatThreshold":0.15,"Clips":["x"]}})");
    const QString overlay = write(QStringLiteral("mine.json"),
        R"({"Services":{"WebCredentials":"u:p","CloudUrl":"http://mine"},"SoundController":{"Clips":["y","z"]}})");
    qputenv("ORBITUNE_WEB_URL", "http://env");
    qputenv("ORBITUNE_DATA_DIR", dir.path().toUtf8());

    auto& s = orb::Settings::instance();
    ASSERT_TRUE(s.load(scene, overlay));
    EXPECT_EQ(s.webUrl(), QStringLiteral("http://env"));
    EXPECT_EQ(s.cloudUrl(), QStringLiteral("http://mine"));
    EXPECT_EQ(s.webCredentials(), QStringLiteral("u:p"));
    EXPECT_EQ(s.dataDir(), dir.path());
    EXPECT_EQ(orb::Paths::persistentDir(), dir.filePath(QStringLiteral("persistent")));
    EXPECT_EQ(orb::Paths::cacheDir(), dir.filePath(QStringLiteral("cache")));

    const Audio audio = s.section<Audio>(QStringLiteral("SoundController"));
    EXPECT_DOUBLE_EQ(audio.repeatThreshold, 0.15);
    EXPECT_EQ(audio.clips, (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
    EXPECT_EQ(s.value(QStringLiteral("SoundController.RepeatThreshold")).toDouble(), 0.15);
    EXPECT_EQ(s.value(QStringLiteral("SoundController.Missing.Deeper"), 3).toInt(), 3);
    EXPECT_EQ(s.value(QStringLiteral("Services.WebUrl.Deeper"), QStringLiteral("d")).toString(), QStringLiteral("d"));
}

TEST_F(SettingsFile, MissingOrInvalidFileIsAClearErrorAndKeepsTheOldValues)
{
    auto& s = orb::Settings::instance();
    s.loadFromJson(QJsonDocument::fromJson(R"({"Services":{"WebUrl":"http://kept"}})").object());
    orb::log::Capture log;
    EXPECT_FALSE(s.load(dir.filePath(QStringLiteral("absent.json"))));
    EXPECT_FALSE(s.load(write(QStringLiteral("bad.json"), "{\"Services\": ")));
    EXPECT_FALSE(s.load(write(QStringLiteral("list.json"), "[1]")));
    EXPECT_FALSE(s.load(write(QStringLiteral("ok.json"), "{}"), dir.filePath(QStringLiteral("no-overlay.json"))));
    EXPECT_EQ(s.webUrl(), QStringLiteral("http://kept"));
    EXPECT_TRUE(log.contains(QStringLiteral("absent.json")));
    EXPECT_TRUE(log.contains(QStringLiteral("bad.json")));
    EXPECT_TRUE(log.contains(QStringLiteral("no-overlay.json")));
    EXPECT_EQ(log.entries().size(), 4);
    EXPECT_EQ(log.entries().first().first, orb::log::Level::Error);
}

// ---- log ---------------------------------------------------------------------------------------------

struct RedactCase {
    QString in;
    QString out;
};

void PrintTo(const RedactCase& c, std::ostream* os) { *os << c.in.toStdString(); }

class LogRedact : public ::testing::TestWithParam<RedactCase> {};

TEST_P(LogRedact, MasksSecrets) { EXPECT_EQ(orb::log::redact(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Log, LogRedact, ::testing::Values(
    RedactCase{"AUTHORIZATION: Basic dXNlcjpwYXNzd29yZA==", "AUTHORIZATION: Basic ***"},
    RedactCase{"authorization=Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig", "authorization=Bearer ***"},
    RedactCase{"headers (\"AUTHORIZATION\", \"Basic dXNlcjpwYXNz\")", "headers (\"AUTHORIZATION\", \"Basic ***\")"},
    RedactCase{"Authorization: abcdef", "Authorization: ***"},
    RedactCase{"{\"Authorization\":\"Bearer abc.def.ghi\"}", "{\"Authorization\":\"Bearer ***\"}"},
    RedactCase{"Missing authorization, retry", "Missing authorization, retry"},
    RedactCase{"sent Bearer eyJhbGciOiJIUzI1NiJ9.e30.sig to it", "sent Bearer *** to it"},
    RedactCase{"GET http://h/users/u1.json?auth=abc.def-1&print=silent", "GET http://h/users/u1.json?auth=***&print=silent"},
    RedactCase{"?access_token=zz9&token=t0k#x", "?access_token=***&token=***#x"},
    RedactCase{"login password=hunter2 ok", "login password=*** ok"},
    RedactCase{"{\"idToken\":\"a.b.c\",\"refreshToken\" : \"r\\\"q\",\"email\":\"p@q.r\"}",
               "{\"idToken\":\"***\",\"refreshToken\" : \"***\",\"email\":\"p@q.r\"}"},
    RedactCase{"{\"Password\": \"pw\"}", "{\"Password\": \"***\"}"},
    RedactCase{"open https://user:secret@host:8080/p", "open https://***@host:8080/p"},
    RedactCase{"Loaded 25 questions for Rock 1990-1999 (Basic mode)", "Loaded 25 questions for Rock 1990-1999 (Basic mode)"},
    RedactCase{"tokenizer=on mail me@host.org http://host/a@b", "tokenizer=on mail me@host.org http://host/a@b"},
    // Names that merely end in "token" or "password", quoted JSON inside a string, and API keys in a query.
    RedactCase{"register pushToken=abc123 fcm_token=xyz", "register pushToken=*** fcm_token=***"},
    RedactCase{"{\"newPassword\":\"s3cret\",\"deviceToken\":\"d\"}", "{\"newPassword\":\"***\",\"deviceToken\":\"***\"}"},
    RedactCase{"reply {\"error\":\"{\\\"idToken\\\":\\\"a.b\\\",\\\"email\\\":\\\"q@r\\\"}\"}",
               "reply {\"error\":\"{\\\"idToken\\\":\\\"***\\\",\\\"email\\\":\\\"q@r\\\"}\"}"},
    RedactCase{"POST https://h/v1/accounts:signUp?key=AIzaSyA-1_b&x=1", "POST https://h/v1/accounts:signUp?key=***&x=1"},
    RedactCase{"GET /x?api_key=k1 apiKey=k2", "GET /x?api_key=*** apiKey=***"},
    RedactCase{"genreKey=rock monkey=1", "genreKey=rock monkey=1"}));

TEST(Log, EveryLineIsRedactedAndCaptured)
{
    orb::log::Capture log;
    orb::log::info(QStringLiteral("GET http://x/?auth=secret1"));
    orb::log::warning(QStringLiteral("w"));
    orb::log::error(QStringLiteral("e"));
    ASSERT_EQ(log.lines(), (QStringList{QStringLiteral("GET http://x/?auth=***"), QStringLiteral("w"), QStringLiteral("e")}));
    EXPECT_EQ(log.entries()[1].first, orb::log::Level::Warning);
    EXPECT_EQ(log.count(QStringLiteral("secret1")), 0);
}

TEST(Log, QtMessagesGoThroughTheLog)
{
    orb::log::installQtMessageHandler();
    {
        orb::log::Capture log;
        qWarning("token=%s", "abc");
        qDebug() << "debug line";
        EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("token=***"), QStringLiteral("debug line")}));
        EXPECT_EQ(log.entries()[0].first, orb::log::Level::Warning);
    }
    qInstallMessageHandler(nullptr);
}

TEST(Log, FileRotatesAtOneMebibyteKeepingThree)
{
    QTemporaryDir dir;
    orb::log::setFileFolder(dir.path());
    orb::log::info(QStringLiteral("first password=pw1"));
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 4 * 1100; ++i)
        orb::log::write(orb::log::Level::Info, line);
    orb::log::setFileFolder({});

    const QDir d(dir.path());
    EXPECT_TRUE(d.exists(QStringLiteral("orbitune.log")));
    EXPECT_TRUE(d.exists(QStringLiteral("orbitune.log.1")));
    EXPECT_TRUE(d.exists(QStringLiteral("orbitune.log.3")));
    EXPECT_FALSE(d.exists(QStringLiteral("orbitune.log.4")));
    for (const QString& name : d.entryList(QDir::Files))
        EXPECT_LE(QFileInfo(d.filePath(name)).size(), 1024 * 1024 + 2000) << qPrintable(name);
    QFile oldest(d.filePath(QStringLiteral("orbitune.log.3")));
    ASSERT_TRUE(oldest.open(QIODevice::ReadOnly));
    EXPECT_FALSE(oldest.readAll().contains("pw1"));   // the first line rotated out, and was redacted anyway
}

#include "settings_log_test.moc"

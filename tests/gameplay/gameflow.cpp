/*
 * Runs the whole game inside a test process, with a local web service and scripted video players
 * in place of the real ones. The constructor patches the real scene settings, loads the scene and
 * connects recorders to the game's signals. Tests then press play, wait and answer, and read what
 * was recorded. Waiting means stepping the game loop on the calling thread, with short sleeps that
 * let network replies in. Settings, scenes and the loop are singletons, so one flow must be gone
 * before the next is built.
 */
#include "gameflow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include "app/composition.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "engine/base/settings.h"
#include "engine/net/http.h"
#include "engine/time/tween.h"
#include "rewards/fortunewheelmanager.h"
#include "ui/dialogpopup.h"
#include "gameplay/gameplayscreen.h"
#include "video/videopollingcontroller.h"

namespace orb::testing {

namespace {

// `correct` counts from 1, in the order of the four answers. The difficulty cycles through 1 to 5.
QJsonObject question(int i, int correct)
{
    return {{QStringLiteral("title"), QStringLiteral("Which tune plays in clip %1?").arg(i)},
            {QStringLiteral("answers"), QJsonArray{QStringLiteral("First"), QStringLiteral("Second"),
                                                   QStringLiteral("Third"), QStringLiteral("Fourth")}},
            {QStringLiteral("correct_answer"), correct},
            {QStringLiteral("difficulty"), 1 + i % 5}};
}

// The index spreads the values: for i = 5 the year is 1990, the license 3, the correct answer 2
// and the difficulty 1. Without an artist the member is left out altogether, not sent as an empty
// string.
QJsonObject clip(const QString& id, const QString& genre, int i, const QString& artist = {})
{
    QJsonObject c{{QStringLiteral("youtube_id"), id},
                  {QStringLiteral("title"), QStringLiteral("Clip ") + id},
                  {QStringLiteral("genre"), genre},
                  {QStringLiteral("year"), 1985 + i},
                  {QStringLiteral("license_id"), 1 + i % 3},
                  {QStringLiteral("questions"), QJsonArray{question(i, 1 + i % 4)}}};
    if (!artist.isEmpty())
        c.insert(QStringLiteral("artist_mbid"), artist);
    return c;
}

QJsonObject sceneFile()
{
    QFile f(Settings::defaultScenePath());
    // An unreadable file gives an empty object, so the flow would run on the patch alone.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Members of `patch` replace those of `base`, objects merged member by member.
void merge(QJsonObject& base, const QJsonObject& patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->isObject() && base.value(it.key()).isObject()) {
            // value() returns a copy, so the merged object has to be inserted back. Arrays and
            // plain values are not merged but replaced whole.
            QJsonObject inner = base.value(it.key()).toObject();
            merge(inner, it->toObject());
            base.insert(it.key(), inner);
        } else {
            base.insert(it.key(), *it);
        }
    }
}

} // namespace

QString backend()
{
    const QString name = qEnvironmentVariable("ORBITUNE_TEST_BACKEND");
    // A variable that is set but empty counts as unset.
    return name.isEmpty() ? QStringLiteral("MediaComponent") : name;
}

// The number is padded to two digits, so 3 gives rockclip03.
QString rockClip(int i) { return QStringLiteral("rockclip%1").arg(i, 2, 10, QLatin1Char('0')); }

// Rock clips carry no artist and the eight pop clips all belong to one, so a test can pick by
// genre or by artist.
QByteArray GameFlow::bank()
{
    QJsonArray clips;
    for (int i = 0; i < kRockClips; ++i)
        clips.append(clip(rockClip(i), QStringLiteral("rock"), i));
    for (int i = 0; i < 8; ++i)
        clips.append(clip(QStringLiteral("popclip%1").arg(i), QStringLiteral("pop"), i, QLatin1String(kArtist)));
    const QJsonArray artists{QJsonObject{{QStringLiteral("mbid"), QLatin1String(kArtist)},
                                         {QStringLiteral("name"), QStringLiteral("Artist One")},
                                         {QStringLiteral("genre_tag_id"), 2},
                                         {QStringLiteral("artist_rank"), 1}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("clips"), clips}, {QStringLiteral("artists"), artists}}).toJson();
}

orbtest::WebService& GameFlow::service()
{
    // Built on first use and kept until the process ends, so successive flows share one service
    // and one address.
    static orbtest::WebService s(bank());
    return s;
}

GameFlow::GameFlow(const std::function<void(QJsonObject&)>& adjust)
{
    // The loop is not reset between flows: the device's back key remembers its frame by number, and a reset
    // would let an earlier test's key press land again.
    ScriptedResolver::requests.clear();
    const orbtest::WebService& web = service();
    QJsonObject scene = sceneFile();
    merge(scene, QJsonObject{
                     {QStringLiteral("Services"),
                      QJsonObject{{QStringLiteral("WebUrl"), web.url()},
                                  {QStringLiteral("WebCredentials"), QStringLiteral("%1:%2").arg(
                                                                         QLatin1String(orbtest::WebService::kUser),
                                                                         QLatin1String(orbtest::WebService::kPassword))},
                                  {QStringLiteral("WatchUrl"), QStringLiteral("http://watch.test/watch?v=")}}},
                     // Thumbnails from a port nobody listens on: every download fails at once.
                     {QStringLiteral("VideoPollingController"),
                      QJsonObject{{QStringLiteral("EnumSelectedVideoPlayer"), backend()},
                                  {QStringLiteral("VideoThumbnailURL"), QStringLiteral("http://127.0.0.1:9/vi/")}}},
                 });
    // The test's own changes come after the patch, so they can override it, and before loading, so
    // the scene is built with them.
    if (adjust)
        adjust(scene);
    Settings::instance().loadFromJson(scene);

    registerScenes(&model);
    SceneManager::instance().load(QStringLiteral("Game"));
    // These lookups need the loaded scene. The pointers belong to it and are dead once the
    // destructor has unloaded it.
    pool = SceneManager::instance().findObjectOfType<VideoPollingController>();
    wheel = SceneManager::instance().findObjectOfType<FortuneWheelManager>();
    // Set before the first frame is stepped below, so players and resolvers requested from then on
    // are scripted ones that share `script`.
    pool->SimplePlaybackPlayer = [this](QObject* parent) { return new ScriptedBuiltInPlayer(script, parent); };
    pool->SimplePlaybackPlayerMedia = [this](QObject* parent) { return new ScriptedMediaPlayer(script, parent); };
    pool->ResolverTemplate = [this](QObject* parent) { return new ScriptedResolver(script, parent); };

    // The lambdas capture this flow without a context object, so they stay connected as long as
    // the game controller lives. The destructor unloads the scene while the recorded lists still
    // exist.
    QObject::connect(game(), &GameController::questionShown, [this](int slot) {
        shown.append(slot);
        clockAtShow.append(game()->timer());
    });
    QObject::connect(game(), &GameController::questionAnswered,
                     [this](int a, bool c, int s) { answers.append(Answer{a, c, s}); });
    QObject::connect(game(), &GameController::roundEnded, [this] {
        ++roundsEnded;
        // Taken inside the signal, before later frames can change the pool's state.
        poolAtRoundEnd = pool->VideoStat;
    });
    QObject::connect(game(), &GameController::gameAborted, [this](const QString& why) { aborted.append(why); });
    advance(1.0); // the main menu settles
}

GameFlow::~GameFlow()
{
    // Tweens go first, so that none is left running on objects the unloading destroys. Deferred
    // deletions are then flushed by hand, because no Qt event loop is running here to do it.
    tweens::killAll();
    SceneManager::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

GamePlayScreen* GameFlow::screen() const { return ui()->GamePlay(); }

// The condition is tested before each step, so one that already holds costs no frame, and once
// more after the last step.
bool GameFlow::stepUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        GameLoop::instance().step();
        if (everyFrame)
            everyFrame();
        // Dialog cards get their text right after they are listed, so they are read between frames.
        seenDialogs_.removeAll(nullptr);
        for (DialogPopup* d : ui()->dialogs())
            if (!seenDialogs_.contains(d)) {
                // Each dialog is recorded once, at the first frame where it is listed.
                seenDialogs_.append(d);
                dialogs.append({d->rawText(), int(d->type())});
            }
        // Replies of the service come on the real clock; a short sleep lets them in between frames.
        QThread::usleep(300);
    }
    return done();
}

// Frames that begin with a request in flight do not count towards the limit, so a slow reply
// cannot use it up. The wall clock limit of 60 s ends the wait if a reply never comes.
bool GameFlow::stepUntilAnswered(const std::function<bool()>& done, int maxFrames)
{
    QElapsedTimer wall;
    wall.start();
    int counted = 0;
    while (counted < maxFrames && wall.elapsed() < 60000) {
        // Read before the step, as the step itself may finish the request.
        const bool waitingForReply = HttpClient::inFlight() > 0;
        if (stepUntil(done, 1))
            return true;
        if (!waitingForReply)
            ++counted;
    }
    return done();
}

void GameFlow::advance(double seconds)
{
    // Rounds up to whole frames: 2.5 steps become 3, while exactly 3 stay 3.
    const int frames = int(seconds / GameLoop::kFixedStep + 0.999);
    stepUntil([] { return false; }, frames);
}

void GameFlow::pressPlay(int gameKind) { ui()->OnClick_ShowGamePlayPanel(gameKind); }

bool GameFlow::waitQuestion(int maxFrames)
{
    // Counts from the moment of the call, so a question already on screen does not end the wait.
    const qsizetype before = shown.size();
    return stepUntilAnswered([&] { return shown.size() > before; }, maxFrames);
}

bool GameFlow::waitRoundEnd(int maxFrames)
{
    const int before = roundsEnded;
    // Unlike waitQuestion, this counts every frame, including those spent waiting for a reply.
    return stepUntil([&] { return roundsEnded > before; }, maxFrames);
}

int GameFlow::rightAnswer() const { return pool->CorrectVideoAnswer(); }

int GameFlow::playingClips() const
{
    int n = 0;
    for (int i = 0; i < pool->VideoPoolingSlots.size(); ++i)
        n += pool->IsPlaying(i) ? 1 : 0;
    return n;
}

void GameFlow::answer(bool right)
{
    const int r = rightAnswer();
    // A wrong answer is the next one round the circle: 1 gives 2 and 4 gives 1. It stays within 1
    // to 4 and never equals the right one.
    game()->OnClick_PlayerClickedAnswer(right ? r : r % 4 + 1);
}

// `right` is asked with the question's number in this round, starting at 1, and decides whether to
// answer correctly. False means that neither a question nor the end came within the limit.
bool GameFlow::playRound(const std::function<bool(int)>& right)
{
    const int before = roundsEnded;
    for (int n = 1; roundsEnded == before; ++n) {
        // More questions shown than answered means that one is open now.
        if (!stepUntilAnswered([&] { return roundsEnded > before || shown.size() > answers.size(); }, 60 * 30))
            return false;
        // The end of the round takes precedence, so a question left open by it gets no answer.
        if (roundsEnded > before)
            break;
        answer(right(n));
    }
    return true;
}

} // namespace orb::testing

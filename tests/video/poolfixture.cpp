/*
 * Builds a small game scene around the slot pool and drives it frame by frame, so tests can decide
 * what each clip does and when. The constructor loads the settings, adds the event bus, error
 * reporter, spy and pool, and gives the pool factories for scripted players and resolvers that
 * share one script. Tests change that script before they start a preparation, then step the loop
 * until a condition holds. The spy collects the bus events, which playOneQuestion also uses to
 * notice that a question was revealed.
 */
#include "poolfixture.h"

#include <QElapsedTimer>

#include "engine/base/settings.h"
#include "services/apierrorcontroller.h"

namespace orb::testing {

void EventSpy::start()
{
    EventManager::StartListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), this, &EventSpy::onShow);
    EventManager::StartListening(QStringLiteral("VideoErrorEvent"), this, &EventSpy::onError);
}

// The bus must not keep handlers of a spy that is gone, so both registrations from start() are
// taken back here.
EventSpy::~EventSpy()
{
    EventManager::StopListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), this, &EventSpy::onShow);
    EventManager::StopListening(QStringLiteral("VideoErrorEvent"), this, &EventSpy::onError);
}

PoolFixture::PoolFixture(Player backend, const QJsonObject& poolSettings)
{
    // The loop and the request list outlive a single test, so both are cleared first. Otherwise
    // times and requests of the previous test would leak into this one.
    GameLoop::instance().resetForTest();
    ScriptedResolver::requests.clear();
    QJsonObject section = poolSettings;
    section.insert(QStringLiteral("EnumSelectedVideoPlayer"),
                   backend == Player::BuiltIn ? QStringLiteral("BuiltIn") : QStringLiteral("MediaComponent"));
    // Thumbnails from a port nobody listens on: every download fails at once.
    if (!section.contains(QStringLiteral("VideoThumbnailURL")))
        section.insert(QStringLiteral("VideoThumbnailURL"), QStringLiteral("http://127.0.0.1:9/vi/"));
    Settings::instance().loadFromJson(QJsonObject{
        {QStringLiteral("Services"), QJsonObject{{QStringLiteral("WebUrl"), QStringLiteral("http://127.0.0.1:9")},
                                                 {QStringLiteral("WatchUrl"), QStringLiteral("http://watch.test/watch?v=")}}},
        {QStringLiteral("VideoPollingController"), section},
    });
    scene = std::make_unique<Scene>(QStringLiteral("Game"));
    scene->addNode(QStringLiteral("EventManager"))->add<EventManager>();
    scene->addNode(QStringLiteral("APIErrorController"))->add<APIErrorController>();
    spy = scene->addNode(QStringLiteral("Spy"))->add<EventSpy>();
    pool = scene->addNode(QStringLiteral("VideoPollingController"))->add<VideoPollingController>();
    // The factories are set before startAll. They capture this, so the pool must not outlive the
    // fixture, and they record each player so that tests can look at it by index.
    pool->SimplePlaybackPlayer = [this](QObject* parent) {
        auto* p = new ScriptedBuiltInPlayer(script, parent);
        builtIns.append(p);
        return p;
    };
    pool->SimplePlaybackPlayerMedia = [this](QObject* parent) {
        auto* p = new ScriptedMediaPlayer(script, parent);
        medias.append(p);
        return p;
    };
    pool->ResolverTemplate = [this](QObject* parent) { return new ScriptedResolver(script, parent); };
    scene->startAll();
}

PoolFixture::~PoolFixture()
{
    // The pool is emptied while the scene still exists, then the scene goes. No event loop runs
    // here to carry out pending deleteLater calls, so they are sent by hand, before the members
    // the players depend on disappear.
    pool->ResetVideoPooling();
    scene.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QuizQuestion> PoolFixture::questions(int count) const
{
    QList<QuizQuestion> out;
    for (int i = 0; i < count; ++i) {
        QuizQuestion q;
        q.Title = QStringLiteral("Question %1").arg(i);
        // For i = 5 this gives clip05, with correct answer 1 + 5 % 4 = 2 and licence 5 % 3 = 2.
        q.YouTubeVideoID = QStringLiteral("clip%1").arg(i, 2, 10, QLatin1Char('0'));
        q.Answers = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        q.CorrectAnswer = 1 + i % 4;
        q.LicenseID = quint8(i % 3);
        out.append(q);
    }
    return out;
}

bool PoolFixture::stepUntil(const std::function<bool()>& done, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        GameLoop::instance().step();
    }
    // One more check after the last frame, so a condition met by exactly that frame still counts.
    return done();
}

bool PoolFixture::stepUntilReal(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        GameLoop::instance().step();
    }
    return true;
}

// If no answer arrives within 1800 frames the result stays -2, which playOneQuestion treats as a
// failure just like -1.
int PoolFixture::requestClip()
{
    int answer = -2;
    pool->routines().start(pool->GetOnePreparedVideo([&answer](int slot) { answer = slot; }));
    stepUntil([&] { return answer != -2; }, 60 * 30);
    return answer;
}

int PoolFixture::playOneQuestion(bool prepareFirst)
{
    if (prepareFirst)
        pool->routines().start(pool->PrepareVideos());
    const int slot = requestClip();
    if (slot < 0)
        return slot;
    // The spy's list grows over the whole test, so the reveal of this question is recognised by
    // growth and not by a non-empty list.
    const int shownBefore = int(spy->shown.size());
    pool->PlayVideo(slot);
    stepUntil([&] { return spy->shown.size() > shownBefore; }, 120);
    GameLoop::instance().advance(0.5);
    pool->StopAndCleanActivePlayingVideo();
    return slot;
}

} // namespace orb::testing

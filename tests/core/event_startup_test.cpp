// The event bus, the start-up scene and the single-instance rule in its four variants.
#include <QPointer>
#include <QVariant>

#include "core/datacontroller.h"
#include "core/eventmanager.h"
#include "core/soundcontroller.h"
#include "core/startupmanager.h"
#include "coretest.h"
#include "engine/base/log.h"
#include "engine/time/gameloop.h"
#include "video/errordata.h"

namespace {

using coretest::CoreTest;
using coretest::flushDeletes;
using orb::EventManager;

// A listener with two handlers, so that (owner, method) identity can be told apart from owner identity.
class Listener : public QObject {
public:
    // Keeps the count and the latest argument, so a test can tell both how often and with what it
    // was called.
    void onA(const QVariant& arg)
    {
        ++a;
        last = arg;
    }
    void onB(const QVariant&) { ++b; }
    // Shares the counter with onA() and unsubscribes from inside the raise, with the same owner
    // and method it was subscribed with.
    void onceThenLeave(const QVariant&)
    {
        ++a;
        EventManager::StopListening(QStringLiteral("Reward"), this, &Listener::onceThenLeave);
    }
    int a = 0, b = 0;
    // Stays an invalid QVariant until onA() runs.
    QVariant last;
};

class EventBusTest : public CoreTest {
protected:
    // The static functions of the bus work through its single instance, so one must be created
    // before a test subscribes. The pointer kept here is for looking at entries directly.
    void SetUp() override
    {
        CoreTest::SetUp();
        bus = scene.addNode(QStringLiteral("EventSystem"))->add<EventManager>();
        ASSERT_NE(bus, nullptr);
    }
    orb::Scene scene{QStringLiteral("Game")};
    EventManager* bus = nullptr;
};

TEST_F(EventBusTest, RaisingANameNobodyListensToReachesNobody)
{
    Listener l;
    // A subscription under another name makes sure the bus is not simply empty when the event is
    // raised.
    EventManager::StartListening(QStringLiteral("Other"), &l, &Listener::onA);
    EventManager::TriggerEvent(QStringLiteral("StartGame"), QVariant());
    EXPECT_EQ(l.a, 0);
    // Raising a name does not create an entry for it; subscribing does.
    EXPECT_FALSE(bus->hasEntry(QStringLiteral("StartGame")));
}

TEST_F(EventBusTest, FirstSubscriptionCreatesTheEntryAndARaiseCallsItOnce)
{
    Listener l;
    EXPECT_FALSE(bus->hasEntry(QStringLiteral("ShowQuestionsAndAnswersEvent")));
    EventManager::StartListening(QStringLiteral("ShowQuestionsAndAnswersEvent"), &l, &Listener::onA);
    EXPECT_TRUE(bus->hasEntry(QStringLiteral("ShowQuestionsAndAnswersEvent")));
    EventManager::TriggerEvent(QStringLiteral("ShowQuestionsAndAnswersEvent"), QVariant::fromValue(3));
    EXPECT_EQ(l.a, 1);
    EXPECT_EQ(l.last.toInt(), 3);
}

TEST_F(EventBusTest, ArgumentsArriveAsRaised)
{
    Listener l;
    EventManager::StartListening(QStringLiteral("VideoErrorEvent"), &l, &Listener::onA);
    EventManager::TriggerEvent(QStringLiteral("VideoErrorEvent"),
                               QVariant::fromValue(orb::ErrorData{QStringLiteral("no stream"), 2}));
    // value() would return a default ErrorData if the type did not match, so the type is asserted
    // before the fields are compared.
    ASSERT_TRUE(l.last.canConvert<orb::ErrorData>());
    EXPECT_EQ(l.last.value<orb::ErrorData>().VideoSlot, 2);
    EXPECT_EQ(l.last.value<orb::ErrorData>().Error, QStringLiteral("no stream"));
    // Without an argument the handler receives an invalid QVariant, which replaces the error data
    // kept from the first raise.
    EventManager::TriggerEvent(QStringLiteral("VideoErrorEvent"));
    EXPECT_FALSE(l.last.isValid());
}

TEST_F(EventBusTest, AHandlerRebuiltFromTheSameOwnerAndMethodRemovesTheFirst)
{
    Listener l, other;
    // The three subscriptions differ in one half of the pair at a time: same owner with another
    // method, then another owner with the same method. The removal below must match both halves,
    // so it takes away just the first.
    EventManager::StartListening(QStringLiteral("StartGame"), &l, &Listener::onA);
    EventManager::StartListening(QStringLiteral("StartGame"), &l, &Listener::onB);
    EventManager::StartListening(QStringLiteral("StartGame"), &other, &Listener::onA);
    EventManager::StopListening(QStringLiteral("StartGame"), &l, &Listener::onA);
    EventManager::TriggerEvent(QStringLiteral("StartGame"));
    EXPECT_EQ(l.a, 0);
    EXPECT_EQ(l.b, 1);
    EXPECT_EQ(other.a, 1);
    // Removing from a name without an entry is ignored.
    EventManager::StopListening(QStringLiteral("Never"), &l, &Listener::onA);
    EXPECT_FALSE(bus->hasEntry(QStringLiteral("Never")));
}

TEST_F(EventBusTest, AHandlerMayRemoveItselfWhileTheEventIsRaised)
{
    // The leaving handler is subscribed first, so the list changes while the second is still
    // waiting for its call. If the removal shifted the list under the loop, the second would be
    // skipped and its count would fall short of 2.
    Listener once, stays;
    EventManager::StartListening(QStringLiteral("Reward"), &once, &Listener::onceThenLeave);
    EventManager::StartListening(QStringLiteral("Reward"), &stays, &Listener::onA);
    EventManager::TriggerEvent(QStringLiteral("Reward"));
    EventManager::TriggerEvent(QStringLiteral("Reward"));
    EXPECT_EQ(once.a, 1);
    EXPECT_EQ(stays.a, 2);
    EXPECT_EQ(bus->listenerCount(QStringLiteral("Reward")), 1);
}

TEST_F(EventBusTest, AListenerDestroyedWithoutLeavingIsNotCalled)
{
    // On the heap, so that it can be destroyed before the raise while its subscription is still in
    // place.
    auto* gone = new Listener;
    Listener stays;
    EventManager::StartListening(QStringLiteral("StartGame"), gone, &Listener::onA);
    EventManager::StartListening(QStringLiteral("StartGame"), &stays, &Listener::onA);
    delete gone;
    EventManager::TriggerEvent(QStringLiteral("StartGame"));
    EXPECT_EQ(stays.a, 1);
    // The entry of the destroyed listener no longer counts either.
    EXPECT_EQ(bus->listenerCount(QStringLiteral("StartGame")), 1);
}

TEST_F(EventBusTest, OnceTheBusIsGoneStopAndRaiseDoNothing)
{
    Listener l;
    EventManager::StartListening(QStringLiteral("StartGame"), &l, &Listener::onA);
    // The instance is null at once, but the object lives on until deferred deletions are flushed.
    // The calls are therefore made before the flush, and stopping is tried once more after it.
    bus->destroyNode();
    EXPECT_EQ(EventManager::Instance(), nullptr);
    EventManager::StopListening(QStringLiteral("StartGame"), &l, &Listener::onA);
    EventManager::TriggerEvent(QStringLiteral("StartGame"));
    flushDeletes();
    EventManager::StopListening(QStringLiteral("StartGame"), &l, &Listener::onA);
    EXPECT_EQ(l.a, 0);
}

// --- Start-up -------------------------------------------------------------------------------------------

class Marker : public orb::Component {
    Q_OBJECT
};

// Registers two small scenes under the names the start-up code uses, so that the switch can be
// watched without building the real main scene.
class StartupTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        auto& scenes = orb::SceneManager::instance();
        // The builder runs when the scene is loaded, not here, so no start-up manager exists until
        // a test loads the scene.
        scenes.registerScene(QStringLiteral("StartUp"), [](orb::Scene& s) {
            s.addNode(QStringLiteral("StartupManager"))->add<orb::StartupManager>();
        });
        // The marker does nothing; finding one proves that the contents of this scene were built.
        scenes.registerScene(QStringLiteral("Game"), [](orb::Scene& s) { s.addNode(QStringLiteral("X"))->add<Marker>(); });
    }
    bool gameLoaded() const { return orb::SceneManager::instance().find(QStringLiteral("Game")) != nullptr; }
};

TEST_F(StartupTest, ShowsTheStartUpSceneForOneSecondThenLoadsTheGameOnTop)
{
    auto& scenes = orb::SceneManager::instance();
    scenes.load(QStringLiteral("StartUp"));
    auto& loop = orb::GameLoop::instance();
    // Steps one frame at a time to catch an early load at the frame where it happens. It stops two
    // fixed steps short of one second, which leaves room for rounding in the summed time.
    while (loop.time() < 1.0 - 2 * loop.kFixedStep) {
        loop.step();
        ASSERT_FALSE(gameLoaded()) << "at " << loop.time() << " s";
    }
    // Carries the clock from just below one second to just past it, where the scene must be there.
    loop.advance(4 * loop.kFixedStep);
    ASSERT_TRUE(gameLoaded());
    // The start-up scene is still loaded and keeps the first place.
    EXPECT_EQ(scenes.sceneCount(), 2);
    EXPECT_EQ(scenes.sceneAt(0)->name(), QStringLiteral("StartUp"));
    EXPECT_NE(scenes.findObjectOfType<Marker>(), nullptr);
    // Two more seconds would show a wait that fires again.
    loop.advance(2.0);
    EXPECT_EQ(scenes.sceneCount(), 2) << "the main scene is loaded once";
}

TEST_F(StartupTest, TheWaitIsInGameTime)
{
    orb::SceneManager::instance().load(QStringLiteral("StartUp"));
    auto& loop = orb::GameLoop::instance();
    // At half speed 1.5 s of advance is 0.75 s of game time, too little for the one-second wait.
    // Another 0.6 s brings it to 1.05 s.
    loop.setTimeScale(0.5);
    loop.advance(1.5);
    EXPECT_FALSE(gameLoaded());
    loop.advance(0.6);
    EXPECT_TRUE(gameLoaded());
}

// --- The single-instance rule ---------------------------------------------------------------------------

// Most managers: a second copy destroys its whole node.
class PlainManager : public orb::Component {
    Q_OBJECT
public:
    // A rejected copy runs this destructor too, so the release says which object is leaving.
    ~PlainManager() override { orb::SingleInstance<PlainManager>::release(this); }
    // Runs inside add(), which is why add() returns null for a copy.
    void awake() override
    {
        if (!orb::SingleInstance<PlainManager>::claim(this))
            destroyNode();
    }
};

// Same test, but the rest of the creation step runs for the copy too.
class CarryOnManager : public orb::Component {
    Q_OBJECT
public:
    ~CarryOnManager() override { orb::SingleInstance<CarryOnManager>::release(this); }
    void awake() override
    {
        // There is no return after the destruction. The node is only marked here and the object is
        // deleted later, so the line below still runs on a live object.
        if (!orb::SingleInstance<CarryOnManager>::claim(this))
            destroyNode();
        ++creationSteps;
    }
    // Shared by all instances and kept between tests, so a test sets it to 0 before counting.
    static inline int creationSteps = 0;
};

// Survives scene loads; a copy removes only itself from its node.
class KeptTable : public orb::Component {
    Q_OBJECT
public:
    ~KeptTable() override { orb::SingleInstance<KeptTable>::release(this); }
    void awake() override
    {
        // Moving the node comes before the claim, so the node of a rejected copy also ends up in
        // the persistent scene.
        if (node())
            node()->dontDestroyOnLoad();
        // The node may carry other components, which must outlive the rejected copy.
        if (!orb::SingleInstance<KeptTable>::claim(this))
            removeSelf();
    }
};

class StartupSingleInstanceTest : public CoreTest {
protected:
    void TearDown() override
    {
        // The base unloads the scenes and flushes the deletions; the instances can be expected to
        // be null only after that.
        CoreTest::TearDown();
        EXPECT_EQ(orb::SingleInstance<PlainManager>::Instance(), nullptr);
        EXPECT_EQ(EventManager::Instance(), nullptr);
    }
};

TEST_F(StartupSingleInstanceTest, ACopyDestroysItsWholeNodeAndTheFirstKeepsServing)
{
    orb::Scene scene(QStringLiteral("Game"));
    auto* first = scene.addNode(QStringLiteral("A"))->add<PlainManager>();
    orb::SceneNode* second = scene.addNode(QStringLiteral("B"));
    // Added before the copy arrives, to show that the rejection takes down its neighbours on the
    // node as well.
    auto* sibling = second->add<Marker>();
    // A QPointer turns null when its object is deleted, so it can be checked after the flush, when
    // the plain pointer dangles.
    QPointer<Marker> watch = sibling;
    EXPECT_EQ(second->add<PlainManager>(), nullptr);
    // The marks are set immediately, while the memory goes with the flush further down.
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_TRUE(sibling->isDestroyed());
    EXPECT_EQ(orb::SingleInstance<PlainManager>::Instance(), first);
    flushDeletes();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(StartupSingleInstanceTest, ACopyThatCarriesOnStillRunsItsCreationStep)
{
    CarryOnManager::creationSteps = 0;
    orb::Scene scene(QStringLiteral("Game"));
    auto* first = scene.addNode(QStringLiteral("A"))->add<CarryOnManager>();
    EXPECT_EQ(scene.addNode(QStringLiteral("B"))->add<CarryOnManager>(), nullptr);
    // One step from the first instance and one from the rejected copy.
    EXPECT_EQ(CarryOnManager::creationSteps, 2);
    EXPECT_EQ(orb::SingleInstance<CarryOnManager>::Instance(), first);
}

TEST_F(StartupSingleInstanceTest, ATableCopyRemovesOnlyItselfAndItsNodeSurvives)
{
    orb::Scene scene(QStringLiteral("Game"));
    auto* first = scene.addNode(QStringLiteral("A"))->add<KeptTable>();
    orb::SceneNode* other = scene.addNode(QStringLiteral("B"));
    auto* sibling = other->add<Marker>();
    EXPECT_EQ(other->add<KeptTable>(), nullptr);
    EXPECT_FALSE(other->isDestroyed());
    EXPECT_FALSE(sibling->isDestroyed());
    EXPECT_EQ(orb::SingleInstance<KeptTable>::Instance(), first);
    // The copy moved its node here before its claim failed, and the node stays although the table
    // has left it.
    EXPECT_EQ(other->scene(), orb::SceneManager::instance().persistent());
    // The nodes now belong to the persistent scene, so destroying the local scene would not remove
    // them.
    orb::SceneManager::instance().unloadAll();
    flushDeletes();
}

// The main scene's real managers, loaded twice: the copies go, the first instances and the bus keep their state.
TEST_F(StartupSingleInstanceTest, LoadingTheMainSceneAgainKeepsTheFirstManagers)
{
    auto& scenes = orb::SceneManager::instance();
    scenes.registerScene(QStringLiteral("Game"), [](orb::Scene& s) {
        s.addNode(QStringLiteral("EventSystem"))->add<EventManager>();
        s.addNode(QStringLiteral("DataController"))->add<orb::DataController>();
        // On the second load add() returns null for the rejected copy, so the configuration is
        // skipped then.
        if (auto* sound = s.addNode(QStringLiteral("SoundController"))->add<orb::SoundController>())
            sound->configure({});
        s.addNode(QStringLiteral("Manager"))->add<PlainManager>();
    });
    scenes.load(QStringLiteral("Game"));
    EventManager* bus = EventManager::Instance();
    orb::DataController* data = orb::DataController::Instance();
    orb::SoundController* sound = orb::SoundController::Instance();
    ASSERT_TRUE(bus && data && sound);
    // The bus moves itself out of the main scene, which is what lets it outlive the unloads at the
    // end.
    EXPECT_EQ(bus->node()->scene(), scenes.persistent());
    Listener l;
    EventManager::StartListening(QStringLiteral("StartGame"), &l, &Listener::onA);

    // Builds a second scene of the same name beside the first, so each manager meets its earlier
    // instance.
    scenes.load(QStringLiteral("Game"));
    flushDeletes();
    EXPECT_EQ(EventManager::Instance(), bus);
    EXPECT_EQ(orb::DataController::Instance(), data);
    EXPECT_EQ(orb::SoundController::Instance(), sound);
    int buses = 0;
    // The comparison adds 1 for a bus and 0 for any other component; this would reveal a copy that
    // lingers although the instance pointer is right.
    for (orb::Component* c : scenes.allComponents())
        buses += qobject_cast<EventManager*>(c) != nullptr;
    EXPECT_EQ(buses, 1);
    EventManager::TriggerEvent(QStringLiteral("StartGame"));
    // Subscribed before the second load and called once, so the entry was neither lost nor
    // doubled.
    EXPECT_EQ(l.a, 1);

    // The main scene goes away; the bus stays with its listeners.
    scenes.unload(QStringLiteral("Game"));
    // The name was loaded twice, so it takes two calls to remove both scenes.
    scenes.unload(QStringLiteral("Game"));
    flushDeletes();
    // Unlike the bus, this manager stays in the main scene and goes with it.
    EXPECT_EQ(orb::DataController::Instance(), nullptr);
    EXPECT_EQ(EventManager::Instance(), bus);
    EventManager::TriggerEvent(QStringLiteral("StartGame"));
    EXPECT_EQ(l.a, 2);
}

// A component removed from its node but not yet deleted: whatever reaches it before its memory goes (a signal,
// another component) starts nothing, and the loop's notices pass it by.
class Busy : public orb::Component {
    Q_OBJECT
public:
    void onFocusChanged(bool) override { ++focusNotices; }
    // Never finishes by itself: each resumption counts one tick and then waits for the next frame,
    // so a standing count means that the routine is no longer resumed.
    orb::Routine count()
    {
        while (true) {
            ++ticks;
            co_await orb::nextFrame();
        }
    }
    int ticks = 0, callsRun = 0, focusNotices = 0;
};

TEST_F(CoreTest, ARemovedComponentStartsNoRoutineOrTimedCallBeforeItIsDeleted)
{
    orb::Scene scene(QStringLiteral("Game"));
    auto* busy = scene.addNode(QStringLiteral("A"))->add<Busy>();
    // Started first, so that the component is fully running before it is given work.
    scene.startAll();
    busy->routines().start(busy->count());
    busy->calls().every(0.05, [busy] { ++busy->callsRun; });
    orb::GameLoop::instance().advance(0.2);
    // Proves that the routine and the timed call did run, since unchanged counts later on would
    // mean nothing otherwise.
    ASSERT_GT(busy->ticks, 0);
    ASSERT_GT(busy->callsRun, 0);

    // The pointer stays usable until flushDeletes() at the end, and that gap is what the test is
    // about.
    busy->removeSelf();
    const int ticks = busy->ticks, calls = busy->callsRun;
    // An id of 0 means that nothing was started.
    EXPECT_EQ(busy->routines().start(busy->count()), 0u);
    // With no delay this would be due at the next chance, so the advance below would expose it.
    EXPECT_EQ(busy->calls().after(0.0, [busy] { ++busy->callsRun; }), 0u);
    // The component is told nothing, so its notice count stays at 0.
    orb::GameLoop::instance().notifyFocus(false);
    orb::GameLoop::instance().advance(0.2);
    EXPECT_EQ(busy->ticks, ticks);
    EXPECT_EQ(busy->callsRun, calls);
    EXPECT_EQ(busy->focusNotices, 0);
    // The loop is shared by all tests, so its focus is put back.
    orb::GameLoop::instance().notifyFocus(true);
    flushDeletes();
}

} // namespace

#include "event_startup_test.moc"

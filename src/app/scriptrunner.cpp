#include "app/scriptrunner.h"

#include "accounts/authmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cmath>

#include "app/autoplaysignin.h"
#include "app/appmodel.h"
#include "core/datacontroller.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/device/images.h"
#include "engine/scene/scene.h"
#include "engine/time/gameloop.h"
#include "gameplay/gamecontroller.h"
#include "core/experience.h"
#include "rewards/fortunewheelmanager.h"
#include "settings/languagemanager.h"
#include "ui/panel.h"
#include "ui/uicontroller.h"
#include "video/videopollingcontroller.h"

namespace orb {

namespace {
using Kind = ScriptCommand::Kind;
constexpr double kStartLimit = 90;    // real seconds for the main menu to come up (and the sign-in)
constexpr double kSettle = 1.5;       // game seconds the main menu settles before the first command
constexpr double kQuestionLimit = 60; // game seconds an answer waits for its question to open
constexpr int kDragFrames = 12;
constexpr int kStillFrames = 3;       // frames an item keeps its place before it is pressed
constexpr double kStillLimit = 2.0;   // game seconds a press waits for that at most

int framesFor(double seconds) { return int(std::ceil(seconds / GameLoop::kFixedStep - 1e-9)); }

// One value on the output line: quoted, with quotes, backslashes and line breaks escaped.
QString quoted(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + text + u'"';
}

double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

bool isTextInput(const QQuickItem* item) { return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"); }

// What a player reads on an item: a field's shown text (a password shows as its mask), a text's own text, or
// else every visible text inside it, in order.
QString textOf(const QQuickItem* item)
{
    if (isTextInput(item))
        return item->property("displayText").isValid() ? item->property("displayText").toString() : item->property("text").toString();
    if (item->inherits("QQuickText"))
        return item->property("text").toString();
    QStringList parts;
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        const QString text = textOf(child);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(u' ');
}

// Enabled when the item is, and, when it holds tap areas, one of them is.
bool hasEnabledArea(const QQuickItem* item, bool* anyArea)
{
    if (item->inherits("QQuickMouseArea")) {
        *anyArea = true;
        // A tap area's own "enabled" (it stops taking taps) is not the item's: read the property.
        if (item->isEnabled() && item->property("enabled").toBool())
            return true;
    }
    for (const QQuickItem* child : item->childItems())
        if (child->isVisible() && hasEnabledArea(child, anyArea))
            return true;
    return false;
}

bool isEnabledForPlayer(const QQuickItem* item)
{
    if (!item->isEnabled())
        return false;
    bool anyArea = false;
    return hasEnabledArea(item, &anyArea) || !anyArea;
}

// The Accessible.name QML gave the item ("" when none).
QString accessibleName(const QQuickItem* item)
{
    for (const QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("name").toString();
    return {};
}

QQuickItem* firstTextInput(QQuickItem* item)
{
    if (isTextInput(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = firstTextInput(child))
            return found;
    return nullptr;
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& into)
{
    if (item->objectName() == name)
        into << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, into);
}
} // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, AppModel* model, QQuickWindow* window, QString signIn,
                           quint32 seed, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), model_(model), window_(window), signIn_(std::move(signIn)),
      seed_(seed), out_(stdout)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ScriptRunner::frame);
}

void ScriptRunner::begin()
{
    wall_.start();
    // First the main menu, then (when asked) the sign-in, then a moment for the menu to settle.
    pending([this, settleFrom = qint64(-1), signingIn = false, seeded = false]() mutable {
        if (GameLoop::instance().realTime() > kStartLimit) {
            log::error(QStringLiteral("the script could not start: the main menu did not come up"));
            finish(1);
            return false;
        }
        UIController* ui = model_->ui();
        if (!model_->gameLoaded() || !ui->currentActiveUI())
            return false;
        if (ui->currentActiveUI()->name() != QLatin1String("MainMenuPanel")) {
            // A new account's profile screen slides in after the sign-up: back to the main menu, as a player goes.
            if (signedIn_ && !ui->isSlidingMenus()) {
                ui->OnClick_CloseAllActiveSubMenus();
                ui->ShowMainMenu();
            }
            return false;
        }
        if (!seeded && model_->results()) {
            model_->results()->seedRandom(seed_);
            seeded = true;
        }
        // The sign-in waits for the hosted services' start-up, which switches the auth client on.
        const AuthModel* auth = AuthModel::Instance();
        if (!signIn_.isEmpty() && !signingIn && auth && auth->auth) {
            signingIn = true;
            signInForAutoplay(signIn_).then(this, [this, ui](int code) {
                if (code != 0) {
                    log::error(QStringLiteral("the script's sign-in failed (code %1)").arg(code));
                    finish(1);
                    return;
                }
                // A new account's profile screen may be sliding in: back to the main menu, as a player would go.
                ui->OnClick_CloseAllActiveSubMenus();
                ui->ShowMainMenu();
                signedIn_ = true;
            });
        }
        if (!signIn_.isEmpty() && !signedIn_)
            return false;
        if (settleFrom < 0)
            settleFrom = frames_;
        return frames_ - settleFrom >= framesFor(kSettle);
    });
    timer_.start(0);
}

void ScriptRunner::frame()
{
    if (done_)
        return;
    GameLoop::instance().step();
    ++frames_;
    while (!done_) {
        if (pending_) {
            running_ = true;
            const bool done = pending_();
            running_ = false;
            if (queued_) {
                // The check handed on to the rest of its command, which starts on the next frame.
                pending_ = std::move(queued_);
                queued_ = nullptr;
                break;
            }
            if (!done)
                break;
            pending_ = nullptr;
        }
        next();
    }
    if (done_)
        return;
    // Frames at a fixed step, never ahead of the wall clock.
    const qint64 dueMs = qint64(double(frames_) * GameLoop::kFixedStep * 1000.0);
    timer_.start(int(std::max<qint64>(0, dueMs - wall_.elapsed())));
}

void ScriptRunner::next()
{
    if (++index_ >= int(commands_.size())) {
        finish(0);
        return;
    }
    start(commands_.at(size_t(index_)));
}

void ScriptRunner::finish(int code)
{
    if (done_)
        return;
    done_ = true; // the pending check that failed may be running: it is dropped with the runner
    timer_.stop();
    out_.flush();
    emit finished(code);
}

void ScriptRunner::pending(std::function<bool()> done)
{
    // A check that is running is not replaced under itself: its successor waits until it has returned.
    (running_ ? queued_ : pending_) = std::move(done);
}

void ScriptRunner::print(const QString& text)
{
    out_ << text << '\n';
    out_.flush();
}

void ScriptRunner::ok() { print(QStringLiteral("ok: ") + commands_.at(size_t(index_)).line); }

void ScriptRunner::fail(const QString& saw)
{
    const ScriptCommand& c = commands_.at(size_t(index_));
    const QString what = c.kind == Kind::Expect || c.kind == Kind::Until ? QStringLiteral("expect") : QStringLiteral("command");
    print(QStringLiteral("%1 failed: %2 (saw %3)").arg(what, c.line, saw));
    finish(4);
}

QList<QQuickItem*> ScriptRunner::itemsNamed(const QString& name) const
{
    QList<QQuickItem*> found;
    if (window_)
        collect(window_->contentItem(), name, found);
    return found;
}

bool ScriptRunner::onScreen(QQuickItem* item) const
{
    if (!item->isVisible() || effectiveOpacity(item) < 0.01 || !window_)
        return false;
    // On screen: its centre, where a tap lands, and at least half of it inside the window (so a panel still
    // sliding in is not yet).
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF window(0, 0, window_->width(), window_->height());
    if (!window.contains(rect.center()))
        return false;
    const QRectF inside = rect.intersected(window);
    const double area = rect.width() * rect.height();
    return area <= 0 || inside.width() * inside.height() >= area / 2;
}

QQuickItem* ScriptRunner::visibleItem(const QString& name, QString* why) const
{
    const QList<QQuickItem*> all = itemsNamed(name);
    QList<QQuickItem*> shown;
    for (QQuickItem* item : all)
        if (onScreen(item))
            shown << item;
    if (shown.size() == 1)
        return shown.first();
    if (why)
        *why = all.isEmpty() ? QStringLiteral("no item named ") + name
             : shown.isEmpty() ? name + QStringLiteral(" hidden")
                               : QStringLiteral("%1 items named %2 visible at once").arg(shown.size()).arg(name);
    return nullptr;
}

QString ScriptRunner::describe(const QString& name) const
{
    const QList<QQuickItem*> all = itemsNamed(name);
    QQuickItem* item = visibleItem(name, nullptr);
    if (!item && !all.isEmpty())
        item = all.first();
    if (!item)
        return name + QStringLiteral(" missing");
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QStringLiteral("%1 visible=%2 enabled=%3 text=%4 name=%5 x=%6 y=%7 w=%8 h=%9")
        .arg(name, onScreen(item) ? QStringLiteral("true") : QStringLiteral("false"),
             isEnabledForPlayer(item) ? QStringLiteral("true") : QStringLiteral("false"), quoted(textOf(item)),
             quoted(accessibleName(item)))
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()));
}

bool ScriptRunner::holds(const ScriptCommand& c, QString* saw) const
{
    QString why;
    QQuickItem* item = visibleItem(c.name, &why);
    if (c.condition == QLatin1String("hidden")) {
        // Hidden: no item of that name is on screen.
        bool anyShown = false;
        for (QQuickItem* i : itemsNamed(c.name))
            anyShown = anyShown || onScreen(i);
        *saw = anyShown ? c.name + QStringLiteral(" visible") : QString();
        return !anyShown;
    }
    if (!item) {
        *saw = why;
        return false;
    }
    if (c.condition == QLatin1String("visible"))
        return true;
    if (c.condition == QLatin1String("enabled") || c.condition == QLatin1String("disabled")) {
        const bool enabled = isEnabledForPlayer(item);
        *saw = c.name + (enabled ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
        return enabled == (c.condition == QLatin1String("enabled"));
    }
    if (c.condition == QLatin1String("left") || c.condition == QLatin1String("right")) {
        // Which half of the window the item's centre is on: how a test sees a screen mirrored.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool right = r.center().x() > window_->width() / 2.0;
        *saw = c.name + QStringLiteral(" at x=%1 w=%2").arg(qRound(r.x())).arg(qRound(r.width()));
        return right == (c.condition == QLatin1String("right"));
    }
    const QString text = textOf(item);
    *saw = QStringLiteral("text ") + quoted(text.left(300));
    return c.pattern.match(text).hasMatch();
}

QString ScriptRunner::stateLine() const
{
    UIController* ui = model_->ui();
    GameController* game = model_->game();
    QString screen = ui ? ui->GetCurrentActiveSubName() : QString();
    if (screen.isEmpty() && ui && ui->currentActiveUI())
        screen = ui->currentActiveUI()->name();
    const DataController* data = DataController::Instance();
    const FortuneWheelManager* wheel = model_->wheel();
    const CurrentGameStat g = game ? game->currentGameStat() : CurrentGameStat();
    return QStringLiteral("state screen=%1 round=%2 lives=%3 score=%4 xp=%5 level=%6 spins=%7%8")
        .arg(screen.isEmpty() ? QStringLiteral("none") : screen)
        .arg(g.Round)
        .arg(g.LifesLeft)
        .arg(g.Score)
        .arg(data ? data->UserTotalKP() : 0)
        .arg(experience::validLevel(data ? data->UserLevel() : 1))
        .arg(wheel ? wheel->totalSpins : 0)
        .arg(autoplayPlayerTag());
}

void ScriptRunner::mouse(int type, QPointF at)
{
    const auto eventType = QEvent::Type(type);
    const Qt::MouseButtons buttons = eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, at, at, window_->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window_, &event);
}

void ScriptRunner::key(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window_, &release);
}

void ScriptRunner::whenStill(const QString& name, std::function<void(QQuickItem*)> act)
{
    // A person presses what has stopped moving: wait (a little) for a sliding or growing item to come to rest.
    pending([this, name, act = std::move(act), last = QRectF(), still = 0, waited = 0]() mutable {
        QString why;
        QQuickItem* item = visibleItem(name, &why);
        if (!item) {
            fail(why);
            return false;
        }
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        still = rect == last ? still + 1 : 0;
        last = rect;
        if (still < kStillFrames && ++waited < framesFor(kStillLimit))
            return false;
        act(item);
        return true;
    });
}

void ScriptRunner::tap(const ScriptCommand& c)
{
    whenStill(c.name, [this](QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        mouse(QEvent::MouseButtonPress, centre);
        // Released on the next frame, as a finger would; the command ends a frame later, once the handlers ran.
        pending([this, centre, step = 0]() mutable {
            if (++step == 1) {
                mouse(QEvent::MouseButtonRelease, centre);
                return false;
            }
            ok();
            return true;
        });
    });
}

void ScriptRunner::drag(const ScriptCommand& c)
{
    const QPointF by(c.dx, c.dy);
    whenStill(c.name, [this, by](QQuickItem* item) {
        const QPointF from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        mouse(QEvent::MouseButtonPress, from);
        pending([this, from, by, step = 0]() mutable {
            ++step;
            if (step <= kDragFrames) {
                mouse(QEvent::MouseMove, from + by * (double(step) / kDragFrames));
                return false;
            }
            if (step == kDragFrames + 1) {
                mouse(QEvent::MouseButtonRelease, from + by);
                return false;
            }
            ok();
            return true;
        });
    });
}

void ScriptRunner::type(const ScriptCommand& c)
{
    whenStill(c.name, [this, text = c.argument, name = c.name](QQuickItem* item) {
        QQuickItem* input = firstTextInput(item);
        if (!input)
            return fail(name + QStringLiteral(" holds no text field"));
        // A tap on the field gives it the focus; what it held is selected and typed over, one key per character.
        const QPointF centre = input->mapToScene(QPointF(input->width() / 2, input->height() / 2));
        mouse(QEvent::MouseButtonPress, centre);
        mouse(QEvent::MouseButtonRelease, centre);
        pending([this, input = QPointer<QQuickItem>(input), text]() {
            if (!input || !input->hasActiveFocus()) {
                fail(QStringLiteral("a field that did not take the focus"));
                return false;
            }
            key(Qt::Key_A, QString(), Qt::ControlModifier);
            for (const QChar ch : text)
                key(0, QString(ch));
            ok();
            return true;
        });
    });
}

void ScriptRunner::answer(const ScriptCommand& c)
{
    GameController* game = model_->game();
    auto* pool = SceneManager::instance().findObjectOfType<VideoPollingController>();
    if (!game || !pool)
        return fail(QStringLiteral("no game"));
    pending([this, game, pool, c, waited = 0, tapped = false, judgedBy = 0]() mutable {
        ++waited;
        const bool open = game->questionState() == GameController::QuestionState::Open;
        if (!tapped) {
            if (!open || !game->isTimerActive()) {
                if (waited > framesFor(kQuestionLimit)) {
                    fail(QStringLiteral("no open question"));
                    return false;
                }
                return false;
            }
            tapped = true;
            if (c.argument == QLatin1String("timeout")) {
                judgedBy = waited + framesFor(double(game->timerNewLimit()) + 10);
                return false;
            }
            const int right = pool->CorrectVideoAnswer();
            int choice = right;
            // The first wrong answer that still takes taps (the 50:50 greys two out).
            for (int n = 1; c.argument == QLatin1String("wrong") && n <= 4 && choice == right; ++n) {
                QQuickItem* candidate = n == right ? nullptr : visibleItem(QStringLiteral("answer%1").arg(n - 1), nullptr);
                if (candidate && isEnabledForPlayer(candidate))
                    choice = n;
            }
            if (choice == right && c.argument == QLatin1String("wrong")) {
                fail(QStringLiteral("no wrong answer to tap"));
                return false;
            }
            const QString name = QStringLiteral("answer%1").arg(choice - 1);
            QString why;
            QQuickItem* button = visibleItem(name, &why);
            if (!button) {
                fail(why);
                return false;
            }
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            mouse(QEvent::MouseButtonPress, centre);
            mouse(QEvent::MouseButtonRelease, centre);
            judgedBy = waited + framesFor(2);
            return false;
        }
        if (!open) {
            ok();
            return true;
        }
        if (waited > judgedBy) {
            fail(QStringLiteral("the question still open"));
            return false;
        }
        return false;
    });
}

void ScriptRunner::start(const ScriptCommand& c)
{
    switch (c.kind) {
    case Kind::Tap:
        return tap(c);
    case Kind::Drag:
        return drag(c);
    case Kind::Type:
        return type(c);
    case Kind::Answer:
        return answer(c);
    case Kind::Key: {
        const QString text = c.argument.size() == 1 ? c.argument : QString();
        key(c.key, text);
        pending([this] {
            ok();
            return true;
        });
        return;
    }
    case Kind::Wait:
        pending([this, left = framesFor(c.seconds)]() mutable {
            if (--left > 0)
                return false;
            ok();
            return true;
        });
        return;
    case Kind::Until:
        pending([this, c, left = framesFor(c.seconds)]() mutable {
            QString saw;
            if (holds(c, &saw)) {
                ok();
                return true;
            }
            if (--left <= 0)
                fail(saw);
            return false;
        });
        return;
    case Kind::Expect: {
        QString saw;
        if (holds(c, &saw))
            return ok();
        return fail(saw);
    }
    case Kind::Show:
        return print(describe(c.name));
    case Kind::State:
        return print(stateLine());
    case Kind::Focus:
        // As a player sends the game away and back: the window is minimised and restored, which the desktop
        // window reports to the loop as the focus lost and regained.
        if (c.argument == QLatin1String("out"))
            window_->showMinimized();
        else
            window_->showNormal();
        return ok();
    case Kind::Language: {
        LanguageManager* language = model_->language();
        if (!language)
            return fail(QStringLiteral("no language manager"));
        language->SetLanguage(LanguageManager::nameOfCode(c.argument));
        return ok();
    }
    case Kind::Screenshot: {
        const QString dir = QFileInfo(c.argument).absolutePath();
        Files::makeDirs(dir);
        if (!window_ || !Files::writeAll(c.argument, encodePng(grabWindow(window_))))
            return fail(QStringLiteral("a picture that could not be written"));
        return ok();
    }
    }
}

} // namespace orb

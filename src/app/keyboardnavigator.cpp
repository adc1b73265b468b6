#include "app/keyboardnavigator.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

#include "app/appmodel.h"
#include "settings/languagemanager.h"
#include "ui/buttonrotation.h"
#include "ui/panel.h"
#include "ui/uicontroller.h"

namespace orb {

namespace {

// What Return presses when no control has the focus, the first one shown: go on, play, confirm, send.
const QStringList kDefaults = {
    QStringLiteral("resultContinue"), QStringLiteral("resultNextLevel"), QStringLiteral("mainPlay"),
    QStringLiteral("genrePlay"),      QStringLiteral("artistPlay"),      QStringLiteral("wheelCollect"),
    QStringLiteral("wheelSpin"),      QStringLiteral("scoreCardClose"),  QStringLiteral("emailLoginSubmit"),
    QStringLiteral("signUpSubmit"),   QStringLiteral("recoverySend"),    QStringLiteral("contactSend"),
    QStringLiteral("avatarConfirm"),  QStringLiteral("profileSave"),     QStringLiteral("quitNo"),
    QStringLiteral("rankUsLater"),    QStringLiteral("updateClose"),     QStringLiteral("advertClose"),
};

bool isTextInput(const QQuickItem* item) { return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"); }
bool isChoiceBox(const QQuickItem* item) { return item->inherits("QQuickComboBox"); }

// The accessible role QML gave the item (NoRole when none).
int roleOf(const QQuickItem* item)
{
    for (const QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("role").toInt();
    return 0;
}
bool isSlider(const QQuickItem* item) { return roleOf(item) == QAccessible::Slider; }

double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

// The controls under `item`: the nearest named item that holds a live tap area, a text field or a choice box.
void gather(QQuickItem* item, QQuickItem* scope, QQuickItem* named, QList<QQuickItem*>& into)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() < 0.01)
        return;
    if (item != scope && !item->objectName().isEmpty())
        named = item;
    const bool live = (item->inherits("QQuickMouseArea") && item->property("enabled").toBool()) || isTextInput(item);
    if (isChoiceBox(item)) {
        if (!into.contains(item))
            into << item;
        return; // its own parts are not separate controls
    }
    if (live && named && !into.contains(named))
        into << named;
    for (QQuickItem* child : item->childItems())
        gather(child, scope, named, into);
}

QQuickItem* textInputIn(QQuickItem* item)
{
    if (isTextInput(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = textInputIn(child))
            return found;
    return nullptr;
}

} // namespace

KeyboardNavigator::KeyboardNavigator(AppModel* model, QObject* parent) : QObject(parent), model_(model) {}

void KeyboardNavigator::attach(QQuickWindow* window)
{
    window_ = window;
    window->installEventFilter(this);
    // The ring follows its control while it slides, and goes when the control does.
    connect(window, &QQuickWindow::afterAnimating, this, &KeyboardNavigator::updateRing);
}

bool KeyboardNavigator::onScreen(const QQuickItem* item) const
{
    if (!item->isVisible() || !item->isEnabled() || effectiveOpacity(item) < 0.01)
        return false;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(0, 0, window_->width(), window_->height()).contains(rect.center());
}

QQuickItem* KeyboardNavigator::named(const QString& name) const
{
    return window_ ? findNamed(window_->contentItem(), name) : nullptr;
}

QQuickItem* KeyboardNavigator::scope() const
{
    if (!window_ || !model_->ui())
        return nullptr;
    // Notices drawn over every panel hold the keys while they show.
    for (const QString& over : {QStringLiteral("updateClose"), QStringLiteral("advertClose")})
        if (QQuickItem* close = named(over); close && onScreen(close))
            return close->parentItem();
    Panel* panel = model_->ui()->focusPanel();
    return panel ? named(panel->name()) : nullptr;
}

QList<QQuickItem*> KeyboardNavigator::controls() const
{
    QList<QQuickItem*> found;
    QQuickItem* root = scope();
    if (!root)
        return found;
    gather(root, root, nullptr, found);
    // The top bar's profile belongs to a screen with nothing open over it.
    if (model_->ui()->focusPanel() == model_->ui()->currentActiveUI())
        if (QQuickItem* profile = named(QStringLiteral("topBarProfile")))
            found.prepend(profile);
    found.erase(std::remove_if(found.begin(), found.end(), [this](QQuickItem* c) { return !onScreen(c); }), found.end());

    // Reading order: rows from the top, each row from the reading side.
    const bool rtl = model_->language() && model_->language()->rightToLeft();
    auto rectOf = [](QQuickItem* c) { return c->mapRectToScene(QRectF(0, 0, c->width(), c->height())); };
    std::stable_sort(found.begin(), found.end(), [&](QQuickItem* a, QQuickItem* b) { return rectOf(a).top() < rectOf(b).top(); });
    QList<QQuickItem*> ordered;
    for (int start = 0; start < found.size();) {
        const QRectF first = rectOf(found[start]);
        int end = start + 1;
        while (end < found.size() && rectOf(found[end]).center().y() < first.bottom())
            ++end;
        QList<QQuickItem*> row = found.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(), [&](QQuickItem* a, QQuickItem* b) {
            return rtl ? rectOf(a).center().x() > rectOf(b).center().x() : rectOf(a).center().x() < rectOf(b).center().x();
        });
        ordered << row;
        start = end;
    }
    return ordered;
}

QQuickItem* KeyboardNavigator::defaultControl() const
{
    const QList<QQuickItem*> all = controls();
    for (const QString& name : kDefaults)
        for (QQuickItem* c : all)
            if (c->objectName() == name)
                return c;
    return nullptr;
}

bool KeyboardNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return handleKey(key->key(), key->modifiers()) && (key->accept(), true);
}

bool KeyboardNavigator::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    QQuickItem* root = scope();
    if (!root)
        return false;
    if (root != scope_) {
        scope_ = root;
        focused_ = nullptr; // a field a tap put the typing in keeps it
        updateRing();
    }
    QQuickItem* typing = window_->activeFocusItem();
    const bool inText = typing && isTextInput(typing);
    const bool inChoice = focused_ && isChoiceBox(focused_);
    const bool rtl = model_->language() && model_->language()->rightToLeft();
    const QString panel = model_->ui()->focusPanel() ? model_->ui()->focusPanel()->name() : QString();

    switch (key) {
    case Qt::Key_Tab:
        move(modifiers & Qt::ShiftModifier ? -1 : 1);
        return true;
    case Qt::Key_Backtab:
        move(-1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (inChoice)
            return false; // the choice box steps through its own list
        move(key == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (inText)
            return false;
        const int forward = (key == Qt::Key_Right) != rtl ? 1 : -1;
        if (focused_ && isSlider(focused_) && onScreen(focused_)) {
            // A slider steps a tenth towards the arrow, as a drag there would (it fills from the reading side).
            const double value = std::clamp(focused_->property("value").toDouble() + 0.1 * forward, 0.0, 1.0);
            QMetaObject::invokeMethod(focused_, "moved", Q_ARG(double, value));
            return true;
        }
        move(forward);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QQuickItem* target = focused_ && onScreen(focused_) && !isTextInput(focused_) && !textInputIn(focused_)
                                     ? focused_.data() : defaultControl())
            press(target);
        return true;
    case Qt::Key_Space:
        if (inText)
            return false;
        if (panel == QLatin1String("MainMenuPanel") && model_->dial()) {
            model_->dial()->OnClick_TurnToNext();
            return true;
        }
        if (QQuickItem* spin = named(QStringLiteral("wheelSpin")); spin && panel == QLatin1String("FortuneWheelPanel")) {
            if (onScreen(spin))
                press(spin);
            return true;
        }
        if (focused_ && onScreen(focused_))
            press(focused_);
        return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        if (inText || panel != QLatin1String("GamePlayPanel"))
            return false;
        if (QQuickItem* answer = named(QStringLiteral("answer%1").arg(key - Qt::Key_1)); answer && onScreen(answer))
            press(answer);
        return true;
    default:
        return false;
    }
}

void KeyboardNavigator::move(int step)
{
    const QList<QQuickItem*> all = controls();
    if (all.isEmpty())
        return;
    // From the focused control, or else from the field a tap put the typing in.
    int at = focused_ ? int(all.indexOf(focused_.data())) : -1;
    if (at < 0)
        if (QQuickItem* typing = window_->activeFocusItem())
            for (int i = 0; i < all.size() && at < 0; ++i)
                if (all[i] == typing || all[i]->isAncestorOf(typing))
                    at = i;
    const int next = at < 0 ? (step > 0 ? 0 : int(all.size()) - 1) : (at + step + int(all.size())) % int(all.size());
    setFocused(all[next]);
}

void KeyboardNavigator::setFocused(QQuickItem* control)
{
    focused_ = control;
    // A field takes the typing; anything else takes it away from the field that had it.
    if (control && isChoiceBox(control))
        control->forceActiveFocus(Qt::TabFocusReason);
    else if (QQuickItem* input = control ? textInputIn(control) : nullptr)
        input->forceActiveFocus(Qt::TabFocusReason);
    else if (QQuickItem* typing = window_ ? window_->activeFocusItem() : nullptr; typing && typing != window_->contentItem())
        typing->setFocus(false, Qt::TabFocusReason);
    updateRing();
}

void KeyboardNavigator::press(QQuickItem* control)
{
    if (isSlider(control) || isChoiceBox(control))
        return; // moved with the arrows, not pressed
    // The same tap a pointer gives, at the control's centre, so the screen's own handler runs.
    const QPointF at = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, at, window_->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &event);
    }
}

void KeyboardNavigator::updateRing()
{
    if (focused_ && scope() != scope_)
        focused_ = nullptr; // a new panel on top: its controls start without a focus
    const bool shown = focused_ && onScreen(focused_);
    const QRectF rect = shown ? focused_->mapRectToScene(QRectF(0, 0, focused_->width(), focused_->height())) : focusRect_;
    if (shown == focusShown_ && rect == focusRect_)
        return;
    focusShown_ = shown;
    focusRect_ = rect;
    emit focusChanged();
}

} // namespace orb

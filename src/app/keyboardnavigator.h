#pragma once
// Keyboard play: Tab and the arrows move a focus through the controls of the panel on top, in reading order
// (right to left in Arabic); Return presses the focused control or the screen's default one; 1-4 answer; Space
// turns the dial and spins the wheel. A control is pressed as a tap at its centre, so the screens' own handlers
// run exactly as for a pointer. Only the panel a player is using is reached: panels beneath and hidden ones are not.
#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;
class QQuickWindow;

namespace orb {

class AppModel;

class KeyboardNavigator : public QObject {
    Q_OBJECT
    // Where the focus ring is drawn, in window coordinates; shown only while a control has the focus.
    Q_PROPERTY(QRectF focusRect READ focusRect NOTIFY focusChanged)
    Q_PROPERTY(bool focusShown READ focusShown NOTIFY focusChanged)
public:
    explicit KeyboardNavigator(AppModel* model, QObject* parent = nullptr);
    void attach(QQuickWindow* window);

    QRectF focusRect() const { return focusRect_; }
    bool focusShown() const { return focusShown_; }

    // The controls a player can reach now, in reading order.
    QList<QQuickItem*> controls() const;

signals:
    void focusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    QQuickItem* scope() const;
    QQuickItem* named(const QString& name) const;
    QQuickItem* defaultControl() const;
    void move(int step);
    void press(QQuickItem* control);
    void setFocused(QQuickItem* control);
    void updateRing();
    bool onScreen(const QQuickItem* item) const;

    AppModel* model_;
    QQuickWindow* window_ = nullptr;
    QPointer<QQuickItem> focused_;
    QPointer<QQuickItem> scope_; // the scope the focus was given in: a new panel on top starts afresh
    QRectF focusRect_;
    bool focusShown_ = false;
};

} // namespace orb

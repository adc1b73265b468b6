#pragma once
// The scripted player: plays a parsed script on the running program through its window, as a player would
// (taps and keys go to the window, so the QML handlers run), on the stepped loop: fixed 1/60 s frames, never
// ahead of the wall clock so that clips and replies keep up. It prints one line per command and ends with 0
// when the script has run, 4 on a failed expectation or a command that could not be done, 1 when the game
// never came up or the sign-in failed. docs/SCRIPTING.md is its manual.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/scriptcommand.h"

class QQuickItem;
class QQuickWindow;

namespace orb {

class AppModel;

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    // The game's own draws (the wheel, the result screens' chances) repeat with the seed, as for the autoplayer.
    ScriptRunner(std::vector<ScriptCommand> commands, AppModel* model, QQuickWindow* window, QString signIn,
                 quint32 seed, QObject* parent = nullptr);
    void begin();

signals:
    void finished(int exitCode);

private:
    void frame();
    void next();
    void start(const ScriptCommand& c);
    void finish(int code);
    void print(const QString& text);
    void ok();
    void fail(const QString& saw);
    // Runs `done` after every frame until it answers true (then the next command starts in the same frame).
    void pending(std::function<bool()> done);

    // The items named so, and the one that is visible (null when none is, or when several are).
    QList<QQuickItem*> itemsNamed(const QString& name) const;
    QQuickItem* visibleItem(const QString& name, QString* why) const;
    bool onScreen(QQuickItem* item) const;
    QString describe(const QString& name) const;       // "NAME visible=… enabled=… text=… name=… x= y= w= h="
    bool holds(const ScriptCommand& c, QString* saw) const;
    QString stateLine() const;

    void whenStill(const QString& name, std::function<void(QQuickItem*)> act);
    void mouse(int type, QPointF at);
    void tap(const ScriptCommand& c);
    void drag(const ScriptCommand& c);
    void type(const ScriptCommand& c);
    void key(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void answer(const ScriptCommand& c);

    std::vector<ScriptCommand> commands_;
    AppModel* model_;
    QPointer<QQuickWindow> window_;
    QString signIn_;
    quint32 seed_;
    QTimer timer_;
    QElapsedTimer wall_;
    qint64 frames_ = 0;
    int index_ = -1;
    bool signedIn_ = false;
    bool done_ = false;
    std::function<bool()> pending_;
    std::function<bool()> queued_;
    bool running_ = false;
    QTextStream out_;
};

} // namespace orb

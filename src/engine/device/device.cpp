#include "engine/device/device.h"

#include "engine/time/gameloop.h"
#include "engine/base/log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QNetworkInformation>
#include <QWindow>

namespace orb {
namespace {

// Escape on desktop and Back on phones both mean "back"; the event still reaches the window.
class BackKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeat is skipped, so holding the key down counts as one press and not as a new
            // one in frame after frame.
            if (!key->isAutoRepeat() && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back))
                Device::instance().simulateBackKey();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

Device& Device::instance()
{
    static Device device;
    return device;
}

bool Device::openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Checked before the browser is chosen, so a replacement set with setBrowser gets only http
    // and https addresses too.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        log::warning(QStringLiteral("Refused to open an address that is not http or https: ")
                     + url.toString(QUrl::RemovePassword).left(200));
        return false;
    }
    // The query may carry one-time values of a sign-in; only the address itself is logged.
    log::info(QStringLiteral("Opening ") + url.toString(QUrl::RemovePassword | QUrl::RemoveQuery));
    return m_browser ? m_browser(url) : QDesktopServices::openUrl(url);
}

bool Device::openMailUrl(const QUrl& url)
{
    // Mail addresses go straight to the desktop; the replacement browser is not asked.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("mailto")) {
        log::warning(QStringLiteral("Refused to open an address that is not mailto: ") + url.toString().left(200));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool Device::openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        log::warning(QStringLiteral("There is no file to open at ") + path);
        return false;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return true;
    // Reached when the desktop could not open the file itself, for example for want of a viewer;
    // the folder that contains it is opened instead.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void Device::copyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void Device::keepScreenAwake(bool on)
{
    // Repeated requests for the same state return here, so the log shows only real changes.
    if (on == m_keepAwake)
        return;
    m_keepAwake = on;
    // Desktop screens follow the system's own idle settings; the request is only recorded.
    log::info(on ? QStringLiteral("Screen kept awake") : QStringLiteral("Screen may sleep"));
}

bool Device::isScreenKeptAwake() const { return m_keepAwake; }

void Device::vibrate() { log::info(QStringLiteral("Vibrate")); }

void Device::quit() { QCoreApplication::quit(); }

bool Device::isNetworkReachable() const
{
    // The backend is loaded once, on the first call, and the outcome is kept for the rest of the
    // run. Without a backend the network counts as reachable, so a platform that can't tell
    // doesn't block online play.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return true;
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void Device::followFrames()
{
    // Both installBackKeyFilter and simulateBackKey call this; the guard keeps the signals from
    // being connected again each time.
    if (m_followingFrames)
        return;
    m_followingFrames = true;
    auto& loop = GameLoop::instance();
    QObject::connect(&loop, &GameLoop::update, &loop, [this](double) { m_inFrame = true; });
    QObject::connect(&loop, &GameLoop::lateUpdate, &loop, [this] { m_inFrame = false; });
}

// Asking doesn't use the press up: every caller within the stamped frame gets true, and the answer
// turns false once the count moves on.
bool Device::backKeyPressedThisFrame() const { return m_backFrame == GameLoop::instance().frameCount(); }

void Device::installBackKeyFilter(QWindow* window)
{
    followFrames();
    // The window is the filter's parent, so the filter is deleted with it.
    window->installEventFilter(new BackKeyFilter(window));
}

void Device::simulateBackKey()
{
    if (m_backKeyCovered)
        return; // something covers the game and has the key to itself
    followFrames();
    // A press between frames belongs to the frame that comes next.
    const qint64 frame = GameLoop::instance().frameCount();
    m_backFrame = m_inFrame ? frame : frame + 1;
}

} // namespace orb

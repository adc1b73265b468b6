#pragma once
// The device around the game: the browser, the screen, vibration, network reachability, the back key
// and quitting.
#include <QUrl>
#include <functional>

class QWindow;

namespace orb {

class Device {
public:
    static Device& instance();

    // Opens http/https addresses in the browser; anything else is refused with a log line.
    bool openUrl(const QUrl& url);
    // Who opens addresses instead of the system browser (a sign-in without a person: the autoplayer,
    // tests); an empty function restores the system browser.
    void setBrowser(std::function<bool(const QUrl&)> browser) { m_browser = std::move(browser); }
    // Opens a mailto: address in the mail client (the support mail link); anything else is refused.
    bool openMailUrl(const QUrl& url);
    // The desktop's stand-in for a share sheet: opens a file the game wrote (or, failing that, its folder)
    // with the desktop's viewer, and puts the text on the clipboard. Only existing local files are opened.
    bool openLocalFile(const QString& path);
    void copyText(const QString& text);
    void keepScreenAwake(bool on);
    bool isScreenKeptAwake() const;
    void vibrate();                        // logged where the device cannot vibrate
    void quit();
    bool isNetworkReachable() const;       // true unless the platform reports the network as unreachable

    // The back key (Escape on desktop, Back on phones): true during the frame in which it went down.
    bool backKeyPressedThisFrame() const;
    void installBackKeyFilter(QWindow* window);
    void simulateBackKey();                // as if the key went down now (tests)
    // While a full-screen page covers the game (an advert), the back key does not reach the game.
    void setBackKeyCovered(bool covered) { m_backKeyCovered = covered; }
    bool backKeyCovered() const { return m_backKeyCovered; }

private:
    Device() = default;
    void followFrames();

    std::function<bool(const QUrl&)> m_browser;
    bool m_keepAwake = false;
    qint64 m_backFrame = -1;     // the frame in which the back key counts as pressed
    bool m_inFrame = false;      // between the game loop's update and lateUpdate
    bool m_followingFrames = false;
    bool m_backKeyCovered = false;
};

} // namespace orb

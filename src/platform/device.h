#pragma once
// The device around the game: the browser, the screen, vibration, network reachability, the back key
// and quitting.
#include <QUrl>

class QWindow;

namespace orb {

class Device {
public:
    static Device& instance();

    // Opens http/https addresses in the browser; anything else is refused with a log line.
    bool openUrl(const QUrl& url);
    void keepScreenAwake(bool on);
    bool isScreenKeptAwake() const;
    void vibrate();                        // logged where the device cannot vibrate
    void quit();
    bool isNetworkReachable() const;       // true unless the platform reports the network as unreachable

    // The back key (Escape on desktop, Back on phones): true during the frame in which it went down.
    bool backKeyPressedThisFrame() const;
    void installBackKeyFilter(QWindow* window);
    void simulateBackKey();                // as if the key went down now (tests)

private:
    Device() = default;
    bool m_keepAwake = false;
    mutable bool m_networkChecked = false;
};

} // namespace orb

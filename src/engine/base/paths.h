#pragma once
// The app's folders. All of them live below the data folder of the settings, so a run (or a test)
// pointed at another data folder touches nothing else.
#include <QString>

namespace orb {

class Paths {
public:
    static QString dataDir();        // Settings::dataDir()
    static QString persistentDir();  // dataDir()/persistent: kept between runs (the image cache lives here)
    static QString cacheDir();       // dataDir()/cache: may be cleared at any time
};

} // namespace orb

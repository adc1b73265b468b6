#pragma once
// The app's folders. The player's own ones live below the data folder of the settings, so a run (or a test)
// pointed at another data folder touches nothing else; the program's read-only files (default settings,
// sounds) lie beside the program, in <prefix>/share/orbitune for <prefix>/bin/orbitune, installed or built.
#include <QString>

namespace orb {

class Paths {
public:
    static QString dataDir();        // Settings::dataDir()
    static QString persistentDir();  // dataDir()/persistent: kept between runs (the image cache lives here)
    static QString cacheDir();       // dataDir()/cache: may be cleared at any time
    static QString shareDir();       // <program folder>/../share/orbitune
};

} // namespace orb

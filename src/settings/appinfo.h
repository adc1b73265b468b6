#pragma once
// What the game says about itself: its product name, its version and the support address. Read once from the
// "App" section of the scene settings; the feedback subject, the mail link and the update notice use it.
#include <QString>

namespace orb {

struct AppInfo {
    QString productName;
    QString version;
    QString supportEmail;
    static AppInfo fromSettings();
};

// A version text as (major, minor), read in the C locale; further parts are ignored. A text that does not
// start with a number counts as (0, 0).
struct MajorMinor {
    int major = 0;
    int minor = 0;
    auto operator<=>(const MajorMinor&) const = default;
    static MajorMinor parse(const QString& text);
    // A version kept as a number (1.5 → 1.5): its shortest decimal text, so 1.1 stays 1.1 and not 1.1000000238.
    static MajorMinor fromNumber(float value);
};

} // namespace orb

/*
 * Reads the game's name, version and support address from the settings, and turns version texts or
 * numbers into comparable pairs.
 */
#include "settings/appinfo.h"

#include <charconv>

#include <QLocale>
#include <QRegularExpression>

#include "engine/base/settings.h"

namespace orb {

AppInfo AppInfo::fromSettings()
{
    const Settings& s = Settings::instance();
    return {s.value(QStringLiteral("App.ProductName"), QStringLiteral("Orbitune")).toString(),
            s.value(QStringLiteral("App.Version"), QStringLiteral("1.0")).toString(),
            s.value(QStringLiteral("App.SupportEmail")).toString()};
}

MajorMinor MajorMinor::parse(const QString& text)
{
    // "1.12.3" gives (1, 12) and "2" gives (2, 0). At most six digits per part keeps both within
    // int; a longer part fails the match.
    static const QRegularExpression shape(QStringLiteral(R"(^\s*(\d{1,6})(?:\.(\d{1,6}))?(?:\.\d+)*\s*$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return {};
    const QLocale c = QLocale::c();
    return {c.toInt(m.captured(1)), m.captured(2).isEmpty() ? 0 : c.toInt(m.captured(2))};
}

MajorMinor MajorMinor::fromNumber(float value)
{
    // Written as a negation so that NaN is rejected too.
    if (!(value > 0))
        return {};
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return parse(QString::fromLatin1(text, int(end - text)));
}

} // namespace orb

/*
 * Passes a test exception, custom keys and the user id on to the crash report client, noting each
 * call in the log.
 */
#include "accounts/crashlyticsmanager.h"

#include <stdexcept>

#include "engine/cloud/cloudapp.h"
#include "engine/base/log.h"

namespace orb {

void CrashlyticsManager::LogCaughtException()
{
    log::info(QStringLiteral("Catching and logging an exception"));
    // Throwing and catching on the spot gives the report the text of a real exception while the
    // game runs on.
    try {
        throw std::runtime_error("This exception should be caught");
    } catch (const std::exception& e) {
        CrashReportClient::instance().logException(QStringLiteral("std::runtime_error"), QString::fromUtf8(e.what()),
                                                   {QStringLiteral("orb::CrashlyticsManager::LogCaughtException")});
    }
}

// The value is written to the log in full as well as to the crash reports.
void CrashlyticsManager::SetCustomKey(const QString& key, const QString& value)
{
    log::info(QStringLiteral("Setting crash report key %1 = %2").arg(key, value));
    CrashReportClient::instance().setCustomKey(key, value);
}

void CrashlyticsManager::SetUserID(const QString& id)
{
    log::info(QStringLiteral("Setting crash report user id ") + id);
    CrashReportClient::instance().setUserId(id);
}

} // namespace orb

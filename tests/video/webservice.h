#pragma once
// The real web service for a test or benchmark run: started once from the build, on a free loopback port, with
// a copy of the build's demo catalogue and throw-away credentials.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace orb::testing {

class WebService {
public:
    static WebService& instance();
    // Duels check the players' ID tokens against the stand-in at `cloudUrl`: call before the first
    // instance() (the stand-in must be running by then).
    static void checkTokensWith(const QString& cloudUrl);
    bool ok() const { return !url.isEmpty(); }

    QString url;        // http://127.0.0.1:PORT
    QString clipId;     // the first demo clip
    QStringList clipIds;
    QString credentials = QStringLiteral("tester:secret-for-tests");

private:
    WebService();
    ~WebService();
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace orb::testing

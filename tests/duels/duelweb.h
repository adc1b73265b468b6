#pragma once
// The real web service with duels, checking the players' ID tokens against the real stand-in's published keys,
// and blocking JSON requests for a test that plays the other side by hand.
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace duelstest {

inline const QString kProject = QStringLiteral("orbitune-local");
inline const QString kCredentials = QStringLiteral("tester:secret-for-tests");

// The web service with duels checked against the stand-in's published keys.
class DuelWeb {
public:
    explicit DuelWeb(const QString& cloudUrl)
    {
        QFile cred(m_dir.filePath("credentials"));
        if (!cred.open(QIODevice::WriteOnly))
            return;
        cred.write(kCredentials.toUtf8() + '\n');
        cred.close();
        m_process.setProgram(ORBITUNE_WEB_BIN);
        m_process.setArguments({"--listen", "127.0.0.1:0", "--data", m_dir.filePath("data"), "--demo-source",
                                ORBITUNE_DEMOCLIPS_DIR, "--credentials-file", cred.fileName(), "--id-token-keys",
                                cloudUrl + "/service_accounts/v1/jwk/securetoken@system.gserviceaccount.com",
                                "--id-token-project", kProject});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(60000))
                break;
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.startsWith("listening on "))
            url = line.mid(13);
    }
    ~DuelWeb()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString url;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// One blocking request; the JSON object answered (empty on failure).
inline QJsonObject request(const QByteArray& verb, const QUrl& url, const QByteArray& body, const QByteArray& bearer = {})
{
    QNetworkAccessManager net;
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply* reply = net.sendCustomRequest(r, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return o;
}

// A player's ID token from the stand-in (signing him up when he has no account yet).
inline QByteArray idToken(const QString& cloudUrl, const QString& email, const QString& password)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", password}, {"returnSecureToken", true}}).toJson();
    QJsonObject in = request("POST", QUrl(cloudUrl + "/v1/accounts:signInWithPassword"), body);
    if (!in.contains("idToken"))
        in = request("POST", QUrl(cloudUrl + "/v1/accounts:signUp"), body);
    return in.value("idToken").toString().toLatin1();
}

} // namespace duelstest

#pragma once
// A loopback proxy between the game and one of our servers that can hold replies back, so that a test makes
// a reply arrive after the moment it was asked for (a sign-out, a screen change) on every run. It runs on its
// own thread: the game's stepped loop neither drives nor delays it.
//
//   HoldProxy proxy(serverPort);          // the game is pointed at proxy.url()
//   proxy.holdReplies(true);              // answers wait in the proxy
//   ... start the request, do what races it ...
//   proxy.holdReplies(false);             // the answers go on, in order
//
// holdWrites() instead keeps back writes (PUT, PATCH, POST, DELETE) before they reach the server; a write
// let go while the server is down fails as a dropped connection, as when the server died mid-request.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace orbtest {

class HoldProxy {
public:
    explicit HoldProxy(quint16 targetPort) : m_target(targetPort)
    {
        m_thread.start();
        m_server = new QTcpServer;
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_server, [this] {
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                while (QTcpSocket* client = m_server->nextPendingConnection())
                    attach(client);
            });
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~HoldProxy()
    {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    HoldProxy(const HoldProxy&) = delete;
    HoldProxy& operator=(const HoldProxy&) = delete;

    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    void holdReplies(bool on) { set(m_holdReplies, on); }
    void holdWrites(bool on) { set(m_holdWrites, on); }
    // Replies (bytes from the server) kept back just now, and writes kept back from the server.
    int heldReplies() const { return m_heldReplies.load(); }
    int heldWrites() const { return m_heldWrites.load(); }

private:
    struct Link {
        QPointer<QTcpSocket> client, server;
        QByteArray toServer, toClient;   // held or waiting for the connection
        bool writeHeld = false;
        bool replyHeld = false;
    };

    static bool startsWrite(const QByteArray& bytes)
    {
        for (const char* verb : {"PUT ", "PATCH ", "POST ", "DELETE "})
            if (bytes.contains(QByteArray("\n") + verb) || bytes.startsWith(verb))
                return true;
        return false;
    }

    void set(std::atomic<bool>& flag, bool on)
    {
        flag = on;
        if (!on)
            QMetaObject::invokeMethod(m_server, [this] { flushAll(); }, Qt::BlockingQueuedConnection);
    }

    void attach(QTcpSocket* client)
    {
        auto link = std::make_shared<Link>();
        link->client = client;
        auto* server = new QTcpSocket(client);
        link->server = server;
        m_links.append(link);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, link] {
            link->toServer += link->client->readAll();
            flush(*link);
        });
        QObject::connect(server, &QTcpSocket::connected, server, [this, link] { flush(*link); });
        QObject::connect(server, &QTcpSocket::readyRead, server, [this, link] {
            link->toClient += link->server->readAll();
            flush(*link);
        });
        // A server that is gone ends the game's connection too, once nothing is held on it.
        QObject::connect(server, &QTcpSocket::disconnected, server, [this, link] { closeWhenDrained(*link); });
        QObject::connect(server, &QTcpSocket::errorOccurred, server, [this, link] { closeWhenDrained(*link); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, link] {
            m_links.removeOne(link);
            link->client->deleteLater();
        });
        server->connectToHost(QHostAddress::LocalHost, m_target);
    }

    void closeWhenDrained(Link& link)
    {
        if (link.toClient.isEmpty() && !link.writeHeld && link.client)
            link.client->disconnectFromHost();
    }

    void flush(Link& link)
    {
        if (!link.toServer.isEmpty()) {
            const bool hold = m_holdWrites && startsWrite(link.toServer);
            if (hold != link.writeHeld) {
                link.writeHeld = hold;
                m_heldWrites += hold ? 1 : -1;
            }
            if (!hold) {
                if (link.server && link.server->state() == QAbstractSocket::ConnectedState) {
                    link.server->write(link.toServer);
                    link.toServer.clear();
                } else if (link.server && link.server->state() == QAbstractSocket::UnconnectedState) {
                    link.toServer.clear();   // the server is gone: the request is lost with it
                    closeWhenDrained(link);
                }
            }
        }
        if (!link.toClient.isEmpty()) {
            const bool hold = m_holdReplies;
            if (hold != link.replyHeld) {
                link.replyHeld = hold;
                m_heldReplies += hold ? 1 : -1;
            }
            if (!hold && link.client) {
                link.client->write(link.toClient);
                link.toClient.clear();
                if (link.server && link.server->state() == QAbstractSocket::UnconnectedState)
                    closeWhenDrained(link);
            }
        }
    }

    void flushAll()
    {
        const auto links = m_links;
        for (const auto& link : links)
            flush(*link);
    }

    quint16 m_target;
    std::atomic<quint16> m_port{0};
    QThread m_thread;
    QTcpServer* m_server = nullptr;
    QList<std::shared_ptr<Link>> m_links;   // proxy thread only
    std::atomic<bool> m_holdReplies{false}, m_holdWrites{false};
    std::atomic<int> m_heldReplies{0}, m_heldWrites{0};
};

} // namespace orbtest

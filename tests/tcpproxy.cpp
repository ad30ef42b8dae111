/*
 * Relays TCP connections between the program and the database server and disturbs them on request.
 * TcpProxy moves a TcpRelay to a thread of its own and forwards the control calls there, waiting
 * until each has been carried out. accept() opens an upstream socket for a client and stores both
 * as a Pair; the socket signals then move bytes through pass(), which writes them or queues them
 * for drain(). Sockets, pairs and flags are used on the relay's thread alone, so they need no
 * lock.
 */
#include "tcpproxy.h"

#include "data/sqldriver.h"
#include "testdatabase.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <utility>

// The relay itself; it lives on the proxy's thread.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    TcpRelay(const SQLDriver::Address &server, const QHostAddress &source)
        : host(server.host)
        , port(server.port)
        , source(source)
    {
    }

    Q_INVOKABLE quint16 listen()
    {
        // Made here and not in the constructor, because a child must live in its parent's thread
        // and the constructor runs before moveToThread().
        server = new QTcpServer(this);
        connect(server, &QTcpServer::newConnection, this, &TcpRelay::accept);
        // Port 0 lets the system choose a free one; a result of 0 means that listening failed.
        return server->listen(QHostAddress::LocalHost, 0) ? server->serverPort() : 0;
    }

    Q_INVOKABLE void holdReplies()
    {
        for (Pair &pair : pairs)
            pair.held = true;
    }

    Q_INVOKABLE void freeze() { frozen = true; }

    Q_INVOKABLE void throttle(int bytesPerSecond)
    {
        rate = bytesPerSecond;
        if (!ticks) {
            ticks = new QTimer(this);
            connect(ticks, &QTimer::timeout, this, &TcpRelay::drain);
        }
        ticks->start(1000 / ticksPerSecond);
    }

    Q_INVOKABLE void freezeOpen()
    {
        for (Pair &pair : pairs)
            pair.frozen = true;
    }

    Q_INVOKABLE void freezeAtNextRequest()
    {
        for (Pair &pair : pairs)
            pair.freezesAtRequest = true;
    }

    // Passes on what came meanwhile, and from then on all that comes, on every
    // connection: a network that stalled for a moment and goes on.
    Q_INVOKABLE void thaw()
    {
        // Bytes already waiting in a socket raise no new readyRead, so they have to be read here.
        frozen = false;
        for (Pair &pair : pairs) {
            pair.frozen = false;
            if (!pair.client || !pair.server)
                continue;
            if (pair.client->bytesAvailable() > 0)
                pass(pair.server, pair.server, pair.client->readAll(), true);
            const QByteArray replies = pair.server->readAll();
            if (!replies.isEmpty() && !pair.held)
                pass(pair.server, pair.client, replies, false);
            // The disconnected handlers ignore an end that comes during a freeze, so it is passed
            // on now.
            if (pair.server->state() == QAbstractSocket::UnconnectedState)
                pair.client->disconnectFromHost();
            else if (pair.client->state() == QAbstractSocket::UnconnectedState)
                pair.server->disconnectFromHost();
        }
    }

    // Whatever was held back is dropped with the connections; a frozen relay thaws.
    Q_INVOKABLE void cut()
    {
        // Emptied before the sockets are aborted, since abort() can run the handlers of accept()
        // at once; isHeld() then finds no pair and lets no reply through.
        const QList<Pair> open = pairs;
        pairs.clear();
        for (const Pair &pair : open) {
            if (pair.client) {
                pair.client->abort();
                pair.client->deleteLater();
            }
            if (pair.server) {
                pair.server->abort();
                pair.server->deleteLater();
            }
        }
        frozen = false;
        rate = 0;
        if (ticks)
            ticks->stop();
    }

    Q_INVOKABLE void setRefusing(bool value) { refusing = value; }

    // The port stays bound meanwhile (not listening), so that no connection
    // of the machine takes it for its own end.
    Q_INVOKABLE void closeFor(int milliseconds)
    {
        // This local port is the relay's own and hides the member, which is the server's. It is
        // read before close(), after which serverPort() gives 0.
        const quint16 port = server->serverPort();
        server->close();
        auto *holder = new QTcpSocket(this);
        holder->bind(QHostAddress::LocalHost, port, QAbstractSocket::ReuseAddressHint);
        QTimer::singleShot(milliseconds, this, [this, port, holder] {
            // Listens before the holder closes, so that the port stays bound without a gap.
            if (!server->listen(QHostAddress::LocalHost, port))
                qWarning() << "the relay listens no more:" << server->errorString();
            holder->close();
            holder->deleteLater();
        });
    }

private:
    // The two ends of one relayed connection. An entry outlives its connection, until cut(), and a
    // QPointer turns null once its socket is deleted.
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        bool held = false;
        bool frozen = false;
        // The next bytes the program sends freeze the relay, and wait with all that follows.
        bool freezesAtRequest = false;
        // What a throttled relay has taken and not yet passed on, each way.
        QByteArray toServer;
        QByteArray toClient;
    };

    static constexpr int ticksPerSecond = 10;

    // The upstream socket identifies a pair. The result points into the list, so it holds only
    // until the list changes; it is null after a cut().
    Pair *pairOf(const QTcpSocket *upstream)
    {
        for (Pair &pair : pairs)
            if (pair.server == upstream)
                return &pair;
        return nullptr;
    }

    // Passes the bytes on at once, or queues them for drain() while throttled.
    void pass(const QTcpSocket *upstream, QTcpSocket *to, const QByteArray &bytes, bool towardsServer)
    {
        Pair *pair = pairOf(upstream);
        if (rate == 0 || !pair) {
            to->write(bytes);
            return;
        }
        (towardsServer ? pair->toServer : pair->toClient) += bytes;
    }

    void drain()
    {
        // What one tick may pass each way on a pair: 5000 bytes a second make 500 for each of the
        // ten ticks. The minimum of 1 keeps the queues moving where the division gives 0, as 4 /
        // 10 does.
        const int share = std::max(1, rate / ticksPerSecond);
        for (Pair &pair : pairs) {
            if (pair.server && !pair.toServer.isEmpty()) {
                pair.server->write(pair.toServer.left(share));
                pair.toServer.remove(0, share);
            }
            if (pair.client && !pair.toClient.isEmpty()) {
                pair.client->write(pair.toClient.left(share));
                pair.toClient.remove(0, share);
            }
        }
    }

    Q_INVOKABLE int acceptedSoFar() const { return accepted; }

    void accept()
    {
        while (QTcpSocket *client = server->nextPendingConnection()) {
            ++accepted;
            client->setParent(this);
            if (refusing) {
                client->abort();
                client->deleteLater();
                continue;
            }
            auto *upstream = new QTcpSocket(this);
            if (!source.isNull() && !upstream->bind(source))
                qWarning() << "the relay cannot send from" << source << upstream->errorString();
            upstream->connectToHost(host, quint16(port));
            // Blocks the relay's thread for up to 3 s, during which other connections and callers
            // of TcpProxy wait as well.
            if (!upstream->waitForConnected(3000)) {
                client->abort();
                client->deleteLater();
                upstream->deleteLater();
                continue;
            }
            // Listed before the handlers are connected, as isHeld() takes an unlisted pair for a
            // cut one and would drop its replies.
            pairs.append(Pair{client, upstream, false, false, false, QByteArray(), QByteArray()});
            // The handlers keep guarded pointers to the sockets and look the pair up each time,
            // because a growing QList may move its elements.
            const QPointer<QTcpSocket> to(upstream);
            const QPointer<QTcpSocket> back(client);
            // The freeze is set before the check that follows it, so the very bytes that triggered
            // it stay unread in the socket.
            connect(client, &QTcpSocket::readyRead, this, [this, to, back] {
                if (to && freezesNow(to))
                    frozen = true;
                if (to && back && !isFrozen(to))
                    pass(to, to, back->readAll(), true);
            });
            // A frozen pair's replies stay unread in the socket for thaw(); a held pair's are read
            // and dropped.
            connect(upstream, &QTcpSocket::readyRead, this, [this, to, back] {
                if (!to || isFrozen(to))
                    return;
                const QByteArray bytes = to->readAll();
                if (back && !isHeld(to))
                    pass(to, back, bytes, false);
            });
            connect(client, &QTcpSocket::disconnected, this, [this, to] {
                if (to && !isFrozen(to))
                    to->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::disconnected, this, [this, to, back] {
                if (back && !isFrozen(to))
                    back->disconnectFromHost();
            });
            // Bytes that came with the connection itself.
            if (client->bytesAvailable() > 0)
                pass(upstream, upstream, client->readAll(), true);
        }
    }

    bool isFrozen(const QTcpSocket *upstream) const
    {
        if (frozen)
            return true;
        for (const Pair &pair : pairs)
            if (pair.server == upstream)
                return pair.frozen;
        return false;
    }

    // Whether the pair freezes the relay as the program sends on it; it does so once.
    bool freezesNow(const QTcpSocket *upstream)
    {
        Pair *pair = pairOf(upstream);
        return pair && std::exchange(pair->freezesAtRequest, false);
    }

    bool isHeld(const QTcpSocket *upstream) const
    {
        for (const Pair &pair : pairs)
            if (pair.server == upstream)
                return pair.held;
        return true; // a cut pair passes nothing on
    }

    const QString host;
    const int port;
    const QHostAddress source;
    QTcpServer *server = nullptr;
    QList<Pair> pairs;
    bool refusing = false;
    bool frozen = false;
    int accepted = 0;
    // Bytes a second each way on a connection; 0 means no throttling.
    int rate = 0;
    QTimer *ticks = nullptr;
};

TcpProxy::TcpProxy()
    : TcpProxy(TestDatabase::address(), QString())
{
}

// The relay gets no parent, as moveToThread() requires. An empty source address makes a null
// QHostAddress, and accept() then binds no source.
TcpProxy::TcpProxy(const QString &serverAddress, const QString &sourceAddress)
    : relay(new TcpRelay(SQLDriver::parseAddress(serverAddress), QHostAddress(sourceAddress)))
{
    relay->moveToThread(&thread);
    // Qt still carries out deferred deletions as a thread finishes, so the relay and its child
    // sockets are destroyed on their own thread.
    connect(&thread, &QThread::finished, relay, &QObject::deleteLater);
    thread.start();
    // Must follow start(), as the relay's event loop runs the call. It blocks until the relay
    // listens, so address() is complete once the constructor returns.
    QMetaObject::invokeMethod(relay, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(quint16, listening));
}

TcpProxy::~TcpProxy()
{
    // Needs the relay's event loop, so it comes before quit(); a blocking call after that would
    // never return. wait() then keeps the QThread from being destroyed while it runs.
    cut();
    thread.quit();
    thread.wait();
}

QString TcpProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(listening);
}

bool TcpProxy::connectProgram() const
{
    return TestDatabase::connectProgram(address());
}

void TcpProxy::holdReplies()
{
    // The method is found by its name at run time, so renaming it in TcpRelay must be matched
    // here. Made from the relay's own thread, a blocking call would deadlock.
    QMetaObject::invokeMethod(relay, "holdReplies", Qt::BlockingQueuedConnection);
}

void TcpProxy::freezeOpen()
{
    QMetaObject::invokeMethod(relay, "freezeOpen", Qt::BlockingQueuedConnection);
}

void TcpProxy::freezeAtNextRequest()
{
    QMetaObject::invokeMethod(relay, "freezeAtNextRequest", Qt::BlockingQueuedConnection);
}

void TcpProxy::freeze()
{
    QMetaObject::invokeMethod(relay, "freeze", Qt::BlockingQueuedConnection);
}

void TcpProxy::thaw()
{
    QMetaObject::invokeMethod(relay, "thaw", Qt::BlockingQueuedConnection);
}

void TcpProxy::throttle(int bytesPerSecond)
{
    QMetaObject::invokeMethod(relay, "throttle", Qt::BlockingQueuedConnection, Q_ARG(int, bytesPerSecond));
}

void TcpProxy::cut()
{
    QMetaObject::invokeMethod(relay, "cut", Qt::BlockingQueuedConnection);
}

int TcpProxy::accepted() const
{
    int count = 0;
    QMetaObject::invokeMethod(relay, "acceptedSoFar", Qt::BlockingQueuedConnection, Q_RETURN_ARG(int, count));
    return count;
}

void TcpProxy::closeFor(int milliseconds)
{
    QMetaObject::invokeMethod(relay, "closeFor", Qt::BlockingQueuedConnection, Q_ARG(int, milliseconds));
}

bool TcpProxy::endArrives(const QSqlDatabase &connection)
{
    const PGconn *handle = SQLDriver::handle(connection);
    // POLLRDHUP asks for the peer's close and not for data, so an unread reply does not end the
    // wait. Nothing is read, which leaves libpq to find the end itself. Without a handle the
    // descriptor is -1 and the result is false at once.
    pollfd socket{handle ? PQsocket(handle) : -1, POLLRDHUP, 0};
    return socket.fd >= 0 && poll(&socket, 1, 10000) == 1;
}

void TcpProxy::setRefusing(bool refusing)
{
    QMetaObject::invokeMethod(relay, "setRefusing", Qt::BlockingQueuedConnection, Q_ARG(bool, refusing));
}

#include "tcpproxy.moc"

/*
 * Plays the opening of PostgreSQL's protocol on a thread of its own: it answers requests for
 * encryption, takes the startup packet, asks for the password and from then on only records. The
 * constructor starts the thread and has the Worker listen there; take parses what each connection
 * sends and record stores it. The test's thread reads the results through accessors that share the
 * worker's mutex.
 */
#include "fakepgserver.h"

#include "pgwire.h"

#include <QFile>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtEndian>

#include <memory>

namespace {
using PgWire::gssRequest;
using PgWire::int32;
using PgWire::sslRequest;

// The length counts itself but not the leading 'R': a cleartext request has a body of 4 bytes and
// the length 8, an MD5 one 8 and 12.
QByteArray authenticationRequest(FakePgServer::Ask ask)
{
    QByteArray body;
    switch (ask) {
    case FakePgServer::Ask::Cleartext:
        body = int32(3);
        break;
    case FakePgServer::Ask::Md5:
        body = int32(5) + QByteArray("salt", 4);
        break;
    case FakePgServer::Ask::ScramWithoutBinding:
        // The 14 bytes are the 13 characters and their terminating zero; the extra zero ends the
        // list of mechanisms.
        body = int32(10) + QByteArray("SCRAM-SHA-256", 14) + QByteArray(1, '\0');
        break;
    }
    return 'R' + int32(quint32(body.size() + 4)) + body;
}
} // namespace

class FakePgServer::Worker : public QTcpServer
{
public:
    Worker(const Script &script)
        : script(script)
    {
        QFile certificateFile(script.certificateFile);
        QFile keyFile(script.keyFile);
        // If either file is missing or cannot be opened, the certificate stays null and take turns
        // TLS down.
        if (!script.certificateFile.isEmpty() && certificateFile.open(QIODevice::ReadOnly)
            && keyFile.open(QIODevice::ReadOnly)) {
            certificate = QSslCertificate(&certificateFile);
            key = QSslKey(&keyFile, QSsl::Ec);
        }
    }

    Script script;
    QSslCertificate certificate;
    QSslKey key;
    // Guards received, answers and connections, which the worker's thread writes while the test
    // reads them.
    mutable QMutex mutex;
    QByteArray received;
    QByteArray answers;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // An SSL socket from the start, so that the same connection can turn to TLS after its
        // plain opening.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        {
            QMutexLocker locker(&mutex);
            ++connections;
        }
        auto connection = std::make_shared<Connection>();
        connect(socket, &QSslSocket::readyRead, socket,
                [this, socket, connection] { take(socket, *connection, socket->readAll()); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    struct Connection
    {
        bool asked = false; // the password was asked for
        QByteArray buffer;
    };

    void take(QSslSocket *socket, Connection &connection, const QByteArray &bytes)
    {
        connection.buffer += bytes;
        // A read may bring part of a packet or several at once, so bytes gather in the buffer
        // until the length and code, 8 bytes, are there.
        while (!connection.asked && connection.buffer.size() >= 8) {
            const quint32 length = qFromBigEndian<quint32>(connection.buffer.constData());
            const quint32 code = qFromBigEndian<quint32>(connection.buffer.constData() + 4);
            if (length == 8 && (code == sslRequest || code == gssRequest)) {
                connection.buffer.remove(0, 8);
                const bool tls = code == sslRequest && !certificate.isNull();
                // The one-byte answer must go out unencrypted, before the handshake starts. A GSS
                // request gets "N" even with a certificate, and the client may then ask for TLS.
                socket->write(tls ? "S" : "N");
                socket->flush();
                if (tls) {
                    socket->setLocalCertificate(certificate);
                    socket->setPrivateKey(key);
                    socket->startServerEncryption();
                }
                continue;
            }
            if (quint32(connection.buffer.size()) < length)
                return;
            // The startup packet: the password is asked for in the script's form.
            record(connection.buffer.left(int(length)), false);
            connection.buffer.remove(0, int(length));
            connection.asked = true;
            socket->write(authenticationRequest(script.ask));
            socket->flush();
        }
        // Also catches bytes that came in the same read as the startup packet.
        if (connection.asked && !connection.buffer.isEmpty()) {
            record(connection.buffer, true);
            connection.buffer.clear();
        }
    }

    void record(const QByteArray &bytes, bool answer)
    {
        QMutexLocker locker(&mutex);
        received += bytes;
        if (answer)
            answers += bytes;
    }
};

FakePgServer::FakePgServer(const QHostAddress &address, const Script &script)
    : worker(new Worker(script))
{
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    // The blocking call below returns only once listen has run, so port() is known when the
    // constructor ends; port 0 lets the system choose a free one.
    thread.start();
    // Its sockets belong to the thread they are made on.
    QMetaObject::invokeMethod(
        worker, [this, address] { worker->listen(address, 0); }, Qt::BlockingQueuedConnection);
}

FakePgServer::~FakePgServer()
{
    // The worker is deleted as the thread finishes, and its sockets with it as children; the wait
    // keeps the QThread from being destroyed while it runs.
    thread.quit();
    thread.wait();
}

quint16 FakePgServer::port() const
{
    // It is 0 when listen failed, which isListening relies on.
    return worker->serverPort();
}

int FakePgServer::connections() const
{
    QMutexLocker locker(&worker->mutex);
    return worker->connections;
}

QByteArray FakePgServer::received() const
{
    QMutexLocker locker(&worker->mutex);
    return worker->received;
}

QByteArray FakePgServer::answers() const
{
    QMutexLocker locker(&worker->mutex);
    return worker->answers;
}

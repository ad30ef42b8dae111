#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QThread>

class QTcpServer;

// A server that begins PostgreSQL's protocol as a hostile or misconfigured one
// would: it turns TLS down or shows the certificate it is given, then asks for
// the password in the form the script names, and records every byte a client
// sends it. It runs on a thread of its own, since the client library blocks the
// thread that connects.
class FakePgServer
{
public:
    enum class Ask { Cleartext, Md5, ScramWithoutBinding };

    struct Script
    {
        // Empty: TLS is turned down.
        QString certificateFile;
        QString keyFile;
        Ask ask = Ask::Cleartext;
    };

    FakePgServer(const QHostAddress &address, const Script &script);
    ~FakePgServer();

    bool isListening() const { return port() != 0; }
    quint16 port() const;
    int connections() const;
    // What clients sent after the TLS negotiation (decrypted when TLS was set up).
    QByteArray received() const;
    // What clients sent after the password was asked for.
    QByteArray answers() const;

private:
    class Worker;

    QThread thread;
    Worker *worker;
};

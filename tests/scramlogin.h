#pragma once

#include <QByteArray>
#include <QSslSocket>
#include <QString>

// A login to the server over TLS with SCRAM, step by step, as a holder of a
// login's password may drive it: it stops once the server has sent its first
// SCRAM message (the server has read the password as it stood then and waits
// for the proof) and sends the proof only when told. A session it opens runs
// statements.
class ScramLogin
{
public:
    // The server verified against the authority's certificate, by that host name.
    ScramLogin(const QString &host, int port, const QString &authorityFile);

    // Up to the server's first SCRAM message; false when the server refused before it.
    bool begin(const QString &database, const QString &user, const QString &password);
    // Sends the proof: true when the server let the connection in as a session.
    bool finish();
    // A statement on the session: true when it ran.
    bool run(const QString &statement);
    // What the server or the connection said last.
    QString error() const { return lastError; }

private:
    struct Message
    {
        char type = 0;
        QByteArray body;
    };

    bool send(char type, const QByteArray &body);
    // The next whole message; one of type 0 when the connection ended or nothing came in time.
    Message receive();
    // Reads up to the server's readiness for a statement; false at an error or the connection's end.
    bool untilReady();
    bool refused(const Message &message);

    QString host;
    int port;
    QSslSocket socket;
    QByteArray password;
    QByteArray clientNonce;
    QByteArray clientFirstBare;
    QByteArray serverFirst;
    QString lastError;
};

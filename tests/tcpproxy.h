#pragma once

#include <QObject>
#include <QString>
#include <QThread>

class QSqlDatabase;
class TcpRelay;

// A TCP relay between the program and the test cluster, as the network between
// a workstation and the server. It runs on a thread of its own, since the
// program's thread waits inside the client library while a statement runs. It
// can hold back what the server sends on the connections open now, cut those
// connections, and refuse new ones, as a network failing at the worst moment.
// Frozen, it passes nothing either way and keeps from the program that the
// server dropped the connection, until it is cut: a network that fails
// together with the server's machine and comes back after it.
class TcpProxy : public QObject
{
    Q_OBJECT

public:
    // A relay to the test cluster.
    TcpProxy();
    // A relay to the server at the address ("host:port") whose connections reach it from the
    // source address (one of this machine's, such as 127.0.1.7), as from a workstation there.
    TcpProxy(const QString &serverAddress, const QString &sourceAddress);
    ~TcpProxy() override;

    // The address the program connects to instead of the server's.
    QString address() const;
    // Opens the program's connection to the suite's database anew, through the
    // relay, within the suites' bound (TestDatabase::connectProgram).
    bool connectProgram() const;

    // Callable from any thread.
    void holdReplies();
    void freeze();
    // Freezes the connections open now only: new ones pass, as through a relay
    // that hangs on one connection while the server answers others.
    void freezeOpen();
    // Freezes the relay, as freeze() does, once the program sends anything
    // more on a connection open now: what went before passes, and so does the
    // answer to it, while what follows is held (the statement after a write's
    // own, say).
    void freezeAtNextRequest();
    // Ends a freeze: what it held back goes on, and so does all that follows.
    void thaw();
    // Passes at most that many bytes a second each way on every connection, the
    // open ones and new ones, as a link that is slow but delivers; cut() ends it.
    void throttle(int bytesPerSecond);
    void cut();
    // New connections are taken and closed at once, without a word.
    void setRefusing(bool refusing);
    // Nothing listens for that long, as between a server's stop and its start:
    // new connections are refused, the open ones go on.
    void closeFor(int milliseconds);
    // Connections the relay has accepted so far, refused ones included.
    int accepted() const;

    // Waits until the server's end of the program's connection (a process of
    // it ended or killed) has come through the relay, which passes it on a
    // moment later: as without the relay, the program finds its connection
    // ended before its next statement. False after ten seconds without it.
    static bool endArrives(const QSqlDatabase &connection);

private:
    QThread thread;
    TcpRelay *relay;
    quint16 listening = 0;
};

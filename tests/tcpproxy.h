#pragma once

#include <QObject>
#include <QString>
#include <QThread>

class TcpRelay;

// A TCP relay between the program and the test cluster, as the network between
// a workstation and the server. It runs on a thread of its own, since the
// program's thread waits inside the client library while a statement runs. It
// can hold back what the server sends on the connections open now, cut those
// connections, and refuse new ones, as a network failing at the worst moment.
class TcpProxy : public QObject
{
    Q_OBJECT

public:
    TcpProxy(const QString &host, int port);
    ~TcpProxy() override;

    // The address the program connects to instead of the server's.
    QString address() const;

    // Callable from any thread.
    void holdReplies();
    void cut();
    void setRefusing(bool refusing);

private:
    QThread thread;
    TcpRelay *relay;
    quint16 listening = 0;
};

#pragma once

#include <QHostAddress>
#include <QList>

// What this process has received over its TCP connections, as the system
// counts it for each connection, whoever reads it: Qt's network layer tells
// nothing of an HTTP answer until its whole head is in.
namespace TcpReceived {

// The bytes received so far over the open connections to one of the addresses
// on the port; 0 where the system keeps no such count.
qint64 from(const QList<QHostAddress> &peers, quint16 port);

} // namespace TcpReceived

/*
 * Adds up the kernel's count of received bytes over this process's own TCP connections. The
 * descriptors listed in /proc/self/fd are narrowed to stream sockets whose peer matches the asked
 * port and one of the addresses, and the count is then read from each with TCP_INFO. Nothing is
 * kept between calls, so the sum drops when a connection closes.
 */
#include "platform/tcpreceived.h"

#include <QDir>

#include <cstddef>
#include <optional>

// glibc's netinet/tcp.h lacks the count of bytes received.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// The address and port a TCP socket is connected to.
std::optional<QPair<QHostAddress, quint16>> peerOf(int socket)
{
    struct stat file = {};
    int type = 0;
    socklen_t typeLength = sizeof type;
    // A descriptor may be closed after the listing, so a failing call just rules it out. Unix
    // stream sockets pass here and fall out by family below.
    if (fstat(socket, &file) != 0 || !S_ISSOCK(file.st_mode)
        || getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return std::nullopt;
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return std::nullopt;
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        return qMakePair(QHostAddress(reinterpret_cast<const sockaddr *>(&v4)), ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        return qMakePair(QHostAddress(reinterpret_cast<const sockaddr *>(&v6)), ntohs(v6.sin6_port));
    }
    return std::nullopt;
}

bool isOneOf(const QHostAddress &address, const QList<QHostAddress> &peers)
{
    for (const QHostAddress &peer : peers) {
        if (peer.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

} // namespace

namespace TcpReceived {

// Every descriptor of the process is looked at: Qt keeps its connections' own.
qint64 from(const QList<QHostAddress> &peers, quint16 port)
{
    qint64 received = 0;
    // QDir::System is needed because the links of sockets point to no real path.
    const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System
                                                                                    | QDir::NoDotAndDotDot);
    for (const QString &name : descriptors) {
        bool number = false;
        const int socket = name.toInt(&number);
        if (!number)
            continue;
        const std::optional<QPair<QHostAddress, quint16>> peer = peerOf(socket);
        if (!peer || peer->second != port || !isOneOf(peer->first, peers))
            continue;
        tcp_info info = {};
        socklen_t length = sizeof info;
        // An older kernel fills in a shorter structure, so the field counts only if it was written
        // whole.
        if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
            && length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
            received += qint64(info.tcpi_bytes_received);
    }
    return received;
}

} // namespace TcpReceived

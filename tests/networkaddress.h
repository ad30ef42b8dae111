#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

// An IPv4 address of this machine that is not a loopback one, or an empty text
// on a machine without one.
inline QString networkAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal())
            return address.toString();
    }
    return QString();
}

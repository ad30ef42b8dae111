#pragma once

#include <QByteArray>
#include <QtEndian>

// PostgreSQL's protocol as the test support's own servers and clients speak it: its integers are
// four bytes, the most significant first.
namespace PgWire {

// The start-up codes that ask for TLS and for GSS encryption instead of a start-up.
constexpr quint32 sslRequest = 80877103;
constexpr quint32 gssRequest = 80877104;

inline QByteArray int32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace PgWire

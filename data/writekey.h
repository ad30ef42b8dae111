#pragma once

#include <QString>
#include <QUuid>

// The key one write the user asked for carries to the server, the same on every
// try of it until the write is settled (stored, or refused by the server): the
// server stores it with what the write stores, so a write sent again stores
// nothing, and a write whose answer was lost is asked about by it.
class WriteKey
{
public:
    WriteKey();

    QString text() const;
    // A key for the next write, once this one is settled.
    void renew();

    bool operator==(const WriteKey &other) const { return uuid == other.uuid; }
    bool operator!=(const WriteKey &other) const { return uuid != other.uuid; }

private:
    QUuid uuid;
};

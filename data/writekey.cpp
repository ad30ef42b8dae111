/*
 * Holds a random UUID, replaced on renewal and given out without braces.
 */
#include "data/writekey.h"

WriteKey::WriteKey()
    : uuid(QUuid::createUuid())
{
}

QString WriteKey::text() const
{
    return uuid.toString(QUuid::WithoutBraces);
}

void WriteKey::renew()
{
    uuid = QUuid::createUuid();
}

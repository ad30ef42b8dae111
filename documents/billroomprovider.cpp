/*
 * Fixes the shared bill builder to its per-room kind, nothing more.
 */
#include "documents/billroomprovider.h"

BillRoomProvider::BillRoomProvider(QObject *parent)
    : BillProvider(Kind::PerRoom, parent)
{
}

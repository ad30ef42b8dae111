#pragma once

#include "documents/billprovider.h"

// A person's bill for accommodation at rates per room, headed by the legal
// unit the login works in.
class BillRoomProvider : public BillProvider
{
public:
    explicit BillRoomProvider(QObject *parent = nullptr);
};

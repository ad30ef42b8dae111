#pragma once

#include "documents/actform1provider.h"

// The act by which the customer returns a rented item: the hand-over act with
// the parties' roles reversed, naming the user who recorded the return.
class ActForm2Provider : public ActForm1Provider
{
public:
    explicit ActForm2Provider(QObject *parent = nullptr);
};

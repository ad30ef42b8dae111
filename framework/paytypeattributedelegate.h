#pragma once

#include "framework/codenamedelegate.h"

// A pay type's kind: awaiting payment, payment or return.
class PayTypeAttributeDelegate : public CodeNameDelegate
{
public:
    explicit PayTypeAttributeDelegate(QObject *parent = nullptr);
};

#pragma once

#include "framework/codenamedelegate.h"

// An extra service's charging unit; "Cутки" is written with a Latin C, as the users know it.
class ExtraServiceParameterDelegate : public CodeNameDelegate
{
public:
    explicit ExtraServiceParameterDelegate(QObject *parent = nullptr);
};

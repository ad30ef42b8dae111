#pragma once

#include <QVariant>

// A total order over the display values that entities give, so that a column
// holding mixed or missing values still sorts: empty values first, then flags,
// numbers, dates and times, and last everything else by its text.
class ValueOrder
{
public:
    ValueOrder() = delete;

    // Negative, zero or positive as a goes before, with or after b.
    static int compare(const QVariant &a, const QVariant &b);
};

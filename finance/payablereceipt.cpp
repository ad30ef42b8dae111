/*
 * Finds a shared field by comparing the index with the column numbers the kind passes in, so kinds
 * may place these fields differently.
 */
#include "finance/payablereceipt.h"

#include "data/utils.h"

QVariant PayableReceipt::sharedField(int index, const SharedColumns &columns) const
{
    if (index == columns.id)
        return id;
    if (index == columns.whom)
        return whom.getFio();
    if (index == columns.number)
        return Utils::optionalToQVariant(number);
    // No pay type gives an empty string, not a null value.
    if (index == columns.payType)
        return payType ? payType->getName() : QString();
    if (index == columns.payDate)
        return Utils::optionalToQVariant(payDate);
    if (index == columns.cassir)
        return cassir ? cassir->getFio() : QString();
    return QVariant();
}

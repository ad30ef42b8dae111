/*
 * Ties the Column indices of a receipt to the stored names of the receipts table, so that rows can
 * be read by index. The field accessors throw, so a Receipt can't be handed to code that shows
 * records through them.
 */
#include "finance/receipt.h"

#include <stdexcept>

const ColumnTable &Receipt::columns()
{
    // Both lists hold the same fourteen columns in the same order, and none has a header. Some
    // indices are named unlike their columns: PersonId is ph and ServiceId is usl, the keys by
    // which PrintedReceipt::extraServices joins ph_person and extra_usl.
    static const ColumnTable table(QStringLiteral("receipts"),
                                   {"id", "ph", "usl", "num", "cassir", "dat_start", "dat_end", "amount", "pay_date",
                                    "pay_type", "property", "received", "receiver", "receive_date"},
                                   {{Id, QString(), "id"},
                                    {PersonId, QString(), "ph"},
                                    {ServiceId, QString(), "usl"},
                                    {Number, QString(), "num"},
                                    {CassirId, QString(), "cassir"},
                                    {StartDate, QString(), "dat_start"},
                                    {EndDate, QString(), "dat_end"},
                                    {Amount, QString(), "amount"},
                                    {PayDate, QString(), "pay_date"},
                                    {PayTypeId, QString(), "pay_type"},
                                    {PropertyId, QString(), "property"},
                                    {Received, QString(), "received"},
                                    {ReceiverId, QString(), "receiver"},
                                    {ReceiveTime, QString(), "receive_date"}});
    return table;
}

Receipt::Receipt() = default;

int Receipt::getFieldCount() const
{
    throw std::runtime_error("not implemented");
}

QVariant Receipt::getField(int, int) const
{
    throw std::runtime_error("not implemented");
}

QString Receipt::getFieldName(int) const
{
    throw std::runtime_error("not implemented");
}

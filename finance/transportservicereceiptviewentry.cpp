/*
 * Presents a row of transport_receipts_view as a line of a list. The static table gives the count,
 * headings and kinds of the columns, and getField gives the values under the same numbers, so the
 * enum, the table and the switch have to be changed together. Nothing here formats a value.
 */
#include "finance/transportservicereceiptviewentry.h"

#include "data/utils.h"

const ColumnTable &TransportServiceReceiptViewEntry::columns()
{
    // The person's id is among the view's names but has no heading. The kinds are what
    // ColumnDelegates::install goes by: Summ gets the money delegate, Date the one for date and
    // time, PayDate the one for dates.
    static const ColumnTable table(QStringLiteral("transport_receipts_view"),
                                   {"whom", "id", "number", "name", "date", "ed_izm", "amount", "summ", "pay_type",
                                    "pay_date", "cassir"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Number, QStringLiteral("№ кв-ции"), "number"},
                                    {Name, QStringLiteral("Маршрут"), "name"},
                                    {Date, QStringLiteral("Дата"), "date", ColumnKind::DateTime},
                                    {Unit, QStringLiteral("Ед. изм."), "ed_izm"},
                                    {Amount, QStringLiteral("Кол-во"), "amount"},
                                    {Summ, QStringLiteral("Стоимость"), "summ", ColumnKind::Money},
                                    {PayType, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {PayDate, QStringLiteral("Дата оплаты"), "pay_date", ColumnKind::Date},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"}});
    return table;
}

TransportServiceReceiptViewEntry::TransportServiceReceiptViewEntry() = default;

int TransportServiceReceiptViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant TransportServiceReceiptViewEntry::getField(int index, int role) const
{
    // Other roles, such as alignment or check state, get an empty value, which leaves the view to
    // its defaults.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Number: return Utils::optionalToQVariant(number);
    case Name: return name;
    case Date: return date;
    case Unit: return unit;
    case Amount: return amount;
    case Summ: return summ;
    case PayType: return Utils::optionalToQVariant(payType);
    case PayDate: return Utils::optionalToQVariant(payDate);
    case Cassir: return Utils::optionalToQVariant(cassir);
    }
    // Reached for an index outside the ten columns, ColumnCount included.
    return QVariant();
}

QString TransportServiceReceiptViewEntry::getFieldName(int index) const
{
    return columns().header(index);
}

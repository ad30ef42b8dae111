/*
 * Describes the columns of receipts_view and hands out one line's values cell by cell.
 * Receipts::receiptViewEntryFromQuery reads a row by the table that columns() builds and passes
 * the values to the constructor; getField and getFieldName then answer by the same enum. Missing
 * optional values are replaced for display in getField and stay missing in the getters.
 */
#include "finance/receiptviewentry.h"

const ColumnTable &ReceiptViewEntry::columns()
{
    // The first list has the names as the view gives them, with amount last; the second has the
    // columns in display order, with amount after ed_izm. The names join the two, so the orders
    // may differ.
    static const ColumnTable table(QStringLiteral("receipts_view"),
                                   {"id", "num", "service", "dat_start", "dat_end", "ed_izm", "rate", "summ", "cassir",
                                    "pay_type", "property", "property_num", "amount"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Number, QStringLiteral("№ кв-ции"), "num"},
                                    {Service, QStringLiteral("Услуга"), "service"},
                                    {Start, QStringLiteral("Начало"), "dat_start", ColumnKind::DateTime},
                                    {End, QStringLiteral("Конец"), "dat_end", ColumnKind::DateTime},
                                    {Unit, QStringLiteral("Ед. изм."), "ed_izm"},
                                    {Amount, QStringLiteral("Кол-во"), "amount"},
                                    {Rate, QStringLiteral("Тариф"), "rate", ColumnKind::Money},
                                    {Summ, QStringLiteral("Сумма"), "summ", ColumnKind::Money},
                                    {PayType, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"},
                                    {Property, QStringLiteral("Имущество"), "property"},
                                    {PropertyNumber, QStringLiteral("Инд. №"), "property_num"}});
    return table;
}

// Members share the parameters' names; inside the initialiser list std::move takes the parameter.
ReceiptViewEntry::ReceiptViewEntry(int id, int receiptNumber, const QString &serviceName, const QDateTime &start,
                                   const QDateTime &end, const QString &unit, double rate, double summ,
                                   const QString &cassir, std::optional<QString> payType,
                                   std::optional<QString> property, std::optional<QString> propertyNumber,
                                   std::optional<int> amount)
    : id(id)
    , receiptNumber(receiptNumber)
    , serviceName(serviceName)
    , start(start)
    , end(end)
    , unit(unit)
    , rate(rate)
    , summ(summ)
    , cassir(cassir)
    , payType(std::move(payType))
    , property(std::move(property))
    , propertyNumber(std::move(propertyNumber))
    , amount(amount)
{
}

int ReceiptViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant ReceiptViewEntry::getField(int index, int role) const
{
    // Roles other than display get an empty value.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Number: return receiptNumber;
    case Service: return serviceName;
    case Start: return start;
    case End: return end;
    case Unit: return unit;
    // A line without a quantity shows 0, which the cell cannot tell from a stored 0; getAmount
    // can.
    case Amount: return amount.value_or(0);
    // A plain number in roubles; the Money kind in columns() marks the column as an amount.
    case Rate: return rate;
    case Summ: return summ;
    // No pay type means payment is awaited; Receipts::content uses the same wording.
    case PayType: return payType.value_or(QStringLiteral("Ожидает оплаты"));
    case Cassir: return cassir;
    case Property: return property.value_or(QString());
    case PropertyNumber: return propertyNumber.value_or(QString());
    }
    return QVariant();
}

QString ReceiptViewEntry::getFieldName(int index) const
{
    return columns().header(index);
}

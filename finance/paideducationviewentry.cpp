/*
 * Presents one row of the receipts view to a table. columns() ties a shown column to its header
 * and its column in the view, and getField() turns the stored members into cell values. The
 * programme, pay type and cashier are already texts here, so showing a row needs no further
 * lookup.
 */
#include "finance/paideducationviewentry.h"

#include "data/utils.h"

const ColumnTable &PaidEducationViewEntry::columns()
{
    // The first list has ten names and the second nine: whom is read with the row but gets no
    // column.
    static const ColumnTable table(QStringLiteral("paid_education_receipts_view"),
                                   {"whom", "id", "num", "date_start", "date_end", "name", "cost", "pay_date",
                                    "pay_type", "cassir"},
                                   {{ReceiptId, QStringLiteral("ID"), "id"},
                                    {Number, QStringLiteral("№ кв-ции"), "num"},
                                    {StartDate, QStringLiteral("Начало"), "date_start", ColumnKind::Date},
                                    {EndDate, QStringLiteral("Конец"), "date_end", ColumnKind::Date},
                                    {Name, QStringLiteral("Программа"), "name"},
                                    {Cost, QStringLiteral("Цена"), "cost", ColumnKind::Money},
                                    {PayDate, QStringLiteral("Дата оплаты"), "pay_date", ColumnKind::Date},
                                    {PayType, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"}});
    return table;
}

PaidEducationViewEntry::PaidEducationViewEntry() = default;

int PaidEducationViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant PaidEducationViewEntry::getField(int index, int role) const
{
    // Other roles, such as Qt::EditRole, get an invalid QVariant.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case ReceiptId: return receiptId;
    case Number: return Utils::optionalToQVariant(number);
    case StartDate: return startDate;
    case EndDate: return endDate;
    case Name: return name;
    case Cost: return cost;
    case PayDate: return Utils::optionalToQVariant(payDate);
    // A receipt without a pay type shows this text instead of an empty cell. It is for display
    // only: getPayType() still returns an empty optional.
    case PayType: return payType.value_or(QStringLiteral("Ожидает оплаты"));
    case Cassir: return Utils::optionalToQVariant(cassir);
    }
    return QVariant();
}

QString PaidEducationViewEntry::getFieldName(int index) const
{
    return columns().header(index);
}

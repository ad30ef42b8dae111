/*
 * Holds one row of payments_view for display and gives its signed amount for sums.
 * Payments::viewEntryFromQuery fills it through columns() and sets the pay kind separately; the
 * table shows the sum as stored, and counted() applies the kind.
 */
#include "finance/paymentviewentry.h"

#include "finance/paymentsign.h"

const ColumnTable &PaymentViewEntry::columns()
{
    // The stored names include whom and pay_kind, which have no entry below: the first serves the
    // statement's condition, the second is read by name.
    static const ColumnTable table(QStringLiteral("payments_view"),
                                   {"id", "whom", "summ", "pay_date", "pay_type", "payer", "cassir", "pay_kind"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Summ, QStringLiteral("Сумма оплаты"), "summ", ColumnKind::Money},
                                    {PayDate, QStringLiteral("Дата оплаты"), "pay_date", ColumnKind::DateTime},
                                    {PayType, QStringLiteral("Способ оплаты"), "pay_type"},
                                    {Payer, QStringLiteral("Плательщик"), "payer"},
                                    {Cassir, QStringLiteral("Кассир"), "cassir"}});
    return table;
}

PaymentViewEntry::PaymentViewEntry() = default;

PaymentViewEntry::PaymentViewEntry(int id, double summ, const QDateTime &payDate, const QString &payType,
                                   const QString &payer, const QString &cassir)
    : id(id)
    , summ(summ)
    , payDate(payDate)
    , payType(payType)
    , payer(payer)
    , cassir(cassir)
{
}

int PaymentViewEntry::getFieldCount() const
{
    return columns().count();
}

QVariant PaymentViewEntry::getField(int index, int role) const
{
    // Pay type, payer and cashier are plain texts here, so unlike Payment there is no id to give
    // for Qt::UserRole.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Summ: return summ;
    case PayDate: return payDate;
    case PayType: return payType;
    case Payer: return payer;
    case Cassir: return cassir;
    }
    return QVariant();
}

Money::Kopecks PaymentViewEntry::counted(MoneyFigures &figures) const
{
    // A sum of 150 roubles reads as 15000 kopecks: kind -1 makes it -15000, any other kind leaves
    // it 15000.
    return PaymentSign::counted(figures.read(summ), payKind);
}

QString PaymentViewEntry::getFieldName(int index) const
{
    return columns().header(index);
}

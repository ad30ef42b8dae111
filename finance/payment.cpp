/*
 * Maps a payment to the columns of the payments table and gives its fields by index. columns()
 * ties each Column index to a database name; the field count and headers come from it, and
 * Payments::fromQuery reads rows through it. A new column therefore needs the enum, the table,
 * getField and fromQuery changed together.
 */
#include "finance/payment.h"

const ColumnTable &Payment::columns()
{
    // The two lists differ in order: Payer is index 5 and Cassir 6, while "cassir" is stored
    // before "payer". Each entry names its column for that reason.
    static const ColumnTable table(QStringLiteral("payments"),
                                   {"id", "whom", "summ", "pay_date", "pay_type", "cassir", "payer"},
                                   {{Id, QString(), "id"},
                                    {PersonId, QString(), "whom"},
                                    {Summ, QString(), "summ", ColumnKind::Money},
                                    {PayDate, QString(), "pay_date", ColumnKind::DateTime},
                                    {PayTypeName, QString(), "pay_type"},
                                    {Payer, QString(), "payer", ColumnKind::Reference},
                                    {Cassir, QString(), "cassir", ColumnKind::Reference}});
    return table;
}

Payment::Payment() = default;

Payment::Payment(int id)
    : id(id)
{
}

Payment::Payment(int id, const Person &person, double summ, const QDateTime &payDate, const PayType &payType,
                 const User &cassir, std::optional<PayType> payer)
    : id(id)
    , person(person)
    , summ(summ)
    , payDate(payDate)
    , payType(payType)
    , cassir(cassir)
    , payer(std::move(payer))
{
}

int Payment::getFieldCount() const
{
    return columns().count();
}

QVariant Payment::getField(int index, int role) const
{
    if (role == Qt::UserRole) {
        // Without a payer this falls to the next return, which gives an empty QVariant.
        if (index == Payer && payer)
            return payer->getId();
        return index == Cassir ? QVariant(cassir.getId()) : QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case PersonId: return person.getId();
    case Summ: return summ;
    case PayDate: return payDate;
    // The column stores the pay type's id; the name shown is the held object's.
    case PayTypeName: return payType.getName();
    case Payer: return payer ? QVariant(payer->getName()) : QVariant();
    case Cassir: return cassir.getFio();
    }
    return QVariant();
}

// The payments table takes its headers from the list rows.
QString Payment::getFieldName(int index) const
{
    return columns().header(index);
}

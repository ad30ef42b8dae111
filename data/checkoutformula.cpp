/*
 * Keeps a checkout formula's id, name and comment and shows them as three list columns. The table
 * in columns() serves both the list's headers and the repository, which uses it to find each value
 * in a row.
 */
#include "data/checkoutformula.h"

CheckoutFormula::CheckoutFormula() = default;

CheckoutFormula::CheckoutFormula(int id)
    : id(id)
{
}

CheckoutFormula::CheckoutFormula(const QString &name, const QString &comment, int id)
    : id(id)
    , name(name)
    , comment(comment)
{
}

const ColumnTable &CheckoutFormula::columns()
{
    // The stored names follow the order of the database table, since rows are read by position:
    // "comment" is found at 2.
    static const ColumnTable table(QStringLiteral("checkout_formulas"), {"id", "name", "comment"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Name, QStringLiteral("Название"), "name"},
                                    {Comment, QStringLiteral("Комментарий"), "comment"}});
    return table;
}

int CheckoutFormula::getFieldCount() const
{
    return columns().count();
}

QVariant CheckoutFormula::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Comment: return comment;
    }
    return QVariant();
}

QString CheckoutFormula::getFieldName(int index) const
{
    return columns().header(index);
}

/*
 * Describes the columns of a property item in one table, which gives Properties its row layout and
 * the field protocol its count and headers. The values themselves come from getField, which treats
 * the archive flag apart from the rest.
 */
#include "data/property.h"

Property::Property() = default;

Property::Property(int id)
    : id(id)
{
}

Property::Property(const QString &name, const QString &number, double cost, bool archive, int id)
    : id(id)
    , name(name)
    , number(number)
    , cost(cost)
    , archive(archive)
{
}

// The archive flag is shown second, as a check box only.
const ColumnTable &Property::columns()
{
    // The first list follows the database row, the second the shown order. Cost, for example, is
    // at index 3 in the row but has the value 4 in the enum.
    static const ColumnTable table(QStringLiteral("property"), {"id", "name", "num", "cost", "archive"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Archive, QStringLiteral("Архив"), "archive", ColumnKind::Check},
                                    {Name, QStringLiteral("Наименование"), "name"},
                                    {Number, QStringLiteral("Номенклатурный номер"), "num"},
                                    {Cost, QStringLiteral("Стоимость"), "cost", ColumnKind::Money}});
    return table;
}

int Property::getFieldCount() const
{
    return columns().count();
}

QVariant Property::getField(int index, int role) const
{
    // The flag answers as a check state or a plain bool; for display it stays empty, so no text
    // stands beside the box.
    if (index == Archive) {
        if (role == Qt::CheckStateRole)
            return static_cast<int>(archive ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::UserRole)
            return archive;
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Number: return number;
    case Cost: return cost;
    }
    return QVariant();
}

QString Property::getFieldName(int index) const
{
    return columns().header(index);
}

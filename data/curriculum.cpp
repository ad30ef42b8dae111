/*
 * Describes one row of learning_progs and exposes its fields by column number. A single column
 * table, built on the first call of columns(), supplies the field count and the headers, while
 * getField picks the value itself through a switch. Both sides use the Column enum, so a new
 * column has to be added to the enum, the table and the switch together.
 */
#include "data/curriculum.h"

Curriculum::Curriculum() = default;

Curriculum::Curriculum(int id)
    : id(id)
{
}

Curriculum::Curriculum(const QString &name, int value, int externalId, bool paid, double cost, bool archive,
                       const QString &base, int id)
    : id(id)
    , name(name)
    , value(value)
    , externalId(externalId)
    , paid(paid)
    , cost(cost)
    , archive(archive)
    , base(base)
{
}

const ColumnTable &Curriculum::columns()
{
    // The plain name list follows the order of the positional insert in Curriculums, with
    // foreign_id fourth. The second list follows the enum, where ExternalId comes seventh, so the
    // two orders differ on purpose.
    static const ColumnTable table(QStringLiteral("learning_progs"),
                                   {"id", "name", "value", "foreign_id", "paid", "cost", "archive", "osn"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Name, QStringLiteral("Наименование"), "name"},
                                    {Value, QStringLiteral("Объем"), "value"},
                                    {Paid, QStringLiteral("Платная"), "paid", ColumnKind::YesNo},
                                    {Cost, QStringLiteral("Цена"), "cost", ColumnKind::Money},
                                    {Archive, QStringLiteral("Архив"), "archive", ColumnKind::YesNo},
                                    {ExternalId, QStringLiteral("ID АИС"), "foreign_id"},
                                    {Base, QStringLiteral("Основание"), "osn"}});
    return table;
}

int Curriculum::getFieldCount() const
{
    return columns().count();
}

QVariant Curriculum::getField(int index, int role) const
{
    // Other roles, such as alignment or decoration, get an invalid QVariant.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Name: return name;
    case Value: return value;
    case Paid: return paid;
    case Cost: return cost;
    case Archive: return archive;
    case ExternalId: return externalId;
    case Base: return base;
    }
    // Reached for an index outside the enumerated columns, for example -1 or ColumnCount.
    return QVariant();
}

QString Curriculum::getFieldName(int index) const
{
    return columns().header(index);
}

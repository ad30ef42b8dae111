/*
 * Reads and writes the property table. A row becomes a Property in fromQuery, and bindings turns a
 * Property into the placeholders that create and update share, so a new column has to be added to
 * both as well as to the two statements.
 */
#include "data/properties.h"

Property Properties::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, Property::columns());
    return Property(row.value(Property::Name).toString(), row.value(Property::Number).toString(),
                    row.value(Property::Cost).toDouble(), row.value(Property::Archive).toBool(),
                    row.value(Property::Id).toInt());
}

QVariantMap Properties::bindings(const Property &property)
{
    return {{QStringLiteral(":name"), property.getName()},
            {QStringLiteral(":num"), property.getNumber()},
            {QStringLiteral(":cost"), property.getCost()},
            {QStringLiteral(":arch"), property.getArchive()}};
}

bool Properties::create(Property &property) const
{
    // Values go in by position after the default id, so their order must match the table's
    // columns.
    return insertEntity(QStringLiteral("insert into property values(DEFAULT, :name, :num, :cost, :arch) returning id"),
                        bindings(property), property);
}

bool Properties::update(Property &property) const
{
    return updateEntity(
        QStringLiteral("update property set name=:name, num=:num, cost=:cost, archive=:arch where id=:id"),
        bindings(property), property);
}

bool Properties::removeById(int id) const
{
    return execute(QStringLiteral("delete from property where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Property> Properties::byId(int id, bool) const
{
    // The star leaves out the system column xmin, so it is named, and last, where it shifts no
    // other column. The relations flag is ignored, as there is nothing to join.
    return selectOne(QStringLiteral("select *, xmin from property where id = :id"), {{QStringLiteral(":id"), id}});
}

QList<Property> Properties::all(bool) const
{
    return selectList(QStringLiteral("select *, xmin from property"));
}

QString Properties::getName() const
{
    return QStringLiteral("Имущество");
}

/*
 * Answers Object's field interface for one row of orgs. The count and the headers come from a
 * static column table, the values from a switch over the same enum, so a new column has to be
 * added to the enum, the table and the switch together. Two constructors take all the values, one
 * with a whole Region and one with a region's id.
 */
#include "data/organization.h"

const ColumnTable &Organization::columns()
{
    // Built on the first call and shared by all organisations afterwards, so callers may keep the
    // reference.
    static const ColumnTable table(QStringLiteral("orgs"),
                                   {"id", "name", "code", "region", "end_date", "full_name", "addr", "inn", "archive"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Name, QStringLiteral("Наименование"), "name"},
                                    {Code, QStringLiteral("Код"), "code"},
                                    {RegionName, QStringLiteral("Регион"), "region", ColumnKind::Reference},
                                    {EndDate, QStringLiteral("Дата окончания"), "end_date", ColumnKind::Date},
                                    {FullName, QStringLiteral("Полное наименование"), "full_name"},
                                    {Addr, QStringLiteral("Адрес"), "addr"},
                                    {Inn, QStringLiteral("ИНН"), "inn"},
                                    {Archive, QStringLiteral("Архив"), "archive", ColumnKind::Check}});
    return table;
}

Organization::Organization() = default;

// Leaves everything but the id at its default; PayType holds a payer known by id alone this way.
Organization::Organization(int id)
    : id(id)
{
}

Organization::Organization(const QString &name, const std::optional<QString> &code, const Region &region,
                           const QDate &endDate, const QString &fullName, const QString &addr,
                           const QString &inn, bool archive, int id)
    : id(id)
    , name(name)
    , code(code)
    , region(region)
    , endDate(endDate)
    , fullName(fullName)
    , addr(addr)
    , inn(inn)
    , archive(archive)
{
}

// Rows read from the database come through here first: the Region is made from its id, and a
// joined read then replaces it with the full one.
Organization::Organization(const QString &name, const std::optional<QString> &code, int regionId,
                           const QDate &endDate, const QString &fullName, const QString &addr,
                           const QString &inn, bool archive, int id)
    : Organization(name, code, Region(regionId), endDate, fullName, addr, inn, archive, id)
{
}

int Organization::getFieldCount() const
{
    return columns().count();
}

QVariant Organization::getField(int index, int role) const
{
    switch (role) {
    case Qt::UserRole:
        // The region's cell shows a name, so the id behind it is handed out under this role.
        return index == RegionName ? QVariant(region.getId()) : QVariant();
    case Qt::CheckStateRole:
        // Gives 2 (Qt::Checked) or 0 for the archive column. The invalid value elsewhere keeps
        // item views from drawing a check box there.
        return index == Archive ? QVariant(static_cast<int>(archive ? Qt::Checked : Qt::Unchecked)) : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index) {
    case Id: return id;
    case Name: return name;
    // A missing code gives an invalid value, which stays distinct from an empty text.
    case Code: return code ? QVariant(*code) : QVariant();
    case RegionName: return region.getName();
    case EndDate: return endDate;
    case FullName: return fullName;
    case Addr: return addr;
    case Inn: return inn;
    }
    return QVariant(); // the archive flag shows only as its check box
}

QString Organization::getFieldName(int index) const
{
    return columns().header(index);
}

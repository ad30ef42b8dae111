/*
 * Reads and writes org_info rows, and binds users to them through functions of the database. Reads
 * turn a row into an object in fromQuery; create and update share one set of named values from
 * bindings and leave the running of the statement to the repository base. The bindUser and
 * unbindUser overloads all end in the one that takes two ids.
 */
#include "data/organizationinfos.h"

OrganizationInfo OrganizationInfos::fromQuery(QSqlQuery &query, int firstColumn) const
{
    using Info = OrganizationInfo;
    // Columns are asked for by enum value, and the column table given here lets the row find them
    // though the stored order differs. firstColumn lets the block start further along in a wider
    // row.
    const TableRow row(query, firstColumn, Info::columns());
    const auto text = [&row](int column) { return row.value(column).toString(); };
    return Info(text(Info::Name), text(Info::Addr1), text(Info::Addr2), text(Info::Inn), text(Info::Kpp),
                text(Info::Comment), text(Info::FullName), text(Info::Contact), text(Info::UslName),
                row.value(Info::Id).toInt());
}

// The names have to match the placeholders of both the insert and the update. The :id of the
// update is not among them; the entity is passed along beside them.
QVariantMap OrganizationInfos::bindings(const OrganizationInfo &orgInfo)
{
    return {{QStringLiteral(":name"), orgInfo.getName()},
            {QStringLiteral(":addr1"), orgInfo.getAddr1()},
            {QStringLiteral(":addr2"), orgInfo.getAddr2()},
            {QStringLiteral(":inn"), orgInfo.getInn()},
            {QStringLiteral(":kpp"), orgInfo.getKpp()},
            {QStringLiteral(":comment"), orgInfo.getComment()},
            {QStringLiteral(":fname"), orgInfo.getFullName()},
            {QStringLiteral(":contact"), orgInfo.getContact()},
            {QStringLiteral(":uname"), orgInfo.getUslName()}};
}

bool OrganizationInfos::create(OrganizationInfo &orgInfo) const
{
    // No columns are named, so the values go by position: DEFAULT for the id, then nine in stored
    // order. A change to the table's columns has to be followed here.
    return insertEntity(
        QStringLiteral("insert into org_info values(DEFAULT, :name, :addr1, :addr2, :inn, :kpp, :comment, "
                       ":fname, :contact, :uname) returning id"),
        bindings(orgInfo), orgInfo);
}

bool OrganizationInfos::update(OrganizationInfo &orgInfo) const
{
    return updateEntity(QStringLiteral("update org_info set name=:name, addr1=:addr1, addr2=:addr2, inn=:inn, "
                                       "kpp=:kpp, comment=:comment, full_name=:fname, contact=:contact, "
                                       "usl_name=:uname where id=:id"),
                        bindings(orgInfo), orgInfo);
}

bool OrganizationInfos::removeById(int id) const
{
    // An id that matches no row deletes nothing, which is no error in SQL.
    return execute(QStringLiteral("delete from org_info where id = :id"), {{QStringLiteral(":id"), id}});
}

// The flag is ignored: there are no related rows to load, and both values run the same statement.
std::optional<OrganizationInfo> OrganizationInfos::byId(int id, bool) const
{
    // xmin, PostgreSQL's mark of the transaction that wrote this row version, is a system column
    // that * leaves out, so it is named. Standing last, it shifts no other column.
    return selectOne(QStringLiteral("select *, xmin from org_info where id = :id"), {{QStringLiteral(":id"), id}});
}

QList<OrganizationInfo> OrganizationInfos::all(bool) const
{
    return selectList(QStringLiteral("select *, xmin from org_info"));
}

bool OrganizationInfos::bindUser(int orgId, int userId) const
{
    // The binding is done inside the database function; whatever row the select returns is not
    // read here.
    return execute(QStringLiteral("select bind_user_to_org(:orgId, :userId)"),
                   {{QStringLiteral(":orgId"), orgId}, {QStringLiteral(":userId"), userId}});
}

// Sends nothing but the entity's id, so one not stored yet would send -1.
bool OrganizationInfos::bindUser(const OrganizationInfo &orgInfo, int userId) const
{
    return bindUser(orgInfo.getId(), userId);
}

bool OrganizationInfos::bindUser(const OrganizationInfo &orgInfo, const User &user) const
{
    return bindUser(orgInfo.getId(), user.getId());
}

bool OrganizationInfos::unbindUser(int orgId, int userId) const
{
    return execute(QStringLiteral("select unbind_user_from_org(:orgId, :userId)"),
                   {{QStringLiteral(":orgId"), orgId}, {QStringLiteral(":userId"), userId}});
}

bool OrganizationInfos::unbindUser(const OrganizationInfo &orgInfo, int userId) const
{
    return unbindUser(orgInfo.getId(), userId);
}

bool OrganizationInfos::unbindUser(const OrganizationInfo &orgInfo, const User &user) const
{
    return unbindUser(orgInfo.getId(), user.getId());
}

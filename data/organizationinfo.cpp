/*
 * Answers Object's field interface for one row of org_info, with count and headers from a static
 * column table and values from a switch. Fields are shown in another order than the table stores
 * them, so code reaches them by the enum and not by their place in a row.
 */
#include "data/organizationinfo.h"

OrganizationInfo::OrganizationInfo() = default;

OrganizationInfo::OrganizationInfo(int id)
    : id(id)
{
}

// Nine neighbouring parameters are all texts, so two swapped ones still compile. They follow the
// stored column order, with the id moved to the end.
OrganizationInfo::OrganizationInfo(const QString &name, const QString &addr1, const QString &addr2,
                                   const QString &inn, const QString &kpp, const QString &comment,
                                   const QString &fullName, const QString &contact, const QString &uslName,
                                   int id)
    : id(id)
    , name(name)
    , addr1(addr1)
    , addr2(addr2)
    , inn(inn)
    , kpp(kpp)
    , comment(comment)
    , fullName(fullName)
    , contact(contact)
    , uslName(uslName)
{
}

const ColumnTable &OrganizationInfo::columns()
{
    // The first list is in stored order, the same as the insert's values; the second follows the
    // enum. addr1, for one, is third in the first list and fifth in the second.
    static const ColumnTable table(
        QStringLiteral("org_info"),
        {"id", "name", "addr1", "addr2", "inn", "kpp", "comment", "full_name", "contact", "usl_name"},
        {{Id, QStringLiteral("ID"), "id"},
         {FullName, QStringLiteral("Полное наименование"), "full_name"},
         {Name, QStringLiteral("Краткое наименование"), "name"},
         {UslName, QStringLiteral("Условное наименование"), "usl_name"},
         {Addr1, QStringLiteral("Юридический адрес"), "addr1"},
         {Addr2, QStringLiteral("Адрес общежития"), "addr2"},
         {Inn, QStringLiteral("ИНН"), "inn"},
         {Kpp, QStringLiteral("КПП"), "kpp"},
         {Comment, QStringLiteral("Комментарий"), "comment"},
         {Contact, QStringLiteral("Контакт"), "contact"}});
    return table;
}

int OrganizationInfo::getFieldCount() const
{
    return columns().count();
}

QVariant OrganizationInfo::getField(int index, int role) const
{
    // No field here has a check box or an id behind its text.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case FullName: return fullName;
    case Name: return name;
    case UslName: return uslName;
    case Addr1: return addr1;
    case Addr2: return addr2;
    case Inn: return inn;
    case Kpp: return kpp;
    case Comment: return comment;
    case Contact: return contact;
    }
    // Reached for a number outside the enum, such as ColumnCount, 10.
    return QVariant();
}

QString OrganizationInfo::getFieldName(int index) const
{
    return columns().header(index);
}

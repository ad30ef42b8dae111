#include "data/organizationinfo.h"

namespace {
enum Field { Id, FullName, Name, UslName, Addr1, Addr2, Inn, Kpp, Comment, Contact, FieldCount };
}

OrganizationInfo::OrganizationInfo() = default;

OrganizationInfo::OrganizationInfo(int id)
    : id(id)
{
}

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

int OrganizationInfo::getFieldCount() const
{
    return FieldCount;
}

QVariant OrganizationInfo::getField(int index, int role) const
{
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
    return QVariant();
}

QString OrganizationInfo::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case FullName: return QStringLiteral("Полное наименование");
    case Name: return QStringLiteral("Краткое наименование");
    case UslName: return QStringLiteral("Условное наименование");
    case Addr1: return QStringLiteral("Юридический адрес");
    case Addr2: return QStringLiteral("Адрес общежития");
    case Inn: return QStringLiteral("ИНН");
    case Kpp: return QStringLiteral("КПП");
    case Comment: return QStringLiteral("Комментарий");
    case Contact: return QStringLiteral("Контакт");
    }
    return QString();
}

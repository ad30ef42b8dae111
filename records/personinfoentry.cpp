#include "records/personinfoentry.h"

namespace {
enum Field { Whom, Fio, Message, FieldCount };
}

PersonInfoEntry::PersonInfoEntry() = default;

int PersonInfoEntry::getFieldCount() const
{
    return FieldCount;
}

QVariant PersonInfoEntry::getField(int index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Whom: return whom;
    case Fio: return fio;
    case Message: return message;
    }
    return QVariant();
}

QString PersonInfoEntry::getFieldName(int index) const
{
    switch (index) {
    case Whom: return QStringLiteral("ID");
    case Fio: return QStringLiteral("ФИО");
    case Message: return QStringLiteral("Сообщение");
    }
    return QString();
}

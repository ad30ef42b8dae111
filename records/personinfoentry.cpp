/*
 * Describes the columns of info_view and gives a message's three fields for display, addressed by
 * one enum.
 */
#include "records/personinfoentry.h"

const ColumnTable &PersonInfoEntry::columns()
{
    // org_id takes part in the row but has no field: Persons filters by it in its statement and
    // does not read it back.
    static const ColumnTable table(QStringLiteral("info_view"), {"whom", "fio", "message", "org_id"},
                                   {{Whom, QStringLiteral("ID"), "whom"},
                                    {Fio, QStringLiteral("ФИО"), "fio"},
                                    {Message, QStringLiteral("Сообщение"), "message"}});
    return table;
}

PersonInfoEntry::PersonInfoEntry() = default;

int PersonInfoEntry::getFieldCount() const
{
    return columns().count();
}

QVariant PersonInfoEntry::getField(int index, int role) const
{
    // Roles other than display get an invalid QVariant.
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
    return columns().header(index);
}

/*
 * Describes the columns of the passport table for the row reader and answers the field protocol
 * with nothing.
 */
#include "records/persondocument.h"

const ColumnTable &PersonDocument::columns()
{
    // The row list has seven names and the field list six. snils still has to hold its place,
    // because Persons finds the block behind this one by the table's width.
    static const ColumnTable table(QStringLiteral("ph_person_passport"),
                                   {"id", "type", "seria", "num", "dat", "who", "snils"},
                                   {{Id, QString(), "id"},
                                    {Type, QString(), "type"},
                                    {Series, QString(), "seria"},
                                    {Number, QString(), "num"},
                                    {Date, QString(), "dat"},
                                    {Who, QString(), "who"}});
    return table;
}

PersonDocument::PersonDocument() = default;

int PersonDocument::getFieldCount() const
{
    return 0;
}

QVariant PersonDocument::getField(int, int) const
{
    return QVariant();
}

QString PersonDocument::getFieldName(int) const
{
    return QString();
}

/*
 * Describes the columns of ph_person and builds a person's full name. The three field methods
 * share one refusal, which throws, so a Person put into a generic list fails at the first field
 * asked for.
 */
#include "records/person.h"

#include <stdexcept>

namespace {
// Being noreturn, it lets the overrides below end without a return value and without a compiler
// warning.
[[noreturn]] void refuseFieldProtocol()
{
    throw std::runtime_error("not implemented");
}
}

const ColumnTable &Person::columns()
{
    // The row list has 14 names, and Persons derives the start of the later blocks of its joined
    // row from this width. A column added to the table has to be added here at its place.
    static const ColumnTable table(QStringLiteral("ph_person"),
                                   {"id", "surname", "name", "fname", "dat", "gender", "indx", "address", "comments",
                                    "adm", "bill_num", "foreign_id", "phone", "org_id"},
                                   {{Id, QString(), "id"},
                                    {Surname, QString(), "surname"},
                                    {Name, QString(), "name"},
                                    {SecondaryName, QString(), "fname"},
                                    {BirthDate, QString(), "dat"},
                                    {Gender, QString(), "gender"},
                                    {Index, QString(), "indx"},
                                    {Address, QString(), "address"},
                                    {Comments, QString(), "comments"},
                                    {Admin, QString(), "adm"},
                                    {BillNumber, QString(), "bill_num"},
                                    {ExternalId, QString(), "foreign_id"},
                                    {Phone, QString(), "phone"},
                                    {Unit, QString(), "org_id"}});
    return table;
}

Person::Person() = default;

Person::Person(int id)
    : id(id)
{
}

int Person::getFieldCount() const
{
    refuseFieldProtocol();
}

QVariant Person::getField(int, int) const
{
    refuseFieldProtocol();
}

QString Person::getFieldName(int) const
{
    refuseFieldProtocol();
}

QString Person::getFio() const
{
    // Empty parts keep their blanks: with no patronymic the result ends in a blank, and with no
    // names at all it is two blanks, not an empty string.
    return surname + QLatin1Char(' ') + name + QLatin1Char(' ') + secondaryName;
}

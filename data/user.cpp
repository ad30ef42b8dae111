/*
 * Holds one user's fields and serves them to a view by column number. The Column enumerators tie
 * the parts together: columns() gives each its header and database column, and getField() gives
 * the member for the same number, so a new column needs an entry in both.
 */
#include "data/user.h"

namespace {
QVariant optionalValue(const std::optional<int> &value)
{
    // An unset number becomes an invalid QVariant and shows as blank, which keeps it apart from a
    // stored 0.
    return value ? QVariant(*value) : QVariant();
}
}

// The stored password column only tells whether one is set.
const ColumnTable &User::columns()
{
    static const ColumnTable table(QStringLiteral("users"), {"id", "fio", "pass", "position", "rv", "rv_0", "tu"},
                                   {{Id, QStringLiteral("ID"), "id"},
                                    {Fio, QStringLiteral("ФИО"), "fio"},
                                    {Password, QStringLiteral("Пароль"), "pass"},
                                    {Position, QStringLiteral("Должность"), "position"},
                                    {Rv, QStringLiteral("Р/в"), "rv"},
                                    {Rv0, QStringLiteral("Р/в (о)"), "rv_0"},
                                    {Tu, QStringLiteral("C/э"), "tu"}});
    return table;
}

User::User() = default;

// Makes a bare reference by id, as Users::permissionFromQuery() does; the other fields keep their
// defaults.
User::User(int id)
    : id(id)
{
}

User::User(const QString &fio, const QString &password, const QString &position, std::optional<int> rv,
           std::optional<int> rv0, std::optional<int> tu, int id)
    : rv(rv)
    , rv0(rv0)
    , tu(tu)
    , id(id)
    , fio(fio)
    , password(password)
    , position(position)
{
}

int User::getFieldCount() const
{
    return columns().count();
}

QVariant User::getField(int index, int role) const
{
    // Other roles, the edit role among them, get no value.
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index) {
    case Id: return id;
    case Fio: return fio;
    case Password: return hasPassword() ? QStringLiteral("***") : QString(); // never the secret itself
    case Position: return position;
    case Rv: return optionalValue(rv);
    case Rv0: return optionalValue(rv0);
    case Tu: return optionalValue(tu);
    }
    // Reached for an index that is no column.
    return QVariant();
}

QString User::getFieldName(int index) const
{
    return columns().header(index);
}

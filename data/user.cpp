#include "data/user.h"

namespace {
enum Field { Id, Fio, Password, Position, Rv, Rv0, Tu, FieldCount };

QVariant optionalValue(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}
}

User::User() = default;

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
    return FieldCount;
}

QVariant User::getField(int index, int role) const
{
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
    return QVariant();
}

QString User::getFieldName(int index) const
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Fio: return QStringLiteral("ФИО");
    case Password: return QStringLiteral("Пароль");
    case Position: return QStringLiteral("Должность");
    case Rv: return QStringLiteral("Р/в");
    case Rv0: return QStringLiteral("Р/в (о)");
    case Tu: return QStringLiteral("C/э");
    }
    return QString();
}

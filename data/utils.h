#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

class QFrame;

// Stateless routines shared by every subsystem.
class Utils
{
public:
    Utils() = delete;

    // The integer part of an amount in Russian words; feminine selects
    // "одна"/"две" for the last units.
    static QString spellDouble(double value, bool feminine);

    // Readable name of a type from its encoded run-time name.
    static QString demangle(const char *name);

    // A NULL column gives the empty optional.
    template<typename T>
    static std::optional<T> qVariantToOptional(const QVariant &value)
    {
        if (value.isNull())
            return std::nullopt;
        if (value.canConvert<T>())
            return value.value<T>();
        return T();
    }

    // The value, or an invalid QVariant (bound as NULL) for the empty optional.
    template<typename T>
    static QVariant optionalToQVariant(const std::optional<T> &value)
    {
        return value ? QVariant::fromValue(*value) : QVariant();
    }

    // A record carrying only the id in a column, or none when the column is NULL.
    template<typename Entity>
    static std::optional<Entity> referenceOrNone(const QVariant &id)
    {
        return id.isNull() ? std::optional<Entity>() : Entity(id.toInt());
    }

    // The id of a referenced record to bind, or NULL when there is none.
    template<typename Entity>
    static QVariant idOrNull(const std::optional<Entity> &entity)
    {
        return entity ? QVariant(entity->getId()) : QVariant(QVariant::Int);
    }

    // A sunken vertical separator; the layout that takes it becomes its owner.
    static QFrame *createVerticalLine();
};

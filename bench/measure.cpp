#include "measure.h"

#include <QDate>
#include <QRegularExpression>

namespace Bench {

QList<Measure> &registry()
{
    static QList<Measure> measures;
    return measures;
}

namespace {
QString literal(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
}

QString withValues(QString statement, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        statement.replace(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b")),
                          literal(it.value()));
    return statement;
}

} // namespace Bench

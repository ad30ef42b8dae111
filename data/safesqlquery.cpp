#include "data/safesqlquery.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QMap>
#include <QSqlError>
#include <QVariant>

SafeSqlQuery::SafeSqlQuery()
    : QSqlQuery(QString(), SQLDriver::getDB())
{
}

bool SafeSqlQuery::safeExec()
{
    const bool ok = exec();
    if (!ok)
        handleError();
    return ok;
}

bool SafeSqlQuery::safeExec(const QString &query)
{
    const bool ok = exec(query);
    if (!ok)
        handleError();
    return ok;
}

namespace {
bool isSecret(const QString &placeholder)
{
    return placeholder.contains(QLatin1String("pass"), Qt::CaseInsensitive);
}
}

void SafeSqlQuery::handleError()
{
    // The driver's own text may quote the bound values; passwords never reach the screen.
    QString driverError = lastError().text();
    const QMap<QString, QVariant> values = boundValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString value = it.value().toString();
        if (isSecret(it.key()) && !value.isEmpty())
            driverError.replace(value, QStringLiteral("***"));
    }
    Messages::critical(nullptr, QStringLiteral("SQL error"), errorText(driverError, getLastExecutedQuery()),
                       QMessageBox::Ok, QMessageBox::NoButton);
}

QString SafeSqlQuery::errorText(const QString &driverError, const QString &statement)
{
    return QStringLiteral("Не удалось выполнить запрос к БД: %1\n Запрос: %2").arg(driverError, statement);
}

QString SafeSqlQuery::getLastExecutedQuery() const
{
    QString text = lastQuery();
    const QMap<QString, QVariant> values = boundValues();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(it.key(), isSecret(it.key()) ? QStringLiteral("***") : it.value().toString());
    return text;
}

#include "data/commitoutcome.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {
constexpr int pollMilliseconds = 100;

// The server's word on the transaction, or an empty text when it gave none.
QString status(qint64 transactionId)
{
    // Opens the lost connection again, with the session restored.
    QSqlQuery query(SQLDriver::getDB());
    query.prepare(QStringLiteral("select txid_status(:id)"));
    query.bindValue(QStringLiteral(":id"), transactionId);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}
}

std::optional<qint64> CommitOutcome::currentTransactionId()
{
    QSqlQuery query(SQLDriver::currentDB());
    // A transaction that wrote nothing has no id, and nothing to lose either.
    if (!query.exec(QStringLiteral("select txid_current_if_assigned()")) || !query.next() || query.isNull(0))
        return std::nullopt;
    return query.value(0).toLongLong();
}

CommitOutcome::State CommitOutcome::ask(qint64 transactionId)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString answer = status(transactionId);
        if (answer == QLatin1String("committed"))
            return State::Committed;
        if (answer == QLatin1String("aborted"))
            return State::RolledBack;
        // "in progress" (its session has not ended yet), no answer, or an id too old to tell.
        if (answer != QLatin1String("in progress") || waited.elapsed() >= settleMilliseconds)
            return State::Unknown;
        QThread::msleep(pollMilliseconds);
    }
}

void CommitOutcome::reportUnknown()
{
    Messages::critical(nullptr, QStringLiteral("Нет связи с сервером"),
                       QStringLiteral("Связь с сервером прервалась во время записи, и узнать, сохранены ли "
                                      "изменения, не удалось. Когда связь восстановится, проверьте данные, "
                                      "прежде чем вводить их снова."));
}

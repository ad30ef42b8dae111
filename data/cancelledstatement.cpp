/*
 * Recognises a statement cancelled on the server by its SQLSTATE and tells the user so, with a
 * wording chosen by whether a write was under way.
 */
#include "data/cancelledstatement.h"

#include "platform/messages.h"

namespace {
// query_canceled: a cancel request; the program sets no statement timeout, which would give it too.
const QString queryCanceled = QStringLiteral("57014");
}

const QString CancelledStatement::title = QStringLiteral("Запрос отменён");
const QString CancelledStatement::explanation = QStringLiteral(
    "Выполнение запроса отменено на сервере (например, администратором). Ничего не сохранено, попробуйте ещё раз.");
const QString CancelledStatement::readExplanation =
    QStringLiteral("Выполнение запроса отменено на сервере (например, администратором). Попробуйте ещё раз.");

bool CancelledStatement::cancelled(const QString &sqlState)
{
    // The whole code is compared, not its class: any other state, an empty one included, is not
    // taken for a cancellation.
    return sqlState == queryCanceled;
}

void CancelledStatement::report(bool ofWrite)
{
    Messages::warning(nullptr, title, ofWrite ? explanation : readExplanation);
}

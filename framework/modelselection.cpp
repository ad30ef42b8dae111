/*
 * Runs a model's select and reports a failure either as a lost connection or as a failed
 * statement.
 */
#include "framework/modelselection.h"

#include "data/connectionfailure.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QSqlError>
#include <QSqlQuery>

// False does not always mean a box was shown: a model without a query fails silently.
bool ModelSelection::run(const QSqlQueryModel &model, const std::function<bool()> &select)
{
    if (!SQLDriver::getDB().isOpen()) {
        ConnectionFailure::report();
        return false;
    }
    if (select())
        return true;
    // A model with no table it knows sends nothing: an empty list, as before.
    if (model.query().lastQuery().isEmpty())
        return false;
    const QSqlError error = model.lastError();
    SafeSqlQuery::reportFailure(error.text(), error.nativeErrorCode(), model.query().lastQuery(), {});
    return false;
}

void ModelSelection::setTable(QSqlTableModel &model, const QString &table)
{
    SQLDriver::getDB();
    // Qt fetches the table's fields within this call, so getDB() comes first.
    model.setTable(table);
}

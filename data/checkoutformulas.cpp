#include "data/checkoutformulas.h"

#include "data/transaction.h"
#include "records/accommodation.h"

CheckoutFormula CheckoutFormulas::fromQuery(QSqlQuery &query, int firstColumn) const
{
    return CheckoutFormula(query.value(firstColumn + 1).toString(), query.value(firstColumn + 2).toString(),
                           query.value(firstColumn).toInt());
}

bool CheckoutFormulas::create(CheckoutFormula &formula) const
{
    return insertEntity(
        QStringLiteral("insert into checkout_formulas values(DEFAULT, :name, :comment) returning id"),
        {{QStringLiteral(":name"), formula.getName()}, {QStringLiteral(":comment"), formula.getComment()}}, formula);
}

bool CheckoutFormulas::update(CheckoutFormula &formula) const
{
    return updateEntity(
        QStringLiteral("update checkout_formulas set name = :name, comment = :comment where id = :id"),
        {{QStringLiteral(":name"), formula.getName()}, {QStringLiteral(":comment"), formula.getComment()}}, formula);
}

bool CheckoutFormulas::removeById(int id) const
{
    return execute(QStringLiteral("delete from checkout_formulas where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<CheckoutFormula> CheckoutFormulas::byId(int id, bool) const
{
    return selectOne(QStringLiteral("select * from checkout_formulas where id = :id"),
                     {{QStringLiteral(":id"), id}});
}

QList<CheckoutFormula> CheckoutFormulas::all(bool) const
{
    return selectList(QStringLiteral("select * from checkout_formulas"));
}

QList<CheckoutFormulaPeriod> CheckoutFormulas::getPeriods(int formulaId) const
{
    return selectRows<CheckoutFormulaPeriod>(
        QStringLiteral("select * from checkout_formulas_periods where formula = :id"),
        {{QStringLiteral(":id"), formulaId}}, [this](QSqlQuery &query) { return periodFromQuery(query, 0); });
}

QList<CheckoutFormulaPeriod> CheckoutFormulas::getPeriods(const CheckoutFormula &formula) const
{
    return getPeriods(formula.getId());
}

CheckoutFormulaPeriod CheckoutFormulas::periodFromQuery(QSqlQuery &query, int firstColumn) const
{
    CheckoutFormulaPeriod period(-1);
    period.setId(query.value(firstColumn).toInt());
    period.setFormulaId(query.value(firstColumn + 1).toInt());
    period.setStart(query.value(firstColumn + 2).toTime());
    period.setEnd(query.value(firstColumn + 3).toTime());
    period.setType(query.value(firstColumn + 4).toString());
    return period;
}

QVariantMap CheckoutFormulas::periodBindings(const CheckoutFormulaPeriod &period)
{
    return {{QStringLiteral(":start"), period.getStart()},
            {QStringLiteral(":end"), period.getEnd()},
            {QStringLiteral(":type"), CheckoutFormulaPeriod::typeToString(period.getType())}};
}

bool CheckoutFormulas::reprice(int formulaId)
{
    return Accommodation::instance()->updateSummsForFormula(formulaId);
}

// A period change and the re-pricing it causes are stored together or not at
// all, so stored sums never disagree with the stored periods. The statement's
// query is made before the transaction so that it outlives the rollback: the
// driver cannot free a prepared statement inside a failed transaction. Without
// a transaction nothing is written, lest the change be stored and reported failed.

bool CheckoutFormulas::addPeriod(CheckoutFormulaPeriod &period) const
{
    QVariantMap values = periodBindings(period);
    values.insert(QStringLiteral(":id"), period.getFormulaId());
    SafeSqlQuery query;
    Transaction transaction;
    const bool ok = transaction.isOpen()
        && execute(query,
                   QStringLiteral("insert into checkout_formulas_periods "
                                  "values(DEFAULT, :id, :start, :end, :type) returning id"),
                   values)
        && query.next() && reprice(period.getFormulaId()) && transaction.commit();
    if (ok)
        period.setId(query.value(0).toInt());
    return ok;
}

bool CheckoutFormulas::updatePeriod(CheckoutFormulaPeriod &period) const
{
    QVariantMap values = periodBindings(period);
    values.insert(QStringLiteral(":id"), period.getId());
    SafeSqlQuery query;
    Transaction transaction;
    return transaction.isOpen()
           && execute(query,
                      QStringLiteral("update checkout_formulas_periods set start = :start, \"end\" = :end, "
                                     "type = :type where id = :id"),
                      values)
           && reprice(period.getFormulaId()) && transaction.commit();
}

bool CheckoutFormulas::removePeriod(int periodId) const
{
    SafeSqlQuery query;
    Transaction transaction;
    if (!transaction.isOpen()
        || !execute(query, QStringLiteral("delete from checkout_formulas_periods where id = :id returning formula"),
                    {{QStringLiteral(":id"), periodId}}))
        return false;
    // A deletion that matched no row changes no sum.
    const bool repriced = !query.next() || reprice(query.value(0).toInt());
    return repriced && transaction.commit();
}

bool CheckoutFormulas::removePeriod(const CheckoutFormulaPeriod &period) const
{
    return removePeriod(period.getId());
}

std::optional<QTime> CheckoutFormulas::getCheckoutHour(int formulaId) const
{
    SafeSqlQuery query;
    if (!execute(query,
                 QStringLiteral("select start from checkout_formulas_periods where formula = :id "
                                "and type = 'checkout'"),
                 {{QStringLiteral(":id"), formulaId}})
        || !query.next())
        return std::nullopt;
    return query.value(0).toTime();
}

std::optional<QTime> CheckoutFormulas::getCheckoutHour(const CheckoutFormula &formula) const
{
    return getCheckoutHour(formula.getId());
}

/*
 * Loads and stores checkout formulas and their periods. Reads select every column plus xmin,
 * PostgreSQL's id of the transaction that wrote the row version, and locate values by position
 * through the column tables. Periods have their own methods beside the repository's formula
 * methods, and share one set of bindings between insert and update.
 */
#include "data/checkoutformulas.h"

// The formula's block may start anywhere in a joined row; firstColumn is where its id lies.
CheckoutFormula CheckoutFormulas::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, CheckoutFormula::columns());
    return CheckoutFormula(row.value(CheckoutFormula::Name).toString(), row.value(CheckoutFormula::Comment).toString(),
                           row.value(CheckoutFormula::Id).toInt());
}

bool CheckoutFormulas::create(CheckoutFormula &formula) const
{
    // The insert names no columns, so its values must follow the order of the database table;
    // DEFAULT lets the server choose the id, which the statement returns.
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
    // xmin has to be asked for by name, as * leaves out system columns, and it comes after the
    // three stored columns, at position 3.
    return selectOne(QStringLiteral("select *, xmin from checkout_formulas where id = :id"),
                     {{QStringLiteral(":id"), id}});
}

QList<CheckoutFormula> CheckoutFormulas::all(bool) const
{
    return selectList(QStringLiteral("select *, xmin from checkout_formulas"));
}

QList<CheckoutFormulaPeriod> CheckoutFormulas::getPeriods(int formulaId) const
{
    // The period's columns, then its row's version.
    return selectRows<CheckoutFormulaPeriod>(
        QStringLiteral("select *, xmin from checkout_formulas_periods where formula = :id"),
        {{QStringLiteral(":id"), formulaId}}, [this](QSqlQuery &query) {
            // A period's row has five columns, at positions 0 to 4, so its version is read at 5.
            // periodFromQuery() leaves the version alone, hence the separate step here.
            CheckoutFormulaPeriod period = periodFromQuery(query, 0);
            // The row's version follows the columns of the period.
            period.setRowVersion(query.value(CheckoutFormulaPeriod::columns().width()).toUInt());
            return period;
        });
}

QList<CheckoutFormulaPeriod> CheckoutFormulas::getPeriods(const CheckoutFormula &formula) const
{
    return getPeriods(formula.getId());
}

CheckoutFormulaPeriod CheckoutFormulas::periodFromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, CheckoutFormulaPeriod::columns());
    CheckoutFormulaPeriod period(-1);
    period.setId(row.value(CheckoutFormulaPeriod::Id).toInt());
    // No list column shows the formula's id, so it is looked up by its stored name.
    period.setFormulaId(row.stored(QStringLiteral("formula")).toInt());
    period.setStart(row.value(CheckoutFormulaPeriod::Start).toTime());
    period.setEnd(row.value(CheckoutFormulaPeriod::End).toTime());
    // The text overload of setType() does the conversion: "half-day" becomes HalfDay.
    period.setType(row.value(CheckoutFormulaPeriod::Type).toString());
    return period;
}

// Leaves out :id on purpose, because it means the owning formula in the insert and the period
// itself in the update.
QVariantMap CheckoutFormulas::periodBindings(const CheckoutFormulaPeriod &period)
{
    return {{QStringLiteral(":start"), period.getStart()},
            {QStringLiteral(":end"), period.getEnd()},
            {QStringLiteral(":type"), CheckoutFormulaPeriod::typeToString(period.getType())}};
}

bool CheckoutFormulas::addPeriod(CheckoutFormulaPeriod &period) const
{
    QVariantMap values = periodBindings(period);
    // Here :id is the formula the period belongs to, not the period's own id.
    values.insert(QStringLiteral(":id"), period.getFormulaId());
    int id = period.getId();
    if (!insertReturningId(
            QStringLiteral("insert into checkout_formulas_periods values(DEFAULT, :id, :start, :end, :type) returning id"),
            values, id))
        return false;
    // Reached only after a successful insert, so a failed one leaves the period's id as it was.
    period.setId(id);
    return true;
}

bool CheckoutFormulas::updatePeriod(CheckoutFormulaPeriod &period) const
{
    // "end" is quoted because END is a reserved word in PostgreSQL. The formula is not among the
    // columns set, so an update cannot move a period to another formula.
    return updateEntity(QStringLiteral("update checkout_formulas_periods set start = :start, \"end\" = :end, "
                                       "type = :type where id = :id"),
                        periodBindings(period), period);
}

bool CheckoutFormulas::removePeriod(int periodId) const
{
    return execute(QStringLiteral("delete from checkout_formulas_periods where id = :id"),
                   {{QStringLiteral(":id"), periodId}});
}

bool CheckoutFormulas::removePeriod(const CheckoutFormulaPeriod &period) const
{
    return removePeriod(period.getId());
}

std::optional<QTime> CheckoutFormulas::getCheckoutHour(int formulaId) const
{
    SafeSqlQuery query;
    // A failed query and a formula without a checkout period both end as nullopt, so the caller
    // cannot tell them apart by the result.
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

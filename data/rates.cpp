/*
 * Reads and writes accommodation rates, with or without their checkout formula. A plain read goes
 * through fromQuery, which knows just the formula's id; a joined read goes through
 * withFormulaFromQuery, which replaces it with the formula read from the same row. The reader and
 * the statement are both chosen by loadRelations and must agree, because the joined reader expects
 * columns that the plain statement does not select.
 */
#include "data/rates.h"

#include "data/checkoutformulas.h"

Rate Rates::fromQuery(QSqlQuery &query, int firstColumn) const
{
    // Columns are looked up from firstColumn on, so the rates block may also stand inside a wider
    // row.
    const TableRow row(query, firstColumn, Rate::columns());
    const auto text = [&row](int column) { return row.value(column).toString(); };
    return Rate(text(Rate::Type), text(Rate::Name), row.value(Rate::Cost).toDouble(),
                row.value(Rate::HourCost).toDouble(), row.value(Rate::StartDate).toDate(),
                row.value(Rate::EndDate).toDate(), row.value(Rate::Size).toInt(), row.value(Rate::Main).toBool(),
                text(Rate::Base), text(Rate::Comment), text(Rate::Notes),
                CheckoutFormula(row.value(Rate::Formula).toInt()), row.value(Rate::Id).toInt());
}

Rate Rates::withFormulaFromQuery(QSqlQuery &query) const
{
    // The rates block has 13 columns, 0 to 12, so the formula's block starts at 13. It is read
    // without a null check, since the inner join gives no row without a formula.
    Rate rate = fromQuery(query, 0);
    // The formula's columns follow the rates block in joined rows.
    rate.setFormula(CheckoutFormulas::instance()->fromQuery(query, Rate::columns().width()));
    return rate;
}

Repository<Rate>::RowReader Rates::reader(bool loadRelations) const
{
    // An empty reader leaves the row to the base class, without the formula.
    if (!loadRelations)
        return {};
    return [this](QSqlQuery &query) { return withFormulaFromQuery(query); };
}

QVariantMap Rates::bindings(const Rate &rate)
{
    // Of the formula just the id is stored, so changes to a formula held by a rate are not saved
    // with the rate.
    return {{QStringLiteral(":type"), rate.getType()},
            {QStringLiteral(":name"), rate.getName()},
            {QStringLiteral(":cost"), rate.getCost()},
            {QStringLiteral(":hcost"), rate.getHourCost()},
            {QStringLiteral(":start"), rate.getStartDate()},
            {QStringLiteral(":end"), rate.getEndDate()},
            {QStringLiteral(":size"), rate.getSize()},
            {QStringLiteral(":main"), rate.getMain()},
            {QStringLiteral(":base"), rate.getBase()},
            {QStringLiteral(":comment"), rate.getComment()},
            {QStringLiteral(":notes"), rate.getNotes()},
            {QStringLiteral(":formula"), rate.getFormula().getId()}};
}

bool Rates::create(Rate &rate) const
{
    // Without a column list the values go in by position, so this order must follow the table's.
    return insertEntity(
        QStringLiteral("insert into rates values(DEFAULT,:type,:name,:cost,:hcost,:start,:end,:size,:main,:base,"
                       ":comment,:notes,:formula) returning id"),
        bindings(rate), rate);
}

bool Rates::update(Rate &rate) const
{
    // The server re-prices the rate's stays in the same statement.
    return updateEntity(QStringLiteral("update rates set type=:type,name=:name,cost=:cost,cost_hour=:hcost,"
                                       "start_date=:start,end_date=:end,size=:size,main=:main,base=:base,"
                                       "comment=:comment,notes=:notes,formula=:formula where id=:id"),
                        bindings(rate), rate);
}

bool Rates::removeById(int id) const
{
    return execute(QStringLiteral("delete from rates where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<Rate> Rates::byId(int id, bool loadRelations) const
{
    // Both tables have an xmin, so the rate's is named with its prefix, and it comes last so as
    // not to move the formula's block.
    const QString statement =
        loadRelations ? QStringLiteral("select r.*, f.*, r.xmin from rates r join checkout_formulas f on f.id = r.formula "
                                       "where r.id = :id")
                      : QStringLiteral("select *, xmin from rates where id = :id");
    return selectOne(statement, {{QStringLiteral(":id"), id}}, reader(loadRelations));
}

QList<Rate> Rates::all(bool loadRelations) const
{
    // The inner join drops a rate whose formula is null, while the plain select keeps it.
    const QString statement = loadRelations
                                  ? QStringLiteral("select r.*, f.*, r.xmin from rates r join checkout_formulas f on "
                                                   "f.id = r.formula")
                                  : QStringLiteral("select *, xmin from rates");
    return selectList(statement, {}, reader(loadRelations));
}

QString Rates::getName() const
{
    return QStringLiteral("Тарифы");
}

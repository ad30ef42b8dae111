#include "reports/contractjournaltablemodel.h"

#include "data/backgroundread.h"
#include "data/safesqlquery.h"

#include <iterator>

namespace {

// Only payments made for a contract can be its "Оплачено": those the payer index
// holds. A payment of a return pay type is taken away.
const QString registry = QStringLiteral(
    "with summs as ( select p.payer as id, sum(case when t.type = -1 then -p.summ else p.summ end) as s "
    "from payments p join pay_type t on t.id = p.pay_type where p.payer is not null "
    "group by p.payer ) "
    "select pt.id as \"ID\", o.name as \"Плательщик\", pt.name as \"Контракт\", "
    "pt.date_start  as \"Начало\", pt.date_end  as \"Конец\", "
    "pt.contract_cost as \"Цена контракта\", coalesce(sm.s, 0) as \"Оплачено\", "
    "(pt.contract_cost - coalesce(sm.s, 0)) as \"DELETED\", "
    "9 as \"Ожидает оплаты\", 10 as \"Ожидает счет\", 11 as \"Прогноз\", 12 as \"Остаток\" "
    "from pay_type pt join orgs o on o.id = pt.payer left join summs sm on sm.id = pt.id order by pt.id");

// The contracts of each workplace: those whose payer is the workplace's parent
// organisation. Made once per statement: the parent code is an expression the
// planner cannot estimate, and joined row by row it costs seconds.
const QString workplaceContracts = QStringLiteral(
    "parent_codes as ( "
    "select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    "), contracts as materialized ( "
    "select parent_codes.id as work, pt.id as payer_id, pt.date_start, pt.date_end from parent_codes "
    "join orgs o on o.code = parent_codes.code "
    "join pay_type pt on pt.payer = o.id ) ");

// Each (person, contract) pair adds the sums of all the person's stays, whatever
// their dates; the pairs' stays are summed here, per contract.
const QString pairsStays = QStringLiteral(
    "select c.payer_id, sum(a.summ) from candidates c join accommodation a on a.whom = c.whom "
    "group by c.payer_id");
// The columns of each statement of a contract's figures (the pairs' stays and
// the forecast), in their order.
enum FigureColumn { FigureContract, FigureAmount };

// The persons awaiting payment: a payment of an awaiting kind (0) and none of
// another kind. Their stays checked out within the year bounds and inside a
// contract's period pair them with the contract. Check-outs are compared by
// their day, so one on the last day at noon counts.
const QString awaitingPayment = QStringLiteral("with ") + workplaceContracts + QStringLiteral(
    ", awaiting as materialized ( "
    "select distinct p.whom from payments p join pay_type pt on pt.id = p.pay_type "
    "where pt.\"type\" = 0 or pt.\"type\" is null "
    "), waiting as materialized ( "
    "select w.whom from awaiting w where not exists ( select 1 from payments q "
    "join pay_type qt on qt.id = q.pay_type where q.whom = w.whom and qt.\"type\" != 0 ) "
    "), candidates as ( "
    "select distinct a.whom, c.payer_id from waiting w "
    "join accommodation a on a.whom = w.whom "
    "join ph_person_work pp on pp.id = a.whom "
    "join contracts c on c.work = pp.work "
    "where a.dat_out::date >= :s and a.dat_out::date <= :e and c.date_start <= a.dat_in "
    "and c.date_end >= a.dat_out::date ) ") + pairsStays;

// The persons without any payment, paired with the contracts whose periods hold
// one of their stays, in any year.
const QString awaitingBill = QStringLiteral("with ") + workplaceContracts + QStringLiteral(
    ", unpaid as materialized ( "
    "select pp.id as whom, pp.work from ph_person_work pp "
    "where not exists ( select 1 from payments p where p.whom = pp.id ) "
    "), candidates as ( "
    "select distinct a.whom, c.payer_id from unpaid u "
    "join accommodation a on a.whom = u.whom "
    "join contracts c on c.work = u.work "
    "where c.date_start <= a.dat_in and c.date_end >= a.dat_out::date ) ") + pairsStays;

// The forecast counts the persons with an external id and no stay yet whose
// stream lies inside a contract's period, at the rate per day of the stream,
// unless they paid elsewhere (a payment without payer or for another contract).
// Persons with stays add nothing to it, so the year, which only bounds their
// stays, changes nothing. Its columns are those of the pairs' stays (FigureColumn).
const QString forecast = QStringLiteral("with ") + workplaceContracts + QStringLiteral(
    ", unstayed as materialized ( "
    "select ph.id from ph_person ph where ph.foreign_id is not null "
    "and not exists ( select 1 from accommodation a where a.whom = ph.id ) ) "
    "select c.payer_id, SUM(:rate * extract(day from s.end_t::timestamp - s.start_t::timestamp)) "
    "from unstayed u "
    "join ph_person_work pp on pp.id = u.id "
    "join contracts c on c.work = pp.work "
    "join ph_person_learn ppl on ppl.id = u.id "
    "join streams s on s.id = ppl.stream "
    "where s.start_t >= c.date_start and s.end_t <= c.date_end "
    "and not exists ( select 1 from payments p where p.whom = u.id "
    "and (p.payer is null or p.payer != c.payer_id) ) "
    "group by c.payer_id");

// The amount of a contract each figure's statement gives, in the order they run.
using Info = ContractJournalTableModel::entry_info;
constexpr double Info::*figureAmounts[] = {&Info::awaitingPayment, &Info::awaitingBill, &Info::forecast};
constexpr int figureCount = int(std::size(figureAmounts));

} // namespace

ContractJournalTableModel::ContractJournalTableModel(QObject *parent)
    : ContractQueryModel(parent, Id, QStringLiteral("Реестр контрактов"), {Cost, Paid})
{
}

ContractJournalTableModel::~ContractJournalTableModel() = default;

QPair<QString, QVariantMap> ContractJournalTableModel::statement() const
{
    return {registry, {}};
}

QVariant ContractJournalTableModel::data(const QModelIndex &index, int role) const
{
    const int column = index.column();
    if (role != Qt::DisplayRole || column < AwaitingPayment || column > Remainder)
        return QSqlQueryModel::data(index, role);
    if (reading)
        return QVariant();
    const entry_info info = infoByContract.value(rowId(index));
    switch (column) {
    case AwaitingPayment:
        return info.awaitingPayment;
    case AwaitingBill:
        return info.awaitingBill;
    case Forecast:
        return info.forecast;
    default:
        return info.remainder;
    }
}

void ContractJournalTableModel::setProgress(std::function<void(int step)> report)
{
    progress = std::move(report);
}

void ContractJournalTableModel::reportProgress(int step) const
{
    if (progress)
        progress(step);
}

void ContractJournalTableModel::clearFigures()
{
    dropFigureRead();
    reading = false;
    infoByContract.clear();
}

void ContractJournalTableModel::readFigures()
{
    for (int row = 0; row < rowCount(); ++row)
        infoByContract.insert(rowId(row), entry_info());
    reportProgress(1);
    reading = true;
    readFigure(0);
}

// The statements run as the refresh's statements() give them, after its rows.
void ContractJournalTableModel::readFigure(int figure)
{
    dropFigureRead();
    figureRead = std::make_unique<BackgroundRead>();
    connect(figureRead.get(), &BackgroundRead::finished, this, [this, figure](bool ok) { takeFigure(figure, ok); });
    const QPair<QString, QVariantMap> statement = statements(yearFilterEnabled, targetYear, rate).at(figure + 1);
    if (!figureRead->start(statement.first, statement.second))
        takeFigure(figure, false);
}

// Each row is a contract and its amount; a failed statement, whose box has
// been shown, adds nothing, and the next one runs all the same.
void ContractJournalTableModel::takeFigure(int figure, bool ok)
{
    const ResultRows &rows = figureRead->rows();
    for (int row = 0; ok && row < rows.size(); ++row) {
        double &amount = infoByContract[rows.toInt(row, FigureContract)].*figureAmounts[figure];
        Money::Kopecks sum = figures.read(amount);
        figures.add(sum, figures.read(rows.toString(row, FigureAmount)));
        amount = Money::toRoubles(sum);
    }
    const int next = figure + 1;
    if (next == figureCount) {
        reading = false;
        computeRemainders();
        if (rowCount() > 0)
            emit dataChanged(index(0, AwaitingPayment), index(rowCount() - 1, Remainder), {Qt::DisplayRole});
    }
    reportProgress(next + 1);
    if (next < figureCount)
        readFigure(next);
}

void ContractJournalTableModel::computeRemainders()
{
    for (int row = 0; row < rowCount(); ++row) {
        entry_info &info = infoByContract[rowId(row)];
        Money::Kopecks remainder = figures.read(index(row, Cost).data());
        for (const Money::Kopecks taken : {figures.read(index(row, Paid).data()), figures.read(info.awaitingPayment),
                                           figures.read(info.awaitingBill), figures.read(info.forecast)})
            figures.add(remainder, -taken);
        info.remainder = Money::toRoubles(remainder);
    }
    if (figuresRefused())
        setQuery(SafeSqlQuery());
}

// A read under way belongs to the refresh before: its rows are not taken. It
// goes later, as this may run in its own signal.
void ContractJournalTableModel::dropFigureRead()
{
    if (!figureRead)
        return;
    figureRead->disconnect(this);
    figureRead.release()->deleteLater();
}

QVector<QPair<QString, QVariantMap>> ContractJournalTableModel::statements(bool filterEnabled, int year, double rate)
{
    const QPair<QDate, QDate> bounds = yearBounds(filterEnabled, year);
    const QVariantMap boundValues{{QStringLiteral(":s"), bounds.first}, {QStringLiteral(":e"), bounds.second}};
    const QVariantMap forecastValues{{QStringLiteral(":rate"), rate}};
    return {{registry, {}}, {awaitingPayment, boundValues}, {awaitingBill, {}}, {forecast, forecastValues}};
}

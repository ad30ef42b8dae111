#include "reports/contractjournaltablemodel.h"

#include "data/money.h"
#include "data/safesqlquery.h"
#include "framework/sqlfetch.h"
#include "records/accommodation.h"

#include <QDate>
#include <QPair>

namespace {

const QString registry = QStringLiteral(
    "with summs as ( select p.payer as id, sum(p.summ) as s from payments p group by p.payer ) "
    "select pt.id as \"ID\", o.name as \"Плательщик\", pt.name as \"Контракт\", "
    "pt.date_start  as \"Начало\", pt.date_end  as \"Конец\", "
    "pt.contract_cost as \"Цена контракта\", coalesce(sm.s, 0) as \"Оплачено\", "
    "(pt.contract_cost - coalesce(sm.s, 0)) as \"DELETED\", "
    "9 as \"Ожидает оплаты\", 10 as \"Ожидает счет\", 11 as \"Прогноз\", 12 as \"Остаток\" "
    "from pay_type pt join orgs o on o.id = pt.payer left join summs sm on sm.id = pt.id order by pt.id");

// Check-outs are compared by their day, so one on the last day at noon counts.
const QString awaitingPayment = QStringLiteral(
    "with parent_codes as ( "
    "select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    "), candidates as ( "
    "select distinct whom, pt.id as payer_id from accommodation a "
    "join ph_person_work pp on pp.id = whom "
    "join parent_codes on parent_codes.id = pp.work "
    "join orgs o       on o.code = parent_codes.code "
    "join pay_type pt  on pt.payer = o.id "
    "where a.dat_out::date >= :s and a.dat_out::date <= :e and pt.date_start <= a.dat_in "
    "and pt.date_end >= a.dat_out::date "
    "), counts as ( "
    "select c.whom, SUM(case when pt.\"type\" != 0 THEN 1 ELSE 0 END) as s "
    "from candidates c join payments p on p.whom = c.whom join pay_type pt on pt.id = p.pay_type "
    "group by c.whom ) "
    "select counts.whom, payer_id from counts join candidates on candidates.whom = counts.whom "
    "where counts.s = 0");

const QString awaitingBill = QStringLiteral(
    "with parent_codes as ( "
    "select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    "), candidates as ( "
    "select distinct whom, pt.id as payer_id from accommodation a "
    "join ph_person_work pp on pp.id = whom "
    "join parent_codes on parent_codes.id = pp.work "
    "join orgs o       on o.code = parent_codes.code "
    "join pay_type pt  on pt.payer = o.id "
    "where pt.date_start <= a.dat_in and pt.date_end >= a.dat_out::date "
    "), counts as ( "
    "select c.whom, SUM(case when p.whom is not null THEN 1 ELSE 0 END) as s "
    "from candidates c left join payments p on p.whom = c.whom left join pay_type pt on pt.id = p.pay_type "
    "group by c.whom ) "
    "select counts.whom, payer_id from counts join candidates on candidates.whom = counts.whom "
    "where counts.s = 0");

const QString forecast = QStringLiteral(
    "with parent_codes as ( "
    "select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    "), filtered_accommodation as ( "
    "select * from accommodation a where a.dat_out::date >= :s and a.dat_out::date <= :e "
    "), accm_counts as (select a.whom, count(id) as c from accommodation a group by a.whom), "
    "no_payer_payment_counts as (select p.whom, p.payer, count(id) as c from payments p group by p.whom, p.payer), "
    "candidates as ( "
    "select pp.id as person_id, s.id as stream_id, pt.id as payer_id from ph_person_work pp "
    "join parent_codes on parent_codes.id = pp.work "
    "join orgs o       on o.code = parent_codes.code "
    "join pay_type pt  on pt.payer = o.id "
    "join ph_person ph on ph.id = pp.id "
    "left join ph_person_learn ppl on ppl.id = pp.id "
    "left join streams s on s.id = ppl.stream "
    "left join accm_counts ac on ac.whom = pp.id "
    "left join filtered_accommodation fa on fa.whom = pp.id and fa.dat_out::date <= pt.date_end "
    "and fa.dat_in >= pt.date_start "
    "left join no_payer_payment_counts as nppc on nppc.whom = pp.id and (nppc.payer is null or nppc.payer != pt.id) "
    "where (fa.id is not null or "
    "(s.id is not null and s.start_t >= pt.date_start and s.end_t <= pt.date_end and "
    "(ac.c > 0 or ph.foreign_id is not null))) "
    "and coalesce(nppc.c, 0) = 0) "
    "select c.payer_id, SUM(case when ((ac.c is null or ac.c = 0) and s.start_t is not null) "
    "then :rate * extract(day from s.end_t::timestamp - s.start_t::timestamp) else 0 end) "
    "from candidates c join ph_person ph on ph.id = c.person_id "
    "left join accm_counts ac on ac.whom = ph.id "
    "left join streams s on s.id = c.stream_id "
    "group by c.payer_id");

void bindBounds(SafeSqlQuery &query, const QPair<QDate, QDate> &bounds)
{
    query.bindValue(QStringLiteral(":s"), bounds.first);
    query.bindValue(QStringLiteral(":e"), bounds.second);
}

} // namespace

ContractJournalTableModel::ContractJournalTableModel(QObject *parent)
    : QSqlQueryModel(parent)
{
}

void ContractJournalTableModel::setTargetYear(int year)
{
    targetYear = year;
}

void ContractJournalTableModel::setYearFilterEnabled(bool enabled)
{
    yearFilterEnabled = enabled;
}

void ContractJournalTableModel::setRate(double value)
{
    rate = value;
}

void ContractJournalTableModel::refresh()
{
    SafeSqlQuery query;
    query.safeExec(registry);
    setQuery(query);
}

QVariant ContractJournalTableModel::data(const QModelIndex &index, int role) const
{
    const int column = index.column();
    if (role != Qt::DisplayRole || column < AwaitingPayment || column > Remainder)
        return QSqlQueryModel::data(index, role);
    const entry_info info = infoByContract.value(index.siblingAtColumn(Id).data().toInt());
    switch (column) {
    case AwaitingPayment:
        return info.awaitingPayment;
    case AwaitingBill:
        return info.awaitingBill;
    case Forecast:
        return info.forecast;
    default:
        return index.siblingAtColumn(Cost).data().toDouble() - index.siblingAtColumn(Paid).data().toDouble()
               - info.awaitingPayment - info.awaitingBill - info.forecast;
    }
}

double ContractJournalTableModel::staysSum(int personId)
{
    Money::Kopecks sum = 0;
    const QList<AccommodationEntry> stays = Accommodation::instance()->byPersonId(personId);
    for (const AccommodationEntry &stay : stays)
        sum += Money::fromRoubles(stay.getSumm());
    return Money::toRoubles(sum);
}

QPair<QDate, QDate> ContractJournalTableModel::yearBounds(bool filterEnabled, int year)
{
    if (filterEnabled)
        return {QDate(year, 1, 1), QDate(year, 12, 31)};
    return {QDate(1970, 1, 1), QDate(2070, 12, 31)};
}

void ContractJournalTableModel::queryChange()
{
    QSqlQueryModel::queryChange();
    infoByContract.clear();
    if (!query().isActive())
        return;
    SqlFetch::all(*this);
    for (int row = 0; row < rowCount(); ++row)
        infoByContract.insert(index(row, Id).data().toInt(), entry_info());
    addStaysOfPairs(awaitingPayment, true, &entry_info::awaitingPayment);
    addStaysOfPairs(awaitingBill, false, &entry_info::awaitingBill);
    readForecast();
}

// Each (person, contract) pair adds every stay of the person to the contract.
void ContractJournalTableModel::addStaysOfPairs(const QString &statement, bool bounded, double entry_info::*amount)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(statement);
    if (bounded)
        bindBounds(query, yearBounds(yearFilterEnabled, targetYear));
    if (!query.safeExec())
        return;
    // The pairs are read to the end first: a statement run while a forward-only
    // result is still being read would discard the rest of it.
    QList<QPair<int, int>> pairs;
    while (query.next())
        pairs.append({query.value(0).toInt(), query.value(1).toInt()});
    QMap<int, double> sums; // one read of a person's stays per refresh
    for (const auto &pair : qAsConst(pairs)) {
        if (!sums.contains(pair.first))
            sums.insert(pair.first, staysSum(pair.first));
        infoByContract[pair.second].*amount += sums.value(pair.first);
    }
}

void ContractJournalTableModel::readForecast()
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(forecast);
    bindBounds(query, yearBounds(yearFilterEnabled, targetYear));
    query.bindValue(QStringLiteral(":rate"), rate);
    if (!query.safeExec())
        return;
    while (query.next())
        infoByContract[query.value(0).toInt()].forecast = query.value(1).toDouble();
}

QVector<QPair<QString, QVariantMap>> ContractJournalTableModel::statements(bool filterEnabled, int year, double rate)
{
    const QPair<QDate, QDate> bounds = yearBounds(filterEnabled, year);
    const QVariantMap boundValues{{QStringLiteral(":s"), bounds.first}, {QStringLiteral(":e"), bounds.second}};
    QVariantMap forecastValues = boundValues;
    forecastValues.insert(QStringLiteral(":rate"), rate);
    return {{registry, {}}, {awaitingPayment, boundValues}, {awaitingBill, {}}, {forecast, forecastValues}};
}

/*
 * Lists the persons counted for one contract and works out what their stays still leave to be
 * paid. The rows come from the SQL that statement() gives; readFigures() then walks those rows and
 * stores two sums per person in infoByPerson, from which data() answers the two awaiting columns.
 * The select fills these columns with the constants 4 and 5 merely to hold their places. Contract,
 * year and rate go into the statement as values, so they have to be set before the refresh that
 * should use them.
 */
#include "reports/contractentryinfotablemodel.h"

#include "data/safesqlquery.h"
#include "records/accommodation.h"

#include <QSet>

namespace {

// Check-outs are compared by their day, so one on the last day at noon counts.
const QString details = QStringLiteral(
    "with parent_codes as ( "
    "select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    "), filtered_accommodation as ( "
    "select * from accommodation a where a.dat_out::date >= :s and a.dat_out::date <= :e ), "
    "accm_counts as (select a.whom, count(id) as c from accommodation a group by a.whom),"
    "no_payer_payment_counts as (select p.whom, count(id) as c from payments p "
    "where p.payer is null or p.payer != :id group by p.whom),candidates as ( "
    "select pp.id as person_id, s.id as stream_id from ph_person_work pp "
    "join parent_codes on parent_codes.id = pp.work "
    "join orgs o       on o.code = parent_codes.code "
    "join pay_type pt  on pt.payer = o.id "
    "join ph_person ph on ph.id = pp.id "
    "left join ph_person_learn ppl on ppl.id = pp.id "
    "left join streams s on s.id = ppl.stream "
    "left join accm_counts ac on ac.whom = pp.id "
    "left join no_payer_payment_counts as nppc on nppc.whom = pp.id "
    "left join filtered_accommodation fa on fa.whom = pp.id and fa.dat_out::date <= pt.date_end "
    "and fa.dat_in >= pt.date_start "
    "where pt.id = :id and (fa.id is not null or "
    "(s.id is not null and s.start_t >= pt.date_start and s.end_t <= pt.date_end and "
    "(ac.c > 0 or ph.foreign_id is not null))) "
    "and coalesce(nppc.c, 0) = 0) , payment_summs as ( "
    "select p.whom, sum(case when pt.type = -1 then -p.summ else p.summ end) as s from payments p "
    "join pay_type pt on pt.id = p.pay_type "
    "where pt.type != 0 "
    "group by p.whom ) "
    "select ph.id, concat(ph.surname, ' ', ph.name, ' ', ph.fname) as \"Ф И О\", "
    "concat(to_char(s.start_t, 'dd.mm.yyyy'), ' - ', to_char(s.end_t, 'dd.mm.yyyy'), ' | ', s.name) as \"Поток\", "
    "ps.s as \"Оплачено\", 4 as \"Ожидает оплаты\", 5 as \"Ожидает счет\", "
    "case when ((ac.c is null or ac.c = 0) and s.start_t is not null) "
    "then :rate * extract(day from s.end_t::timestamp - s.start_t::timestamp) else 0 end as \"Прогноз\" "
    "from candidates c join ph_person ph on ph.id = c.person_id "
    "left join accm_counts ac on ac.whom = ph.id "
    "left join streams s on s.id = c.stream_id "
    "left join payment_summs ps on ps.whom = ph.id "
    "order by id desc");

// Distinct applies to the pair, so a person with payments for two payers comes twice; the set
// built below keeps one.
const QString awaitingPayment = QStringLiteral(
    "select distinct p.whom, p.payer from payments p join pay_type pt on pt.id = p.pay_type where pt.type = 0");
enum AwaitingColumn { AwaitingPerson, AwaitingPayer };

// The persons with at least one payment of an awaiting-payment pay type.
QSet<int> awaitingPaymentPersons()
{
    QSet<int> persons;
    SafeSqlQuery query;
    query.setForwardOnly(true);
    // After a failure the set is empty, and readFigures() then puts the stays of unpaid persons
    // under awaiting a bill.
    if (!query.safeExec(awaitingPayment))
        return persons;
    while (query.next())
        persons.insert(query.value(AwaitingPerson).toInt());
    return persons;
}

// The sum of all the person's stays, whatever their dates.
double staysSum(int personId, MoneyFigures &figures)
{
    // Added up in kopecks and turned into roubles once at the end, so rounding does not build up
    // from stay to stay. A person without stays gives 0.
    Money::Kopecks sum = 0;
    const QList<AccommodationEntry> stays = Accommodation::instance()->byPersonId(personId);
    for (const AccommodationEntry &stay : stays)
        figures.add(sum, figures.read(stay.getSumm()));
    return Money::toRoubles(sum);
}

} // namespace

// Paid and Forecast are the amounts the statement itself computes; the two columns between them
// are filled by readFigures().
ContractEntryInfoTableModel::ContractEntryInfoTableModel(QObject *parent)
    : ContractQueryModel(parent, Id, QStringLiteral("Лица по контракту"), {Paid, Forecast})
{
}

void ContractEntryInfoTableModel::setTargetContract(int contractId)
{
    // Only stores the number: rows and figures stay those of the contract before until the next
    // refresh.
    targetContract = contractId;
}

QPair<QString, QVariantMap> ContractEntryInfoTableModel::statement() const
{
    // Takes the first entry of statements(), so the persons' statement has to stay first there.
    // The result is a copy, as the list is gone after this line.
    return statements(targetContract, yearFilterEnabled, targetYear, rate).constFirst();
}

QVariant ContractEntryInfoTableModel::data(const QModelIndex &index, int role) const
{
    const int column = index.column();
    if (role != Qt::DisplayRole || (column != AwaitingPayment && column != AwaitingBill))
        return QSqlQueryModel::data(index, role);
    // value() gives zeros for a person not in the map and, unlike operator[], adds no entry.
    const entry_info info = infoByPerson.value(rowId(index));
    return column == AwaitingPayment ? info.awaitingPayment : info.awaitingBill;
}

void ContractEntryInfoTableModel::clearFigures()
{
    infoByPerson.clear();
}

void ContractEntryInfoTableModel::readFigures()
{
    // Read once for all the rows. Inside this method the name hides the SQL text of the same name.
    const QSet<int> awaitingPayment = awaitingPaymentPersons();
    for (int row = 0; row < rowCount(); ++row) {
        const int person = rowId(row);
        entry_info info;
        // The limit lies below one kopeck (0.01), so a remainder of rounding still counts as
        // unpaid. A null, for a person with no counted payment, reads as 0, and a negative sum
        // passes too. Payments of type 0 are not in this column: someone with only such payments
        // is unpaid here.
        if (index(row, Paid).data().toDouble() <= 0.001) {
            // The whole sum goes to one of the two figures and the other stays 0: stays of 1200
            // and 800 put 2000 under awaiting payment if the person is in the set, else under
            // awaiting a bill.
            const double stays = staysSum(person, figures);
            (awaitingPayment.contains(person) ? info.awaitingPayment : info.awaitingBill) = stays;
        }
        // Paid persons are stored as well, with zeros. A person who appears in several rows is
        // replaced by equal figures, not added up.
        infoByPerson.insert(person, info);
    }
    // The dialog does not open then (figuresHeld).
    figuresRefused();
}

QVector<QPair<QString, QVariantMap>> ContractEntryInfoTableModel::statements(int contract, bool filterEnabled,
                                                                            int year, double rate)
{
    // The bounds limit the check-out days of the stays that bring a person into the list; the sums
    // of staysSum() are not cut by them.
    const QPair<QDate, QDate> bounds = yearBounds(filterEnabled, year);
    return {{details,
             {{QStringLiteral(":id"), contract},
              {QStringLiteral(":rate"), rate},
              {QStringLiteral(":s"), bounds.first},
              {QStringLiteral(":e"), bounds.second}}},
            {awaitingPayment, {}}};
}

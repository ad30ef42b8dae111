/*
 * Reads and writes the pay_type table and picks the pay types that apply to given dates, payer
 * codes or persons. Create and update turn a PayType into placeholders through bindings. Where a
 * read takes relations, its statement starts with joinedSelect and its reader calls withPayer, so
 * the column order of the one must fit the offsets of the other. The filters by given dates meet
 * in selectForDates.
 */
#include "data/paytypes.h"

#include "data/organizations.h"
#include "data/utils.h"

namespace {
// The payer's columns must come straight after the pay type's, where withPayer looks for them. The
// left join keeps pay types without a payer, and xmin is named because pt.* leaves system columns
// out.
const QString joinedSelect = QStringLiteral("select pt.*, o.*, pt.xmin from pay_type pt left join orgs o on o.id = pt.payer");

// Whether the pay type is in force on the day (a placeholder), as the server
// reads it: an empty start is since always, an empty end for ever.
QString inForce(const QString &day)
{
    // Both ends count: a type that ends on the 31st still holds on the 31st, but not on the 1st.
    // The outer parentheses keep the condition whole when several are joined.
    return QStringLiteral("(%1 between coalesce(date_start, '-infinity') and coalesce(date_end, 'infinity'))").arg(day);
}
} // namespace

PayType PayTypes::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, PayType::columns());
    // A null payer becomes an empty optional; otherwise just the payer's id is passed on, and
    // withPayer fills in the rest.
    return PayType(row.value(PayType::Name).toString(), row.value(PayType::Type).toInt(),
                   Utils::qVariantToOptional<int>(row.value(PayType::Payer)), row.value(PayType::StartDate).toDate(),
                   row.value(PayType::EndDate).toDate(), row.value(PayType::ContractCost).toDouble(),
                   row.value(PayType::Id).toInt());
}

PayType PayTypes::withPayer(QSqlQuery &query) const
{
    PayType payType = fromQuery(query, 0);
    // Without a payer the left join leaves nulls in the payer block, so it is not read.
    if (payType.getPayer())
        payType.setPayer(Organizations::instance()->fromQuery(query, PayType::columns().width()));
    return payType;
}

PayTypes::RowReader PayTypes::reader(bool loadRelations) const
{
    if (!loadRelations)
        return {};
    return [this](QSqlQuery &query) { return withPayer(query); };
}

QVariantMap PayTypes::bindings(const PayType &payType)
{
    const std::optional<Organization> payer = payType.getPayer();
    // A missing payer is bound as a null of integer type, which stores no payer.
    return {{QStringLiteral(":name"), payType.getName()},
            {QStringLiteral(":type"), payType.getType()},
            {QStringLiteral(":payer"), payer ? QVariant(payer->getId()) : QVariant(QVariant::Int)},
            {QStringLiteral(":start"), payType.getStartDate()},
            {QStringLiteral(":end"), payType.getEndDate()},
            {QStringLiteral(":cost"), payType.getContractCost()}};
}

bool PayTypes::create(PayType &payType) const
{
    // The insert names no columns, so the placeholders must stand in the table's own column order.
    return insertEntity(
        QStringLiteral("insert into pay_type values(DEFAULT, :name, :type, :payer, :start, :end, :cost) returning id"),
        bindings(payType), payType);
}

bool PayTypes::update(PayType &payType) const
{
    return updateEntity(QStringLiteral("update pay_type set name=:name, type=:type, payer=:payer, date_start=:start, "
                                       "date_end=:end, contract_cost=:cost where id=:id"),
                        bindings(payType), payType);
}

bool PayTypes::removeById(int id) const
{
    return execute(QStringLiteral("delete from pay_type where id = :id"), {{QStringLiteral(":id"), id}});
}

std::optional<PayType> PayTypes::byId(int id, bool loadRelations) const
{
    const QString statement = loadRelations ? joinedSelect + QStringLiteral(" where pt.id = :id")
                                            : QStringLiteral("select *, xmin from pay_type where id = :id");
    return selectOne(statement, {{QStringLiteral(":id"), id}}, reader(loadRelations));
}

QList<PayType> PayTypes::all(bool loadRelations) const
{
    return selectList(loadRelations ? joinedSelect : QStringLiteral("select *, xmin from pay_type"), {},
                      reader(loadRelations));
}

QString PayTypes::getName() const
{
    return QStringLiteral("Способы оплаты");
}

std::optional<PayType> PayTypes::getReturn() const
{
    return selectOne(QStringLiteral("select * from pay_type where type = -1"));
}

QList<PayType> PayTypes::allWithoutPayers(bool loadRelations) const
{
    return selectList(loadRelations ? joinedSelect + QStringLiteral(" where pt.payer is null")
                                    : QStringLiteral("select * from pay_type where payer is null"),
                      {}, reader(loadRelations));
}

QList<PayType> PayTypes::selectForDates(const QString &head, const QString &tail, QVariantMap values,
                                        const QList<QDate> &dates, bool loadRelations) const
{
    // Without a date the where clause would have no condition to complete it.
    if (dates.isEmpty())
        return {};
    QStringList conditions;
    for (int i = 0; i < dates.size(); ++i) {
        // Two dates give "(:d0 between ...)or (:d1 between ...)", with the values bound under the
        // same names.
        conditions << inForce(QStringLiteral(":d%1").arg(i));
        values.insert(QStringLiteral(":d%1").arg(i), dates.at(i));
    }
    return selectList(head + conditions.join(QStringLiteral("or ")) + tail, values, reader(loadRelations));
}

QList<PayType> PayTypes::actualOnly(bool loadRelations, const QList<QDate> &dates) const
{
    const QString head = loadRelations ? joinedSelect + QStringLiteral(" where ")
                                       : QStringLiteral("select * from pay_type where ");
    return selectForDates(head, QString(), {}, dates, loadRelations);
}

QList<PayType> PayTypes::forPayment(const std::optional<QString> &code, const QList<QDate> &dates) const
{
    if (!code)
        return actualOnly(true, dates);
    // In SQL "and" binds tighter than "or": without the inner parentheses a type valid on the
    // second date would pass whatever its payer's code.
    return selectForDates(joinedSelect + QStringLiteral(" where (o.code is null or o.code = :code) and ( "),
                          QStringLiteral(")"), {{QStringLiteral(":code"), *code}}, dates, true);
}

std::optional<PayType> PayTypes::getPreferrable(int personId) const
{
    // The parent's code is the employer's with its last two digits zeroed: 1234 / 100 is 12, times
    // 100 is 1200, while 345 gives 300, padded to 0300. The two maxima are taken separately, so
    // they may come from different stays. A person without a stay, or without any check-out date,
    // gets no row.
    return selectOne(
        QStringLiteral("with dates as (select whom, max(dat_in) as in, max(dat_out) as out from accommodation "
                       "group by whom), parent_codes as (select orgs.id, lpad(((orgs.code::integer / 100) * 100)"
                       "::text, 4, '0') as code from orgs) select pay_type.*, orgs.* from ph_person_work "
                       "left join parent_codes on parent_codes.id = ph_person_work.work "
                       "join orgs on orgs.code = parent_codes.code "
                       "left join pay_type on pay_type.payer = orgs.id "
                       "join dates on dates.whom = ph_person_work.id "
                       "where ph_person_work.id = :id and dates.in >= coalesce(pay_type.date_start, '-infinity') "
                       "and dates.out <= coalesce(pay_type.date_end, 'infinity')"),
        {{QStringLiteral(":id"), personId}},
        [this](QSqlQuery &query) {
            PayType payType = fromQuery(query, 0);
            // The inner join on orgs fills the payer block in each row, so no check is needed.
            payType.setPayer(Organizations::instance()->fromQuery(query, PayType::columns().width()));
            return payType;
        });
}

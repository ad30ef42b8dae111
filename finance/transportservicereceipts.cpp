#include "finance/transportservicereceipts.h"

#include "data/extraservices.h"
#include "data/paytypes.h"
#include "data/users.h"
#include "finance/receipts.h"
#include "records/persons.h"

namespace {
// First columns of the blocks of the joined row: transport_services_receipts
// has 11 columns, extra_usl 10, ph_person 14, pay_type 7.
constexpr int RouteColumn = 11;
constexpr int PersonColumn = 21;
constexpr int PayTypeColumn = 35;
constexpr int CassirColumn = 42;

QString joinedStatement()
{
    return QStringLiteral("select tsr.*, eu.*, ph.*, pt.*, u.*, tsr.xmin from transport_services_receipts tsr "
                          "join extra_usl eu on eu.id = tsr.route join ph_person ph on ph.id = tsr.whom "
                          "left join pay_type pt on pt.id = tsr.pay_type left join users u on u.id = tsr.cassir");
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
}

TransportServiceReceipt TransportServiceReceipts::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const auto value = [&query, firstColumn](int offset) { return query.value(firstColumn + offset); };
    TransportServiceReceipt receipt;
    receipt.setId(value(0).toInt());
    receipt.setNumber(Utils::qVariantToOptional<int>(value(1)));
    receipt.setRoute(ExtraService(value(2).toInt()));
    receipt.setDate(value(3).toDateTime());
    receipt.setAmount(value(4).toInt());
    receipt.setCost(value(5).toDouble());
    receipt.setPayType(Utils::referenceOrNone<PayType>(value(6)));
    receipt.setPayDate(Utils::qVariantToOptional<QDate>(value(7)));
    receipt.setCassir(Utils::referenceOrNone<User>(value(8)));
    receipt.setWhom(Person(value(9).toInt()));
    receipt.setExternalId(Utils::qVariantToOptional<int>(value(10)));
    return receipt;
}

// With a pay type the cashier is read from its block even when the row has
// none: the users reader then gives the all-NULL block's user.
TransportServiceReceipt TransportServiceReceipts::withRelations(QSqlQuery &query) const
{
    TransportServiceReceipt receipt = fromQuery(query, 0);
    receipt.setRoute(ExtraServices::instance()->fromQuery(query, RouteColumn));
    receipt.setWhom(Persons::instance()->fromQuery(query, PersonColumn));
    if (receipt.getPayType()) {
        receipt.setPayType(PayTypes::instance()->fromQuery(query, PayTypeColumn));
        receipt.setCassir(Users::instance()->fromQuery(query, CassirColumn));
    }
    return receipt;
}

// The cost is written as the integer 0 whatever the receipt holds.
QVariantMap TransportServiceReceipts::bindings(const TransportServiceReceipt &receipt)
{
    return {{QStringLiteral(":number"), Utils::optionalToQVariant(receipt.getNumber())},
            {QStringLiteral(":route"), receipt.getRoute().getId()},
            {QStringLiteral(":date"), receipt.getDate()},
            {QStringLiteral(":amount"), receipt.getAmount()},
            {QStringLiteral(":cost"), 0},
            {QStringLiteral(":pay_type"), Utils::idOrNull(receipt.getPayType())},
            {QStringLiteral(":pay_date"), Utils::optionalToQVariant(receipt.getPayDate())},
            {QStringLiteral(":cassir"), Utils::idOrNull(receipt.getCassir())}};
}

bool TransportServiceReceipts::create(TransportServiceReceipt &receipt) const
{
    QVariantMap values = bindings(receipt);
    values.insert(QStringLiteral(":whom"), receipt.getWhom().getId());
    return insertEntity(QStringLiteral("insert into transport_services_receipts(number, route, date, amount, cost, "
                                       "pay_type, pay_date, cassir, whom) values(:number, :route, :date, :amount, "
                                       ":cost, :pay_type, :pay_date, :cassir, :whom) returning id"),
                        values, receipt);
}

bool TransportServiceReceipts::update(TransportServiceReceipt &receipt) const
{
    return updateEntity(QStringLiteral("update transport_services_receipts set number=:number, route=:route, "
                                       "date=:date, amount=:amount, cost=:cost, pay_type=:pay_type, "
                                       "pay_date=:pay_date, cassir=:cassir where id = :id"),
                        bindings(receipt), receipt);
}

bool TransportServiceReceipts::removeById(int id) const
{
    return execute(QStringLiteral("delete from transport_services_receipts where id = :id"), idBinding(id));
}

std::optional<TransportServiceReceipt> TransportServiceReceipts::byId(int id, bool loadRelations) const
{
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from transport_services_receipts where id = :id"), idBinding(id));
    return selectOne(joinedStatement() + QStringLiteral(" where tsr.id = :id"), idBinding(id),
                     [this](QSqlQuery &query) { return withRelations(query); });
}

QList<TransportServiceReceipt> TransportServiceReceipts::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select * from transport_services_receipts"));
    return selectList(joinedStatement(), {}, [this](QSqlQuery &query) { return withRelations(query); });
}

bool TransportServiceReceipts::assignNumber(TransportServiceReceipt &receipt) const
{
    const std::optional<int> number = Receipts::instance()->drawNumber();
    if (number)
        receipt.setNumber(number);
    return number.has_value();
}

TransportServiceReceiptViewEntry TransportServiceReceipts::viewEntryFromQuery(QSqlQuery &query)
{
    TransportServiceReceiptViewEntry entry;
    entry.setWhom(query.value(0).toInt());
    entry.setId(query.value(1).toInt());
    entry.setNumber(Utils::qVariantToOptional<int>(query.value(2)));
    entry.setName(query.value(3).toString());
    entry.setDate(query.value(4).toDateTime());
    entry.setUnit(query.value(5).toString());
    entry.setAmount(query.value(6).toInt());
    entry.setSumm(query.value(7).toDouble());
    entry.setPayType(Utils::qVariantToOptional<QString>(query.value(8)));
    entry.setPayDate(Utils::qVariantToOptional<QDate>(query.value(9)));
    entry.setCassir(Utils::qVariantToOptional<QString>(query.value(10)));
    return entry;
}

QList<TransportServiceReceiptViewEntry> TransportServiceReceipts::viewFor(int personId) const
{
    return selectRows<TransportServiceReceiptViewEntry>(viewStatement(), idBinding(personId),
                                                        &TransportServiceReceipts::viewEntryFromQuery);
}

QList<TransportServiceReceiptViewEntry> TransportServiceReceipts::viewFor(const Person &person) const
{
    return viewFor(person.getId());
}

QString TransportServiceReceipts::viewStatement()
{
    return QStringLiteral("select * from transport_receipts_view where whom = :id");
}

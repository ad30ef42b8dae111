/*
 * Moves transport receipts between the database and their objects. The constructor hands the base
 * class the SQL for storing, editing, deleting, returning and reading; the overrides supply what
 * is particular to this kind of receipt. A row is read by fromQuery with bare references, and
 * withRelations then replaces these from the further blocks of the joined row. Rows for a person's
 * list take a separate path, from the view into view entries.
 */
#include "finance/transportservicereceipts.h"

#include "data/extraservices.h"
#include "records/persons.h"

namespace {
// The blocks of the joined row follow the receipt's columns, each after the one before it.
const int RouteColumn = TransportServiceReceipt::columns().width();
// These sums must keep the order of the select list in joinedStatement: receipt, route, pay type,
// cashier, person. The receipt's table lists eleven stored columns, 0 to 10, so the route's block
// starts at 11 and the pay type's at 11 plus the route's width. A block moved in one place only
// would be read as another entity.
const int PayTypeColumn = RouteColumn + ExtraService::columns().width();
const int CassirColumn = PayTypeColumn + PayType::columns().width();
const int PersonColumn = CassirColumn + User::columns().width();

QString joinedStatement()
{
    // The inner joins give a receipt only with its route and person found, while the left joins
    // keep one without a pay type or cashier, whose blocks are then null. PostgreSQL's system
    // column xmin is not part of tsr.*, so it is named, and it stands last so that it shifts no
    // block.
    return QStringLiteral("select tsr.*, eu.*, pt.*, u.*, ph.*, tsr.xmin from transport_services_receipts tsr "
                          "join extra_usl eu on eu.id = tsr.route join ph_person ph on ph.id = tsr.whom "
                          "left join pay_type pt on pt.id = tsr.pay_type left join users u on u.id = tsr.cassir");
}
}

// The statements are told apart by their position in the list. The edit takes a row version and,
// unlike the store, no person. The joined read by id has to say tsr.id, since the other joined
// tables have an id as well.
TransportServiceReceipts::TransportServiceReceipts()
    : PayableReceipts({QStringLiteral("select trip_receipt_store(:key, :whom, :number, :route, :date, :amount, "
                                      ":pay_type, :pay_date)"),
                       QStringLiteral("select trip_receipt_edit(:key, :id, :row_version, :number, :route, :date, "
                                      ":amount, :pay_type, :pay_date)"),
                       QStringLiteral("select trip_receipt_delete(:key, :id)"),
                       QStringLiteral("select *, xmin from transport_services_receipts where id = :id"),
                       joinedStatement() + QStringLiteral(" where tsr.id = :id"),
                       QStringLiteral("select * from transport_services_receipts"), joinedStatement()},
                      {QStringLiteral("transport_services_receipts"), QStringLiteral("transport_service_receipt_returns"),
                       QStringLiteral("trip_receipt_return")})
{
}

// Reads the receipt's block starting at firstColumn. Route, person, pay type and cashier get their
// ids only, so a route read this way has no name from the row until withRelations fills it in.
TransportServiceReceipt TransportServiceReceipts::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, TransportServiceReceipt::columns());
    TransportServiceReceipt receipt;
    receipt.setId(row.value(TransportServiceReceipt::Id).toInt());
    receipt.setNumber(Utils::qVariantToOptional<int>(row.value(TransportServiceReceipt::Number)));
    receipt.setRoute(ExtraService(row.value(TransportServiceReceipt::Route).toInt()));
    receipt.setDate(row.value(TransportServiceReceipt::Date).toDateTime());
    receipt.setAmount(row.value(TransportServiceReceipt::Amount).toInt());
    // Asked for by its stored name, because the cost has no number in the Column enum.
    receipt.setCost(row.stored(QStringLiteral("cost")).toDouble());
    receipt.setPayType(Utils::referenceOrNone<PayType>(row.value(TransportServiceReceipt::PayTypeName)));
    receipt.setPayDate(Utils::qVariantToOptional<QDate>(row.value(TransportServiceReceipt::PayDate)));
    receipt.setCassir(Utils::referenceOrNone<User>(row.value(TransportServiceReceipt::Cassir)));
    receipt.setWhom(Person(row.value(TransportServiceReceipt::Whom).toInt()));
    receipt.setExternalId(Utils::qVariantToOptional<int>(row.value(TransportServiceReceipt::ExternalId)));
    return receipt;
}

// Runs on a row of joinedStatement only, as the offsets fit no other. fromQuery must come first:
// it sets the bare route and person, which would otherwise overwrite the full ones, and the pay
// type the receipt holds when readPayment is called.
TransportServiceReceipt TransportServiceReceipts::withRelations(QSqlQuery &query) const
{
    TransportServiceReceipt receipt = fromQuery(query, 0);
    receipt.setRoute(ExtraServices::instance()->fromQuery(query, RouteColumn));
    receipt.setWhom(Persons::instance()->fromQuery(query, PersonColumn));
    readPayment(query, receipt, PayTypeColumn, CassirColumn);
    return receipt;
}

// The cost is the server's: 0 whatever the receipt holds.
QVariantMap TransportServiceReceipts::bindings(const TransportServiceReceipt &receipt) const
{
    // The shared part comes first, with the number under the placeholder both writing statements
    // use; the inserts below add the three values that only this kind of receipt has.
    QVariantMap values = paymentBindings(receipt, QStringLiteral(":number"));
    values.insert(QStringLiteral(":route"), receipt.getRoute().getId());
    values.insert(QStringLiteral(":date"), receipt.getDate());
    values.insert(QStringLiteral(":amount"), receipt.getAmount());
    return values;
}

void TransportServiceReceipts::kindContent(WriteContent &content, const TransportServiceReceipt &receipt) const
{
    // The route is given by id as well as by name, so two routes of the same name still differ in
    // the content.
    content.field(QStringLiteral("Маршрут"), receipt.getRoute().getId(), receipt.getRoute().getName())
        .field(QStringLiteral("Дата"), receipt.getDate())
        .field(QStringLiteral("Количество"), receipt.getAmount());
}

// Expects a row of viewStatement. Here the pay type and cashier are read as texts, not as the ids
// fromQuery takes, and either may be missing.
TransportServiceReceiptViewEntry TransportServiceReceipts::viewEntryFromQuery(QSqlQuery &query,
                                                                              MoneyFigures &figures)
{
    const TableRow row(query, 0, TransportServiceReceiptViewEntry::columns());
    TransportServiceReceiptViewEntry entry;
    // No column shows the person, so the id is found by its stored name.
    entry.setWhom(row.stored(QStringLiteral("whom")).toInt());
    entry.setId(row.value(TransportServiceReceiptViewEntry::Id).toInt());
    entry.setNumber(Utils::qVariantToOptional<int>(row.value(TransportServiceReceiptViewEntry::Number)));
    entry.setName(row.value(TransportServiceReceiptViewEntry::Name).toString());
    entry.setDate(row.value(TransportServiceReceiptViewEntry::Date).toDateTime());
    entry.setUnit(row.value(TransportServiceReceiptViewEntry::Unit).toString());
    entry.setAmount(row.value(TransportServiceReceiptViewEntry::Amount).toInt());
    // The figure is read through the caller's MoneyFigures as kopecks and kept in roubles: 12345
    // becomes 123.45.
    entry.setSumm(Money::toRoubles(figures.read(row.value(TransportServiceReceiptViewEntry::Summ))));
    entry.setPayType(Utils::qVariantToOptional<QString>(row.value(TransportServiceReceiptViewEntry::PayType)));
    entry.setPayDate(Utils::qVariantToOptional<QDate>(row.value(TransportServiceReceiptViewEntry::PayDate)));
    entry.setCassir(Utils::qVariantToOptional<QString>(row.value(TransportServiceReceiptViewEntry::Cassir)));
    return entry;
}

QString TransportServiceReceipts::viewStatement()
{
    return QStringLiteral("select * from transport_receipts_view where whom = :id");
}

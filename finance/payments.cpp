/*
 * Reads payments from the database and writes them through the server's functions. A write takes
 * its values from bindings() and goes out with a WriteKey to payment_take or payment_edit; a
 * delete sends only the id and the key. A plain read maps one block of columns with fromQuery; a
 * joined read lays several tables side by side in one row, and the with... methods cut it up by
 * the column offsets below. Those offsets rest on the order of the select lists, so a statement
 * and its offsets have to change together.
 */
#include "finance/payments.h"

#include "data/money.h"
#include "data/organizations.h"
#include "data/paytypes.h"

namespace {
// First columns of the blocks of the joined rows: the pay type, its
// organisation, the payer pay type and its organisation.
const int PayTypeColumn = Payment::columns().width();
// Each block starts where the one before it ends, in the order of byId's select list: p.*, pt.*,
// o.*, pr.*, o1.*. Another table in the middle of that list would shift all the blocks after it.
const int PayTypeOrganizationColumn = PayTypeColumn + PayType::columns().width();
const int PayerColumn = PayTypeOrganizationColumn + Organization::columns().width();
const int PayerOrganizationColumn = PayerColumn + PayType::columns().width();
// A person's payments join no organisation of the pay type.
const int PersonPayerColumn = PayTypeColumn + PayType::columns().width();
// Follows the joined list of personStatement: p.*, pt.*, pr.*, o.*. The payer comes one
// organisation block earlier than in byId, so the two sets of offsets can't be swapped.
const int PersonPayerOrganizationColumn = PersonPayerColumn + PayType::columns().width();

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}

// The payer pay type of a joined row, always with its organisation's block.
PayType payerFrom(QSqlQuery &query, int payTypeColumn, int organizationColumn)
{
    PayType payer = PayTypes::instance()->fromQuery(query, payTypeColumn);
    payer.setPayer(Organizations::instance()->fromQuery(query, organizationColumn));
    return payer;
}
}

// The person, pay type and cashier are built from their ids alone. The joined reads then replace
// the pay type, and some the payer, with fuller objects; the person and the cashier stay as they
// are built here.
Payment Payments::fromQuery(QSqlQuery &query, int column) const
{
    const TableRow row(query, column, Payment::columns());
    return Payment(row.value(Payment::Id).toInt(), Person(row.value(Payment::PersonId).toInt()),
                   row.value(Payment::Summ).toDouble(), row.value(Payment::PayDate).toDateTime(),
                   PayType(row.value(Payment::PayTypeName).toInt()), User(row.value(Payment::Cassir).toInt()),
                   Utils::referenceOrNone<PayType>(row.value(Payment::Payer)));
}

// The values that taking and editing have in common. The key, and for an edit the id and the row
// version, are left to createByAction and editByAction, which get the key and the payment
// themselves.
QVariantMap Payments::bindings(const Payment &payment)
{
    const std::optional<PayType> payer = payment.getPayer();
    return {{QStringLiteral(":who"), payment.getPerson().getId()},
            {QStringLiteral(":summ"), Money::toWholeKopecks(payment.getSumm())},
            {QStringLiteral(":pay_date"), payment.getPayDate()},
            {QStringLiteral(":pay_type"), payment.getPayType().getId()},
            {QStringLiteral(":payer"), Utils::idOrNull(payer)}};
}

// The server stores the sum in whole kopecks; so does the payment once written.
// The cashier is the server's: whoever takes the payment.
bool Payments::create(Payment &payment, const WriteKey &key) const
{
    if (!createByAction(QStringLiteral("select payment_take(:key, :who, :summ, :pay_date, :pay_type, :payer)"),
                        bindings(payment), key, payment))
        return false;
    // Reached only once the action has succeeded, so a refused payment is not rounded here. It is
    // the same conversion bindings() applied, which keeps the object equal to what was sent.
    payment.setSumm(Money::toWholeKopecks(payment.getSumm()));
    return true;
}

bool Payments::update(Payment &payment, const WriteKey &key) const
{
    // The statement also takes :row_version, which comes with the payment, so the payment to edit
    // should be one read by byId: the other reads here don't select xmin.
    if (!editByAction(QStringLiteral("select payment_edit(:key, :id, :row_version, :who, :summ, :pay_date, "
                                     ":pay_type, :payer)"),
                      bindings(payment), key, payment))
        return false;
    payment.setSumm(Money::toWholeKopecks(payment.getSumm()));
    return true;
}

// Names the same values that bindings() sends, with the sum converted in the same way. A field
// added to one belongs in the other too, or the content no longer tells what the write stores.
WriteContent Payments::content(const Payment &payment)
{
    const std::optional<PayType> payer = payment.getPayer();
    WriteContent content =
        WriteContent::ofRow(payment.getId(), QStringLiteral("payment_take"), QStringLiteral("payment_edit"));
    // A sum the program cannot hold is named as it is; the server refuses it.
    const std::optional<Money::Kopecks> summ = Money::fromRoubles(payment.getSumm());
    // The stored value and its text go in side by side. The sum's text has a decimal comma from
    // Money::format, or a point and two decimals from QString::number when fromRoubles gives
    // nothing.
    content.hidden(QStringLiteral("person"), payment.getPerson().getId())
        .field(QStringLiteral("Сумма"), Money::toWholeKopecks(payment.getSumm()),
               summ ? Money::format(*summ, QLatin1Char(',')) : QString::number(payment.getSumm(), 'f', 2))
        .field(QStringLiteral("Дата оплаты"), payment.getPayDate())
        .field(QStringLiteral("Способ оплаты"), payment.getPayType().getId(), payment.getPayType().getName())
        .field(QStringLiteral("Плательщик"), Utils::idOrNull(payer), payer ? payer->getName() : QString());
    return content;
}

bool Payments::removeById(int id, const WriteKey &key) const
{
    return actOnId(QStringLiteral("select payment_delete(:key, :id)"), id, key);
}

// Serves both all() and the person's joined read, since each of their lists begins with p.*, pt.*.
Payment Payments::withPayType(QSqlQuery &query) const
{
    Payment payment = fromQuery(query, 0);
    payment.setPayType(PayTypes::instance()->fromQuery(query, PayTypeColumn));
    return payment;
}

Payment Payments::withRelations(QSqlQuery &query) const
{
    Payment payment = fromQuery(query, 0);
    PayType payType = PayTypes::instance()->fromQuery(query, PayTypeColumn);
    // The organisation is a left join, so without a payer its block is all NULL and is not read.
    // getPayType() returns a copy, hence the local pay type that is completed first and set
    // afterwards.
    if (payType.getPayer())
        payType.setPayer(Organizations::instance()->fromQuery(query, PayTypeOrganizationColumn));
    payment.setPayType(payType);
    if (payment.getPayer())
        payment.setPayer(payerFrom(query, PayerColumn, PayerOrganizationColumn));
    return payment;
}

Payment Payments::withPersonRelations(QSqlQuery &query) const
{
    Payment payment = withPayType(query);
    // fromQuery has already set a payer from the payment's own column. The joined one replaces it
    // only if the left join found a row, which the first column of its block tells.
    if (!query.value(PersonPayerColumn).isNull())
        payment.setPayer(payerFrom(query, PersonPayerColumn, PersonPayerOrganizationColumn));
    return payment;
}

std::optional<Payment> Payments::byId(int id, bool loadRelations) const
{
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from payments where id = :id"), idBinding(id));
    // p.xmin stands last so that it shifts none of the blocks before it.
    return selectOne(QStringLiteral("select p.*, pt.*, o.*, pr.*, o1.*, p.xmin from payments p "
                                    "join pay_type pt on pt.id = p.pay_type left join orgs o on o.id = pt.payer "
                                    "left join pay_type pr on pr.id = p.payer "
                                    "left join orgs o1 on o1.id = pr.payer where p.id = :id"),
                     idBinding(id), [this](QSqlQuery &query) { return withRelations(query); });
}

QList<Payment> Payments::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select * from payments"));
    // Relations here mean the pay type only: no organisation is joined, and the payer stays as
    // fromQuery built it. The inner join leaves out a payment whose pay type has no row, while the
    // plain read returns it.
    return selectList(QStringLiteral("select p.*, pt.* from payments p join pay_type pt on pt.id = p.pay_type"),
                      {}, [this](QSqlQuery &query) { return withPayType(query); });
}

QList<Payment> Payments::byPersonId(int personId, bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select * from payments where whom = :id"), idBinding(personId));
    return selectList(personStatement(PersonRead::Joined), idBinding(personId),
                      [this](QSqlQuery &query) { return withPersonRelations(query); });
}

QList<Payment> Payments::byPerson(const Person &person, bool loadRelations) const
{
    return byPersonId(person.getId(), loadRelations);
}

PaymentViewEntry Payments::viewEntryFromQuery(QSqlQuery &query)
{
    const TableRow row(query, 0, PaymentViewEntry::columns());
    PaymentViewEntry entry(row.value(PaymentViewEntry::Id).toInt(), row.value(PaymentViewEntry::Summ).toDouble(),
                           row.value(PaymentViewEntry::PayDate).toDateTime(),
                           row.value(PaymentViewEntry::PayType).toString(),
                           row.value(PaymentViewEntry::Payer).toString(),
                           row.value(PaymentViewEntry::Cassir).toString());
    // The kind has no Column index, so it is read by its stored name. A NULL reads as 0, which
    // PaymentSign::of counts as +1.
    entry.setPayKind(row.stored(QStringLiteral("pay_kind")).toInt());
    return entry;
}

QList<PaymentViewEntry> Payments::viewByPersonId(int personId) const
{
    // A failed read gives an empty list here, the same as a person without payments. A caller that
    // must tell them apart needs viewByPerson.
    return viewByPerson(Person(personId)).value_or(QList<PaymentViewEntry>());
}

std::optional<QList<PaymentViewEntry>> Payments::viewByPerson(const Person &person) const
{
    return readRows<PaymentViewEntry>(personStatement(PersonRead::View), idBinding(person.getId()),
                                      &Payments::viewEntryFromQuery);
}

QString Payments::personStatement(PersonRead read)
{
    // The id settles the order of payments with the same pay_date. The joined statement sets no
    // order.
    if (read == PersonRead::View)
        return QStringLiteral("select * from payments_view where whom = :id order by pay_date, id");
    // Here o is the payer's organisation, joined through pr; in byId the alias o is the pay type's
    // and o1 the payer's.
    return QStringLiteral("select p.*, pt.*, pr.*, o.* from payments p join pay_type pt on pt.id = p.pay_type "
                          "left join pay_type pr on pr.id = p.payer "
                          "left join orgs o on o.id = pr.payer where p.whom = :id");
}

/*
 * Reads extra-service lines and their views from the database and sends writes to server
 * functions. A plain read fills a line with bare ids through fromQuery; a read with relations
 * selects one wide joined row, and withRelations replaces ids with objects read at fixed column
 * offsets, so the statement and the offsets must change together. Edits and hand-back marks pass
 * the line itself along, since their statements also need its id and row version. The content
 * functions describe the values the matching write binds and have to be kept in step with it.
 */
#include "finance/receipts.h"

#include "data/extraservices.h"
#include "data/numberdraw.h"
#include "data/paytypes.h"
#include "data/properties.h"
#include "data/users.h"
#include "platform/messages.h"

namespace {
// First columns of the blocks of the joined row, in the order the statement
// below selects them.
const int CassirColumn = Receipt::columns().width();
// Each block starts where the one before it ends. With a receipt block 14 columns wide and a user
// block of 5, the pay type block would start at 19.
const int PayTypeColumn = CassirColumn + User::columns().width();
const int PropertyColumn = PayTypeColumn + PayType::columns().width();
const int ReceiverColumn = PropertyColumn + Property::columns().width();
// The service block comes last although its join is an early one: the select list sets the order
// of the blocks, not the joins.
const int ServiceColumn = ReceiverColumn + User::columns().width();

QString joinedStatement()
{
    // users is joined twice, as u for the cashier and u1 for the receiver. Pay type, property and
    // receiver are left joins because a line may lack them; an inner join would drop such lines.
    // xmin, PostgreSQL's system column that r.* leaves out, stands last so that it shifts no
    // block. The trailing space lets a where clause be appended.
    return QStringLiteral("select r.*, u.*, pt.*, p.*, u1.*, eu.*, r.xmin from receipts r join users u on u.id = r.cassir "
                          "join extra_usl eu on eu.id = r.usl left join pay_type pt on pt.id = r.pay_type "
                          "left join property p on p.id = r.property left join users u1 on u1.id = r.receiver ");
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
}

Receipt Receipts::fromQuery(QSqlQuery &query, int firstColumn) const
{
    // Columns are counted from firstColumn, so the same code serves a row of receipts alone and
    // the first block of the joined row.
    const TableRow row(query, firstColumn, Receipt::columns());
    Receipt receipt;
    receipt.setId(row.value(Receipt::Id).toInt());
    receipt.setPerson(Person(row.value(Receipt::PersonId).toInt()));
    receipt.setService(ExtraService(row.value(Receipt::ServiceId).toInt()));
    receipt.setNumber(row.value(Receipt::Number).toInt());
    receipt.setCassir(User(row.value(Receipt::CassirId).toInt()));
    receipt.setStartDate(row.value(Receipt::StartDate).toDateTime());
    receipt.setEndDate(row.value(Receipt::EndDate).toDateTime());
    receipt.setAmount(row.value(Receipt::Amount).toInt());
    receipt.setPayDate(row.value(Receipt::PayDate).toDate());
    receipt.setPayType(Utils::referenceOrNone<PayType>(row.value(Receipt::PayTypeId)));
    receipt.setProperty(Utils::referenceOrNone<Property>(row.value(Receipt::PropertyId)));
    // A null in the column reads as false, so a line read here always has a value, unlike a new
    // Receipt, whose mark is empty.
    receipt.setReceived(row.value(Receipt::Received).toBool());
    receipt.setReceiver(Utils::referenceOrNone<User>(row.value(Receipt::ReceiverId)));
    receipt.setReceiveTime(Utils::qVariantToOptional<QDateTime>(row.value(Receipt::ReceiveTime)));
    return receipt;
}

Receipt Receipts::withRelations(QSqlQuery &query) const
{
    Receipt receipt = fromQuery(query, 0);
    receipt.setService(ExtraServices::instance()->fromQuery(query, ServiceColumn));
    receipt.setCassir(Users::instance()->fromQuery(query, CassirColumn));
    // An absent reference leaves its left-joined block all null, so the block is read just when
    // the id was there; otherwise a line awaiting payment would get a pay type built from nulls.
    if (receipt.getPayType())
        receipt.setPayType(PayTypes::instance()->fromQuery(query, PayTypeColumn));
    if (receipt.getProperty())
        receipt.setProperty(Properties::instance()->fromQuery(query, PropertyColumn));
    if (receipt.getReceiver())
        receipt.setReceiver(Users::instance()->fromQuery(query, ReceiverColumn));
    // The person still has its id alone, as the statement does not join persons.
    return receipt;
}

// Values that storing and editing have in common. The person is left out because the edit
// statement has no :pid.
QVariantMap Receipts::bindings(const Receipt &receipt)
{
    return {{QStringLiteral(":usl"), receipt.getService().getId()},
            {QStringLiteral(":num"), receipt.getNumber()},
            {QStringLiteral(":dat_start"), receipt.getStartDate()},
            {QStringLiteral(":dat_end"), receipt.getEndDate()},
            {QStringLiteral(":amount"), receipt.getAmount()},
            {QStringLiteral(":pay_date"), receipt.getPayDate()},
            {QStringLiteral(":pay_type"), Utils::idOrNull(receipt.getPayType())},
            {QStringLiteral(":property"), Utils::idOrNull(receipt.getProperty())}};
}

// The cashier is the server's: whoever stores the line.
bool Receipts::create(Receipt &receipt, const WriteKey &key) const
{
    QVariantMap values = bindings(receipt);
    values.insert(QStringLiteral(":pid"), receipt.getPerson().getId());
    return createByAction(QStringLiteral("select receipt_store(:key, :pid, :usl, :num, :dat_start, :dat_end, "
                                         ":amount, :pay_date, :pay_type, :property)"),
                          values, key, receipt);
}

bool Receipts::update(Receipt &receipt, const WriteKey &key) const
{
    // :id, :row_version and :key are not in the map from bindings; editByAction is given the line
    // and the key beside it.
    return editByAction(QStringLiteral("select receipt_edit(:key, :id, :row_version, :usl, :num, :dat_start, "
                                       ":dat_end, :amount, :pay_date, :pay_type, :property)"),
                        bindings(receipt), key, receipt);
}

WriteContent Receipts::content(const Receipt &receipt)
{
    const std::optional<PayType> payType = receipt.getPayType();
    const std::optional<Property> property = receipt.getProperty();
    WriteContent content =
        WriteContent::ofRow(receipt.getId(), QStringLiteral("receipt_store"), QStringLiteral("receipt_edit"));
    // The person counts for a new line alone: id -1 gives the person's id, id 15 an empty value,
    // just as the edit statement takes no person.
    content.hidden(QStringLiteral("person"), receipt.getId() > 0 ? QVariant() : QVariant(receipt.getPerson().getId()))
        .field(QStringLiteral("Услуга"), receipt.getService().getId(), receipt.getService().getName())
        .field(QStringLiteral("Номер квитанции"), receipt.getNumber())
        .field(QStringLiteral("Начало"), receipt.getStartDate())
        .field(QStringLiteral("Окончание"), receipt.getEndDate())
        .field(QStringLiteral("Количество"), receipt.getAmount())
        .field(QStringLiteral("Дата оплаты"), receipt.getPayDate())
        .field(QStringLiteral("Способ оплаты"), Utils::idOrNull(payType), payType ? payType->getName() : QStringLiteral("Ожидает оплаты"))
        .field(QStringLiteral("Имущество"), Utils::idOrNull(property), property ? property->getName() : QString());
    return content;
}

bool Receipts::removeById(int id, const WriteKey &key) const
{
    return actOnId(QStringLiteral("select receipt_delete(:key, :id)"), id, key);
}

std::optional<Receipt> Receipts::byId(int id, bool loadRelations) const
{
    if (!loadRelations)
        return selectOne(QStringLiteral("select *, xmin from receipts where id = :id"), idBinding(id));
    return selectOne(joinedStatement() + QStringLiteral("where r.id = :id"), idBinding(id),
                     [this](QSqlQuery &query) { return withRelations(query); });
}

QList<Receipt> Receipts::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select * from receipts"));
    return selectList(joinedStatement(), {}, [this](QSqlQuery &query) { return withRelations(query); });
}

ReceiptViewEntry Receipts::receiptViewEntryFromQuery(QSqlQuery &query, int firstColumn, MoneyFigures &figures)
{
    const TableRow row(query, firstColumn, ReceiptViewEntry::columns());
    // Keeps a null as none, so the entry can tell a line awaiting payment from one with a pay
    // type.
    const auto text = [&row](int column) { return Utils::qVariantToOptional<QString>(row.value(column)); };
    // The arguments follow the constructor's order, not the enum's: the amount goes last. Rate and
    // sum pass through figures before they become roubles.
    return ReceiptViewEntry(
        row.value(ReceiptViewEntry::Id).toInt(), row.value(ReceiptViewEntry::Number).toInt(),
        row.value(ReceiptViewEntry::Service).toString(), row.value(ReceiptViewEntry::Start).toDateTime(),
        row.value(ReceiptViewEntry::End).toDateTime(), row.value(ReceiptViewEntry::Unit).toString(),
        Money::toRoubles(figures.read(row.value(ReceiptViewEntry::Rate))),
        Money::toRoubles(figures.read(row.value(ReceiptViewEntry::Summ))),
        row.value(ReceiptViewEntry::Cassir).toString(), text(ReceiptViewEntry::PayType),
        text(ReceiptViewEntry::Property), text(ReceiptViewEntry::PropertyNumber),
        Utils::qVariantToOptional<int>(row.value(ReceiptViewEntry::Amount)));
}

QList<ReceiptViewEntry> Receipts::viewFor(int personId, MoneyFigures &figures) const
{
    // figures is captured by reference, so the caller's one object takes the amounts of every row.
    // They are fetched as text, as the server wrote them.
    return selectRows<ReceiptViewEntry>(
        personStatement(PersonRead::View), idBinding(personId),
        [&figures](QSqlQuery &query) { return receiptViewEntryFromQuery(query, 0, figures); }, Scan::Scrollable,
        Numbers::AsText);
}

QList<ReceiptViewEntry> Receipts::viewFor(const Person &person, MoneyFigures &figures) const
{
    return viewFor(person.getId(), figures);
}

ReceiptPropertyViewEntry Receipts::receiptPropertyViewEntryFromQuery(QSqlQuery &query, int firstColumn)
{
    const TableRow row(query, firstColumn, ReceiptPropertyViewEntry::columns());
    return ReceiptPropertyViewEntry(
        row.value(ReceiptPropertyViewEntry::Id).toInt(), row.value(ReceiptPropertyViewEntry::PropertyId).toInt(),
        row.value(ReceiptPropertyViewEntry::ActNumber).toInt(), row.value(ReceiptPropertyViewEntry::Name).toString(),
        row.value(ReceiptPropertyViewEntry::Index).toString(),
        Utils::qVariantToOptional<QString>(row.value(ReceiptPropertyViewEntry::Receiver)),
        Utils::qVariantToOptional<QDateTime>(row.value(ReceiptPropertyViewEntry::ReceiveTime)));
}

QList<ReceiptPropertyViewEntry> Receipts::selectProperty(const QString &statement, int id) const
{
    return selectRows<ReceiptPropertyViewEntry>(
        statement, idBinding(id), [](QSqlQuery &query) { return receiptPropertyViewEntryFromQuery(query, 0); });
}

QList<ReceiptPropertyViewEntry> Receipts::propertyFor(int receiptId) const
{
    return selectProperty(QStringLiteral("select * from receipt_property_view where receipt_id = :id"), receiptId);
}

QList<ReceiptPropertyViewEntry> Receipts::propertyFor(const ReceiptViewEntry &entry) const
{
    return propertyFor(entry.getId());
}

QList<ReceiptPropertyViewEntry> Receipts::propertyFor(const Receipt &receipt) const
{
    return propertyFor(receipt.getId());
}

QList<ReceiptPropertyViewEntry> Receipts::propertyForPerson(int personId) const
{
    return selectProperty(personStatement(PersonRead::Property), personId);
}

QList<ReceiptPropertyViewEntry> Receipts::propertyForPerson(const Person &person) const
{
    return propertyForPerson(person.getId());
}

// Both views are filtered through receipts, where ph holds the person's id; a person without lines
// gets no rows.
QString Receipts::personStatement(PersonRead read)
{
    if (read == PersonRead::View)
        return QStringLiteral("select * from receipts_view where id in (select id from receipts where ph = :id)");
    return QStringLiteral("select * from receipt_property_view "
                          "where receipt_id in (select id from receipts where ph = :id)");
}

bool Receipts::updateReceiveStatus(Receipt &line, bool received, const QDateTime &receiveTime,
                                   const WriteKey &key) const
{
    // Cancelling drops the moment passed in and binds a null that still has the date-time type.
    return editByAction(QStringLiteral("select receipt_mark_received(:key, :id, :row_version, :received, :date)"),
                        {{QStringLiteral(":received"), received},
                         {QStringLiteral(":date"), received ? QVariant(receiveTime) : QVariant(QVariant::DateTime)}},
                        key, line);
}

WriteContent Receipts::receiveContent(int id, bool received, const QDateTime &receiveTime)
{
    WriteContent content(QStringLiteral("receipt_mark_received"));
    // The moment is dropped on cancelling just as in updateReceiveStatus, so two cancels of a line
    // with different moments have the same values.
    content.hidden(QStringLiteral("id"), id)
        .field(QStringLiteral("Получено"), received)
        .field(QStringLiteral("Дата получения"), received ? QVariant(receiveTime) : QVariant());
    return content;
}

std::optional<int> Receipts::drawNumber() const
{
    return NumberDraw::once(NumberDraw::Kind::Receipt);
}

// Stores nothing in the line's row: the number is set in the object, and a later create or update
// writes it.
bool Receipts::assignNumber(Receipt &receipt) const
{
    const std::optional<int> number = drawNumber();
    if (number)
        receipt.setNumber(*number);
    return number.has_value();
}

std::optional<int> Receipts::getAvailableNumber() const
{
    SafeSqlQuery query;
    // max over an empty table still gives one row, holding null, so next() succeeds there and the
    // null is tested separately below. The value is returned as it stands: 57 in the counter means
    // the next receipt gets 57.
    if (!query.safeExec(QStringLiteral("select max(num) from receipt_num")) || !query.next())
        return std::nullopt;
    if (query.value(0).isNull()) {
        Messages::critical(nullptr, QStringLiteral("Ошибка"),
                           QStringLiteral("Номер квитанции не прочитан: в базе данных нет счётчика номеров "
                                          "квитанций (таблица receipt_num пуста)."));
        return std::nullopt;
    }
    return query.value(0).toInt();
}

Receipts::NumberingStore Receipts::setAvailableNumber(int number, int shown) const
{
    SafeSqlQuery query;
    if (!execute(query, QStringLiteral("select set_receipt_number_start(:num, :shown)"),
                 {{QStringLiteral(":num"), number}, {QStringLiteral(":shown"), shown}})
        || !query.next())
        return NumberingStore::Failed;
    // With shown 120 and number 500, true means the new start was stored and gives Stored; false
    // means the counter no longer held 120 and gives ChangedMeanwhile.
    return query.value(0).toBool() ? NumberingStore::Stored : NumberingStore::ChangedMeanwhile;
}

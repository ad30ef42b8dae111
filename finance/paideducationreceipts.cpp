#include "finance/paideducationreceipts.h"

#include "data/curriculums.h"
#include "data/paytypes.h"
#include "data/users.h"
#include "finance/receipts.h"
#include "records/persons.h"

namespace {
// First columns of the blocks of the joined row: paid_education_receipts has
// 9 columns, pay_type 7, users 7, learning_progs 8.
constexpr int PayTypeColumn = 9;
constexpr int CassirColumn = 16;
constexpr int ProgramColumn = 23;
constexpr int PersonColumn = 31;

QString joinedStatement(const QString &joins)
{
    return QStringLiteral("select per.*, pt.*, u.*, lp.*, ph.*, per.xmin from paid_education_receipts per "
                          "join ph_person ph on ph.id = per.whom left join pay_type pt on pt.id = per.pay_type ")
           + joins;
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
}

PaidEducationReceipt PaidEducationReceipts::fromQuery(QSqlQuery &query, int column) const
{
    const auto value = [&query, column](int offset) { return query.value(column + offset); };
    PaidEducationReceipt receipt;
    receipt.setId(value(0).toInt());
    receipt.setNumber(Utils::qVariantToOptional<int>(value(1)));
    receipt.setProgram(Curriculum(value(2).toInt()));
    receipt.setPayDate(Utils::qVariantToOptional<QDate>(value(3)));
    receipt.setPayType(Utils::referenceOrNone<PayType>(value(4)));
    receipt.setCassir(Utils::referenceOrNone<User>(value(5)));
    receipt.setWhom(Person(value(6).toInt()));
    receipt.setStartDate(value(7).toDate());
    receipt.setEndDate(value(8).toDate());
    return receipt;
}

// The cashier comes from its block only with a pay type: a receipt awaiting
// payment keeps the cashier of its own row.
PaidEducationReceipt PaidEducationReceipts::withRelations(QSqlQuery &query) const
{
    PaidEducationReceipt receipt = fromQuery(query, 0);
    if (receipt.getPayType()) {
        receipt.setPayType(PayTypes::instance()->fromQuery(query, PayTypeColumn));
        receipt.setCassir(Users::instance()->fromQuery(query, CassirColumn));
    }
    receipt.setProgram(Curriculums::instance()->fromQuery(query, ProgramColumn));
    receipt.setWhom(Persons::instance()->fromQuery(query, PersonColumn));
    return receipt;
}

QVariantMap PaidEducationReceipts::bindings(const PaidEducationReceipt &receipt)
{
    return {{QStringLiteral(":num"), Utils::optionalToQVariant(receipt.getNumber())},
            {QStringLiteral(":lp"), receipt.getProgram().getId()},
            {QStringLiteral(":pay_date"), Utils::optionalToQVariant(receipt.getPayDate())},
            {QStringLiteral(":pay_type"), Utils::idOrNull(receipt.getPayType())},
            {QStringLiteral(":cassir"), Utils::idOrNull(receipt.getCassir())},
            {QStringLiteral(":start_date"), receipt.getStartDate()},
            {QStringLiteral(":end_date"), receipt.getEndDate()}};
}

bool PaidEducationReceipts::create(PaidEducationReceipt &receipt) const
{
    QVariantMap values = bindings(receipt);
    values.insert(QStringLiteral(":whom"), receipt.getWhom().getId());
    return insertEntity(QStringLiteral("insert into paid_education_receipts values(DEFAULT, :num, :lp, :pay_date, "
                                       ":pay_type, :cassir, :whom, :start_date, :end_date) returning id"),
                        values, receipt);
}

bool PaidEducationReceipts::update(PaidEducationReceipt &receipt) const
{
    return updateEntity(QStringLiteral("update paid_education_receipts set num=:num, learning_program=:lp, "
                                       "pay_date=:pay_date, pay_type=:pay_type, date_start=:start_date, "
                                       "date_end=:end_date, cassir=:cassir where id=:id"),
                        bindings(receipt), receipt);
}

bool PaidEducationReceipts::removeById(int id) const
{
    return execute(QStringLiteral("delete from paid_education_receipts where id = :id"), idBinding(id));
}

std::optional<PaidEducationReceipt> PaidEducationReceipts::byId(int id, bool loadRelations) const
{
    if (!loadRelations) {
        return selectOne(QStringLiteral("select per.*, per.xmin from paid_education_receipts per where id = :id"),
                         idBinding(id));
    }
    return selectOne(joinedStatement(QStringLiteral("left join users u on u.id = per.cassir "
                                                    "left join learning_progs lp on lp.id = per.learning_program "
                                                    "where per.id = :id")),
                     idBinding(id), [this](QSqlQuery &query) { return withRelations(query); });
}

QList<PaidEducationReceipt> PaidEducationReceipts::all(bool loadRelations) const
{
    if (!loadRelations)
        return selectList(QStringLiteral("select per.* from paid_education_receipts per"));
    return selectList(joinedStatement(QStringLiteral("left join learning_progs lp on lp.id = per.learning_program "
                                                     "left join users u on u.id = per.cassir")),
                      {}, [this](QSqlQuery &query) { return withRelations(query); });
}

bool PaidEducationReceipts::assignNumber(PaidEducationReceipt &receipt) const
{
    const std::optional<int> number = Receipts::instance()->drawNumber();
    if (number)
        receipt.setNumber(number);
    return number.has_value();
}

PaidEducationViewEntry PaidEducationReceipts::viewEntryFromQuery(QSqlQuery &query)
{
    PaidEducationViewEntry entry;
    entry.setPersonId(query.value(0).toInt());
    entry.setReceiptId(query.value(1).toInt());
    entry.setNumber(Utils::qVariantToOptional<int>(query.value(2)));
    entry.setStartDate(query.value(3).toDate());
    entry.setEndDate(query.value(4).toDate());
    entry.setName(query.value(5).toString());
    entry.setCost(query.value(6).toDouble());
    entry.setPayDate(Utils::qVariantToOptional<QDate>(query.value(7)));
    entry.setPayType(Utils::qVariantToOptional<QString>(query.value(8)));
    entry.setCassir(Utils::qVariantToOptional<QString>(query.value(9)));
    return entry;
}

QList<PaidEducationViewEntry> PaidEducationReceipts::viewFor(int personId) const
{
    return selectRows<PaidEducationViewEntry>(viewStatement(), idBinding(personId),
                                              &PaidEducationReceipts::viewEntryFromQuery);
}

QList<PaidEducationViewEntry> PaidEducationReceipts::viewFor(const Person &person) const
{
    return viewFor(person.getId());
}

QString PaidEducationReceipts::viewStatement()
{
    return QStringLiteral("select * from paid_education_receipts_view where whom = :id");
}

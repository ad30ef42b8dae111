#include "finance/paideducationreceipts.h"

#include "data/curriculums.h"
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
}

PaidEducationReceipts::PaidEducationReceipts()
    : PayableReceipts({QStringLiteral("insert into paid_education_receipts values(DEFAULT, :num, :lp, :pay_date, "
                                      ":pay_type, :cassir, :whom, :start_date, :end_date) returning id"),
                       QStringLiteral("update paid_education_receipts set num=:num, learning_program=:lp, "
                                      "pay_date=:pay_date, pay_type=:pay_type, date_start=:start_date, "
                                      "date_end=:end_date, cassir=:cassir where id=:id"),
                       QStringLiteral("delete from paid_education_receipts where id = :id"),
                       QStringLiteral("select per.*, per.xmin from paid_education_receipts per where id = :id"),
                       joinedStatement(QStringLiteral("left join users u on u.id = per.cassir "
                                                      "left join learning_progs lp on lp.id = per.learning_program "
                                                      "where per.id = :id")),
                       QStringLiteral("select per.* from paid_education_receipts per"),
                       joinedStatement(QStringLiteral("left join learning_progs lp on lp.id = per.learning_program "
                                                      "left join users u on u.id = per.cassir"))})
{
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

PaidEducationReceipt PaidEducationReceipts::withRelations(QSqlQuery &query) const
{
    PaidEducationReceipt receipt = fromQuery(query, 0);
    readPayment(query, receipt, PayTypeColumn, CassirColumn);
    receipt.setProgram(Curriculums::instance()->fromQuery(query, ProgramColumn));
    receipt.setWhom(Persons::instance()->fromQuery(query, PersonColumn));
    return receipt;
}

QVariantMap PaidEducationReceipts::bindings(const PaidEducationReceipt &receipt) const
{
    QVariantMap values = paymentBindings(receipt, QStringLiteral(":num"));
    values.insert(QStringLiteral(":lp"), receipt.getProgram().getId());
    values.insert(QStringLiteral(":start_date"), receipt.getStartDate());
    values.insert(QStringLiteral(":end_date"), receipt.getEndDate());
    return values;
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

QString PaidEducationReceipts::viewStatement()
{
    return QStringLiteral("select * from paid_education_receipts_view where whom = :id");
}

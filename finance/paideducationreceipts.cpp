/*
 * Gives the payable-receipt repository what is particular to paid education: its SQL, the values
 * it binds and the readers of its rows. PayableReceipts runs the statements and calls back here:
 * bindings() and kindContent() for a write, withRelations() for a joined row, viewEntryFromQuery()
 * for a person's list. The blocks of a joined row are found by offset, so the select list, the
 * column tables and the offsets below have to agree.
 */
#include "finance/paideducationreceipts.h"

#include "data/curriculums.h"
#include "records/persons.h"

namespace {
// The blocks of the joined row follow the receipt's columns, each after the one before it.
const int PayTypeColumn = PaidEducationReceipt::columns().width();
// The order pt, u, lp, ph is that of the select list. Were the receipt, pay type and user blocks
// 9, 2 and 5 columns wide, the pay type would start at 9, the cashier at 11 and the programme at
// 16.
const int CassirColumn = PayTypeColumn + PayType::columns().width();
const int ProgramColumn = CassirColumn + User::columns().width();
const int PersonColumn = ProgramColumn + Curriculum::columns().width();

QString joinedStatement(const QString &joins)
{
    // The person is joined strictly, so a receipt without a person's row is left out, while the
    // left join keeps an unpaid one with an all-NULL pay type block. per.xmin comes last so that
    // it shifts no block.
    return QStringLiteral("select per.*, pt.*, u.*, lp.*, ph.*, per.xmin from paid_education_receipts per "
                          "join ph_person ph on ph.id = per.whom left join pay_type pt on pt.id = per.pay_type ")
           + joins;
}
}

// The strings fill Statements by position: insert, update, remove, byId, byIdJoined, all,
// allJoined. The two joined ones name their joins in a different order, which changes nothing,
// since the select list fixes the order of the blocks. Both must join u and lp, because that list
// uses them.
PaidEducationReceipts::PaidEducationReceipts()
    : PayableReceipts({QStringLiteral("select education_receipt_store(:key, :whom, :num, :lp, :pay_date, :pay_type, "
                                      ":start_date, :end_date)"),
                       QStringLiteral("select education_receipt_edit(:key, :id, :row_version, :num, :lp, :pay_date, "
                                      ":pay_type, :start_date, :end_date)"),
                       QStringLiteral("select education_receipt_delete(:key, :id)"),
                       QStringLiteral("select per.*, per.xmin from paid_education_receipts per where id = :id"),
                       joinedStatement(QStringLiteral("left join users u on u.id = per.cassir "
                                                      "left join learning_progs lp on lp.id = per.learning_program "
                                                      "where per.id = :id")),
                       QStringLiteral("select per.* from paid_education_receipts per"),
                       joinedStatement(QStringLiteral("left join learning_progs lp on lp.id = per.learning_program "
                                                      "left join users u on u.id = per.cassir"))},
                      {QStringLiteral("paid_education_receipts"), QStringLiteral("paid_education_receipt_returns"),
                       QStringLiteral("education_receipt_return")})
{
}

// Reads a receipt from its own columns, which start at the given one. The programme and the person
// come as bare ids, to be filled in by withRelations() when the row is a joined one.
PaidEducationReceipt PaidEducationReceipts::fromQuery(QSqlQuery &query, int column) const
{
    const TableRow row(query, column, PaidEducationReceipt::columns());
    PaidEducationReceipt receipt;
    receipt.setId(row.value(PaidEducationReceipt::Id).toInt());
    receipt.setNumber(Utils::qVariantToOptional<int>(row.value(PaidEducationReceipt::Number)));
    receipt.setProgram(Curriculum(row.value(PaidEducationReceipt::Program).toInt()));
    receipt.setPayDate(Utils::qVariantToOptional<QDate>(row.value(PaidEducationReceipt::PayDate)));
    receipt.setPayType(Utils::referenceOrNone<PayType>(row.value(PaidEducationReceipt::PayTypeName)));
    receipt.setCassir(Utils::referenceOrNone<User>(row.value(PaidEducationReceipt::Cassir)));
    receipt.setWhom(Person(row.value(PaidEducationReceipt::Whom).toInt()));
    // A NULL start or end date becomes an invalid QDate, while a missing pay date stays an empty
    // optional.
    receipt.setStartDate(row.value(PaidEducationReceipt::StartDate).toDate());
    receipt.setEndDate(row.value(PaidEducationReceipt::EndDate).toDate());
    return receipt;
}

PaidEducationReceipt PaidEducationReceipts::withRelations(QSqlQuery &query) const
{
    // This has to run first: readPayment() looks at the pay type set here to decide whether to
    // read its two blocks.
    PaidEducationReceipt receipt = fromQuery(query, 0);
    readPayment(query, receipt, PayTypeColumn, CassirColumn);
    // The full programme and person replace the id-only ones that fromQuery() set.
    receipt.setProgram(Curriculums::instance()->fromQuery(query, ProgramColumn));
    receipt.setWhom(Persons::instance()->fromQuery(query, PersonColumn));
    return receipt;
}

QVariantMap PaidEducationReceipts::bindings(const PaidEducationReceipt &receipt) const
{
    // Serves insert and update alike, so :whom is not among the values: create() adds it, and the
    // update statement has no such placeholder.
    QVariantMap values = paymentBindings(receipt, QStringLiteral(":num"));
    values.insert(QStringLiteral(":lp"), receipt.getProgram().getId());
    values.insert(QStringLiteral(":start_date"), receipt.getStartDate());
    values.insert(QStringLiteral(":end_date"), receipt.getEndDate());
    return values;
}

void PaidEducationReceipts::kindContent(WriteContent &content, const PaidEducationReceipt &receipt) const
{
    // Added after the shared fields of content(). The programme goes in by id with its name beside
    // it, as the pay type does there.
    content.field(QStringLiteral("Программа"), receipt.getProgram().getId(), receipt.getProgram().getName())
        .field(QStringLiteral("Дата начала"), receipt.getStartDate())
        .field(QStringLiteral("Дата окончания"), receipt.getEndDate());
}

PaidEducationViewEntry PaidEducationReceipts::viewEntryFromQuery(QSqlQuery &query, MoneyFigures &figures)
{
    const TableRow row(query, 0, PaidEducationViewEntry::columns());
    PaidEducationViewEntry entry;
    // Read by its stored name, since the person's id has no Column value.
    entry.setPersonId(row.stored(QStringLiteral("whom")).toInt());
    entry.setReceiptId(row.value(PaidEducationViewEntry::ReceiptId).toInt());
    entry.setNumber(Utils::qVariantToOptional<int>(row.value(PaidEducationViewEntry::Number)));
    entry.setStartDate(row.value(PaidEducationViewEntry::StartDate).toDate());
    entry.setEndDate(row.value(PaidEducationViewEntry::EndDate).toDate());
    entry.setName(row.value(PaidEducationViewEntry::Name).toString());
    // viewFor() asks for numbers as text; the caller's figures read the cost from it before it
    // becomes a double in roubles.
    entry.setCost(Money::toRoubles(figures.read(row.value(PaidEducationViewEntry::Cost))));
    entry.setPayDate(Utils::qVariantToOptional<QDate>(row.value(PaidEducationViewEntry::PayDate)));
    entry.setPayType(Utils::qVariantToOptional<QString>(row.value(PaidEducationViewEntry::PayType)));
    entry.setCassir(Utils::qVariantToOptional<QString>(row.value(PaidEducationViewEntry::Cassir)));
    return entry;
}

QString PaidEducationReceipts::viewStatement()
{
    // viewFor() binds a person's id to :id, so 7 gives the rows whose whom is 7, not the receipt
    // with id 7.
    return QStringLiteral("select * from paid_education_receipts_view where whom = :id");
}

#include "finance/printedreceipt.h"

#include "data/safesqlquery.h"

namespace PrintedReceipt {
namespace {
// The columns of every kind's header statement, and those of its lines.
enum HeaderColumn { Number, Surname, Name, SecondName, Start, End, Basis, Cashier, PayDate, Vat, Person };
enum LineColumn { LineName, LineUnit, LineAmount, LinePrice, LinePayTypeSign };

// Each kind's statements; the lines take their condition from byNumber or byId.
struct Statements
{
    QString header;   // binds :id; the HeaderColumn columns, Vat null where the kind bears none
    QString lines;    // the LineColumn columns; no condition
    QString byNumber; // binds :num, :y and :ph
    QString byId;     // binds :id
};

void readHeader(const QSqlQuery &query, receipt_data &receipt)
{
    receipt.num = query.value(Number).toInt();
    receipt.surname = query.value(Surname).toString();
    receipt.name = query.value(Name).toString();
    receipt.fname = query.value(SecondName).toString();
    receipt.dat_start = query.value(Start).toDateTime().date();
    receipt.dat_end = query.value(End).toDateTime().date();
    receipt.osn = query.value(Basis).toString();
    receipt.cassir = query.value(Cashier).toString();
    receipt.pay_date = query.value(PayDate).toDate();
    if (!query.value(Vat).isNull())
        receipt.nds = query.value(Vat).toDouble();
}

void readLines(QSqlQuery &query, receipt_data &receipt)
{
    receipt.total = 0;
    while (query.next()) {
        receipt_entry_t entry;
        entry.name = query.value(LineName).toString();
        entry.ed_izm = query.value(LineUnit).toString();
        entry.amount = query.value(LineAmount).toInt();
        entry.price = Money::fromValue(query.value(LinePrice));
        // The pay type's attribute: 1 paid, -1 returned, 0 (or none) awaiting payment.
        const int factor = query.value(LinePayTypeSign).toInt();
        entry.sum = factor * entry.amount * entry.price;
        receipt.total += entry.sum;
        receipt.entries.append(entry);
    }
}

std::unique_ptr<receipt_data> load(const Statements &statements, int receiptId)
{
    SafeSqlQuery query;
    query.prepare(statements.header);
    query.bindValue(QStringLiteral(":id"), receiptId);
    if (!query.safeExec() || !query.next())
        return nullptr;
    auto receipt = std::make_unique<receipt_data>();
    readHeader(query, *receipt);
    const QVariant person = query.value(Person);

    // A number shared by no other row: the lines of other numberless rows, or
    // of other customers, never reach this receipt.
    if (receipt->num == 0) {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byId);
        query.bindValue(QStringLiteral(":id"), receiptId);
    } else {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byNumber);
        query.bindValue(QStringLiteral(":num"), receipt->num);
        query.bindValue(QStringLiteral(":y"), receipt->dat_start.year());
        query.bindValue(QStringLiteral(":ph"), person);
    }
    if (query.safeExec())
        readLines(query, *receipt);
    return receipt;
}
} // namespace

std::unique_ptr<receipt_data> extraServices(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select receipts.num, ph_person.surname, ph_person.name, ph_person.fname, dat_start, "
                       "dat_end, extra_usl.osn, users.fio, receipts.pay_date, extra_usl.nds, receipts.ph "
                       "from receipts left join ph_person on ph_person.id=receipts.ph left join extra_usl on "
                       "extra_usl.id=receipts.usl left join users on users.id=receipts.cassir where receipts.id=:id"),
        QStringLiteral("select extra_usl.name, extra_usl.ed_izm, receipts.amount, extra_usl.rate, pay_type.type "
                       "from receipts left join extra_usl on extra_usl.id=receipts.usl left join pay_type on "
                       "pay_type.id=receipts.pay_type"),
        QStringLiteral("where receipts.num=:num and DATE_PART('Year', receipts.dat_start) = :y "
                       "and receipts.ph is not distinct from :ph"),
        QStringLiteral("where receipts.id=:id")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> paidEducation(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select per.num, ph_person.surname, ph_person.name, ph_person.fname, date_start, date_end, "
                       "lp.osn, u.fio, per.pay_date, null, per.whom from paid_education_receipts per left join "
                       "ph_person on ph_person.id=per.whom left join learning_progs lp on lp.id=per.learning_program "
                       "left join users u on u.id=per.cassir where per.id=:id"),
        QStringLiteral("select lp.name, 'услуга', 1, lp.cost, pt.type from paid_education_receipts per left join "
                       "learning_progs lp on per.learning_program=lp.id left join pay_type pt on "
                       "pt.id=per.pay_type"),
        QStringLiteral("where per.num=:num and DATE_PART('Year', per.date_start) = :y "
                       "and per.whom is not distinct from :ph"),
        QStringLiteral("where per.id=:id")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> transportServices(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select number, ph.surname, ph.name, ph.fname, tsr.date, tsr.date, eu.osn, u.fio, pay_date, "
                       "eu.nds, tsr.whom from transport_services_receipts tsr join extra_usl eu on eu.id = tsr.route "
                       "join ph_person ph on ph.id = tsr.whom left join users u on u.id = tsr.cassir left join "
                       "pay_type pt on pt.id = tsr.pay_type where tsr.id = :id"),
        QStringLiteral("select eu.name, eu.ed_izm, tsr.amount, eu.rate, pt.type from transport_services_receipts "
                       "tsr join extra_usl eu on eu.id = tsr.route left join pay_type pt on pt.id = tsr.pay_type"),
        QStringLiteral("where tsr.number = :num and DATE_PART('Year', tsr.date) = :y "
                       "and tsr.whom is not distinct from :ph"),
        QStringLiteral("where tsr.id = :id")};
    return load(statements, receiptId);
}
} // namespace PrintedReceipt

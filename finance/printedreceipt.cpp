#include "finance/printedreceipt.h"

#include "data/safesqlquery.h"

namespace PrintedReceipt {
namespace {
// The columns of every kind's header statement, and those of its lines.
enum HeaderColumn { Number, Start, Person, Surname, Name, SecondName };
enum LineColumn {
    LineName,
    LineUnit,
    LineAmount,
    LinePrice,
    LinePayTypeSign,
    LineVat,
    LineStart,
    LineEnd,
    LineBasis,
    LineCashier,
    LinePayDate
};

// Each kind's statements; the lines take their condition, and their order,
// from byNumber or byId.
struct Statements
{
    QString header;   // binds :id; the HeaderColumn columns
    QString lines;    // the LineColumn columns, LineVat null where the kind bears none; no condition
    QString byNumber; // binds :num, :y and :ph
    QString byId;     // binds :id
};

QDate dateOf(const QVariant &value)
{
    return value.toDateTime().date();
}

// The header is the receipt's, not the chosen line's: the first line gives
// the basis, the cashier and the pay date, all lines the period.
void readLine(const QSqlQuery &query, receipt_data &receipt)
{
    receipt_entry_t entry;
    entry.name = query.value(LineName).toString();
    entry.ed_izm = query.value(LineUnit).toString();
    entry.amount = query.value(LineAmount).toInt();
    entry.price = receipt.figures.read(query.value(LinePrice));
    // The pay type's attribute: 1 paid, -1 returned, 0 (or none) awaiting payment.
    const int factor = query.value(LinePayTypeSign).toInt();
    entry.sum = receipt.figures.times(qint64(factor) * entry.amount, entry.price);
    if (!query.value(LineVat).isNull())
        entry.nds = query.value(LineVat).toDouble();

    const QDate start = dateOf(query.value(LineStart));
    const QDate end = dateOf(query.value(LineEnd));
    if (receipt.entries.isEmpty()) {
        receipt.osn = query.value(LineBasis).toString();
        receipt.cassir = query.value(LineCashier).toString();
        receipt.pay_date = query.value(LinePayDate).toDate();
    }
    if (start.isValid() && (!receipt.dat_start.isValid() || start < receipt.dat_start))
        receipt.dat_start = start;
    if (end.isValid() && (!receipt.dat_end.isValid() || end > receipt.dat_end))
        receipt.dat_end = end;
    receipt.figures.add(receipt.total, entry.sum);
    receipt.entries.append(entry);
}

std::unique_ptr<receipt_data> load(const Statements &statements, int receiptId)
{
    SafeSqlQuery query;
    MoneyFigures::asText(query);
    query.prepare(statements.header);
    query.bindValue(QStringLiteral(":id"), receiptId);
    if (!query.safeExec() || !query.next())
        return nullptr;
    auto receipt = std::make_unique<receipt_data>();
    receipt->num = query.value(Number).toInt();
    receipt->surname = query.value(Surname).toString();
    receipt->name = query.value(Name).toString();
    receipt->fname = query.value(SecondName).toString();
    const int year = dateOf(query.value(Start)).year();
    const QVariant person = query.value(Person);

    // A number shared by no other row: the lines of other numberless rows, or
    // of other customers, never reach this receipt.
    if (receipt->num == 0) {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byId);
        query.bindValue(QStringLiteral(":id"), receiptId);
    } else {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byNumber);
        query.bindValue(QStringLiteral(":num"), receipt->num);
        query.bindValue(QStringLiteral(":y"), year);
        query.bindValue(QStringLiteral(":ph"), person);
    }
    if (query.safeExec()) {
        while (query.next())
            readLine(query, *receipt);
    }
    return receipt;
}
} // namespace

std::unique_ptr<receipt_data> extraServices(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select receipts.num, receipts.dat_start, receipts.ph, ph_person.surname, ph_person.name, "
                       "ph_person.fname from receipts left join ph_person on ph_person.id=receipts.ph "
                       "where receipts.id=:id"),
        QStringLiteral("select extra_usl.name, extra_usl.ed_izm, receipts.amount, extra_usl.rate, pay_type.type, "
                       "extra_usl.nds, receipts.dat_start, receipts.dat_end, extra_usl.osn, users.fio, "
                       "receipts.pay_date from receipts left join extra_usl on extra_usl.id=receipts.usl "
                       "left join pay_type on pay_type.id=receipts.pay_type "
                       "left join users on users.id=receipts.cassir"),
        QStringLiteral("where receipts.num=:num and DATE_PART('Year', receipts.dat_start) = :y "
                       "and receipts.ph is not distinct from :ph order by receipts.id"),
        QStringLiteral("where receipts.id=:id")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> paidEducation(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select per.num, per.date_start, per.whom, ph_person.surname, ph_person.name, "
                       "ph_person.fname from paid_education_receipts per "
                       "left join ph_person on ph_person.id=per.whom where per.id=:id"),
        QStringLiteral("select lp.name, 'услуга', 1, lp.cost, pt.type, null, per.date_start, per.date_end, lp.osn, "
                       "u.fio, per.pay_date from paid_education_receipts per left join learning_progs lp on "
                       "per.learning_program=lp.id left join pay_type pt on pt.id=per.pay_type "
                       "left join users u on u.id=per.cassir"),
        QStringLiteral("where per.num=:num and DATE_PART('Year', per.date_start) = :y "
                       "and per.whom is not distinct from :ph order by per.id"),
        QStringLiteral("where per.id=:id")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> transportServices(int receiptId)
{
    static const Statements statements{
        QStringLiteral("select number, tsr.date, tsr.whom, ph.surname, ph.name, ph.fname "
                       "from transport_services_receipts tsr join extra_usl eu on eu.id = tsr.route "
                       "join ph_person ph on ph.id = tsr.whom where tsr.id = :id"),
        QStringLiteral("select eu.name, eu.ed_izm, tsr.amount, eu.rate, pt.type, eu.nds, tsr.date, tsr.date, eu.osn, "
                       "u.fio, tsr.pay_date from transport_services_receipts tsr join extra_usl eu on "
                       "eu.id = tsr.route left join pay_type pt on pt.id = tsr.pay_type "
                       "left join users u on u.id = tsr.cassir"),
        QStringLiteral("where tsr.number = :num and DATE_PART('Year', tsr.date) = :y "
                       "and tsr.whom is not distinct from :ph order by tsr.id"),
        QStringLiteral("where tsr.id = :id")};
    return load(statements, receiptId);
}
} // namespace PrintedReceipt

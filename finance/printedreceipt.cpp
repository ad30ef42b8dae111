#include "finance/printedreceipt.h"

#include "data/safesqlquery.h"

namespace PrintedReceipt {
namespace {
// The columns of every kind's header statement, and those of its lines.
enum HeaderColumn { Number, OnPaper, Surname, Name, SecondName };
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

// Each kind's statements, from its table on and without a condition: the
// condition, the order and the join of the papers come from load.
struct Statements
{
    QString table;  // the kind's table, which names its lines' papers
    QString alias;  // what the statements call it
    QString header; // the HeaderColumn columns, OnPaper read as "paper.line is not null"
    QString lines;  // the LineColumn columns, LineVat null where the kind bears none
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

// The papers of the kind's lines: `paper` joined to its line.
QString papersOf(const Statements &kind, const QString &join)
{
    return QStringLiteral(" %1 receipt_papers paper on paper.kind = '%2' and paper.line = %3.id ")
        .arg(join, kind.table, kind.alias);
}

std::unique_ptr<receipt_data> load(const Statements &kind, int receiptId)
{
    SafeSqlQuery query;
    MoneyFigures::asText(query);
    const QString chosen = QStringLiteral("where %1.id = :id").arg(kind.alias);
    query.prepare(kind.header + papersOf(kind, QStringLiteral("left join")) + chosen);
    query.bindValue(QStringLiteral(":id"), receiptId);
    if (!query.safeExec() || !query.next())
        return nullptr;
    auto receipt = std::make_unique<receipt_data>();
    receipt->num = query.value(Number).toInt();
    receipt->surname = query.value(Surname).toString();
    receipt->name = query.value(Name).toString();
    receipt->fname = query.value(SecondName).toString();

    // The lines on the chosen line's paper: a drawn number's whatever the
    // years of their periods. A numberless line has no paper and prints
    // alone: other numberless lines never reach its receipt.
    if (query.value(OnPaper).toBool()) {
        query.prepare(kind.lines + papersOf(kind, QStringLiteral("join"))
                      + QStringLiteral("join receipt_papers chosen on chosen.kind = paper.kind and chosen.num = "
                                       "paper.num and chosen.person = paper.person and chosen.year = paper.year "
                                       "where chosen.line = :id order by %1.id")
                            .arg(kind.alias));
    } else {
        query.prepare(kind.lines + QLatin1Char(' ') + chosen);
    }
    query.bindValue(QStringLiteral(":id"), receiptId);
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
        QStringLiteral("receipts"), QStringLiteral("receipts"),
        QStringLiteral("select receipts.num, paper.line is not null, ph_person.surname, ph_person.name, "
                       "ph_person.fname from receipts left join ph_person on ph_person.id=receipts.ph"),
        QStringLiteral("select extra_usl.name, extra_usl.ed_izm, receipts.amount, extra_usl.rate, pay_type.type, "
                       "extra_usl.nds, receipts.dat_start, receipts.dat_end, extra_usl.osn, users.fio, "
                       "receipts.pay_date from receipts left join extra_usl on extra_usl.id=receipts.usl "
                       "left join pay_type on pay_type.id=receipts.pay_type "
                       "left join users on users.id=receipts.cassir")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> paidEducation(int receiptId)
{
    static const Statements statements{
        QStringLiteral("paid_education_receipts"), QStringLiteral("per"),
        QStringLiteral("select per.num, paper.line is not null, ph_person.surname, ph_person.name, ph_person.fname "
                       "from paid_education_receipts per left join ph_person on ph_person.id=per.whom"),
        QStringLiteral("select lp.name, 'услуга', 1, lp.cost, pt.type, null, per.date_start, per.date_end, lp.osn, "
                       "u.fio, per.pay_date from paid_education_receipts per left join learning_progs lp on "
                       "per.learning_program=lp.id left join pay_type pt on pt.id=per.pay_type "
                       "left join users u on u.id=per.cassir")};
    return load(statements, receiptId);
}

std::unique_ptr<receipt_data> transportServices(int receiptId)
{
    static const Statements statements{
        QStringLiteral("transport_services_receipts"), QStringLiteral("tsr"),
        QStringLiteral("select number, paper.line is not null, ph.surname, ph.name, ph.fname "
                       "from transport_services_receipts tsr join extra_usl eu on eu.id = tsr.route "
                       "join ph_person ph on ph.id = tsr.whom"),
        QStringLiteral("select eu.name, eu.ed_izm, tsr.amount, eu.rate, pt.type, eu.nds, tsr.date, tsr.date, eu.osn, "
                       "u.fio, tsr.pay_date from transport_services_receipts tsr join extra_usl eu on "
                       "eu.id = tsr.route left join pay_type pt on pt.id = tsr.pay_type "
                       "left join users u on u.id = tsr.cassir")};
    return load(statements, receiptId);
}
} // namespace PrintedReceipt

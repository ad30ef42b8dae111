/*
 * Builds the settlement sheet of the contracts in three steps: two reads into a Persons object,
 * its conversion into typed rows, and the layout of these rows as a table. readPayments has to run
 * first, since the persons it finds are the ones whose stays readStays asks for, and their order
 * is the order of the sheet. Payments are read without regard to the period, stays only if they
 * end in it, and a person without such a stay is left off. build asks for a refusal only after
 * sheetRows, whose sums also go through read.figures.
 */
#include "reports/payerpaymentsreportprovider.h"

#include "data/moneyfigures.h"
#include "data/resultrows.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "finance/paymentsign.h"
#include "reports/reportspayerpaymentsfilter.h"

#include <QHash>
#include <QTextTable>

namespace {

// The pay type's attribute comes last: a return's sum is printed as stored and
// taken away in the sums.
const char *const contractPayments =
    "select whom, p.summ, p.pay_date, pt.name, p.payer, o.name, pt.type from payments p join pay_type pt on pt.id = "
    "p.pay_type join pay_type pr on pr.id = p.payer join orgs o on o.id = pr.payer%1 order by p.payer asc, pt.name "
    "desc, p.id";

// The stays of every listed person in one statement. The name joins the parts
// that are there, so a missing patronymic does not drop the person; one without
// a surname or a first name is left out, as on every other sheet.
const char *const staysOfPersons =
    "select a.whom, ph.bill_num, concat_ws(' ', nullif(ph.surname, ''), nullif(ph.name, ''), nullif(ph.fname, "
    "'')) as fio, rm.num, a.dat_in, a.dat_out, r.cost, r.cost_hour, a.summ from accommodation a join ph_person ph "
    "on ph.id = whom join rates r on r.id = a.rate join rooms rm on rm.id = a.room where ph.id = any(cast(:ids as "
    "integer[])) and a.dat_out >= :start and a.dat_out <= :end and ph.surname is not null and ph.name is not null "
    "order by a.whom, a.dat_in, a.id";

// One payment of the sheet: counted is its stored sum with its pay type's sign, as it is
// printed and summed (a refund is money out).
struct Payment
{
    QDate payDate;
    QString payType;
    // The pay_type row the payment was made under; payer below is the name of the organisation
    // which that row refers to.
    int contract = 0;
    QString payer;
    Money::Kopecks counted = 0;
};

// Created by readPayments with at least one payment; the other fields are filled by readStays and
// stay empty for a person without a stay in the period.
struct Person
{
    QVector<Payment> payments;
    // Each stay adds one entry to all three lists, so that line n of the three cells describes the
    // same stay.
    QStringList rooms, periods, tariffs;
    Money::Kopecks accrued = 0;
    QString bill;
    QString name;
    bool hasStays = false;
};

QString moment(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QString idArray(const QVector<int> &ids)
{
    // The ids travel as one bound value, a PostgreSQL array literal that the statement casts: 3
    // and 7 give {3,7}.
    QStringList texts;
    for (const int id : ids)
        texts.append(QString::number(id));
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A row of the sheet: a person, a group's name, a subtotal or the total.
struct Row
{
    enum Kind { PersonRow, Group, Subtotal, Total } kind;
    // A person has 11 cells, a group 1, and a subtotal or the total 4, to which writeSheet adds an
    // empty one.
    QStringList cells;
};

Row sumRow(Row::Kind kind, Money::Kopecks accrued, Money::Kopecks paid)
{
    // The last cell is what remains to be paid: 5000 accrued and 3000 paid leave 2000, and an
    // overpayment comes out negative.
    return {kind, {kind == Row::Total ? QStringLiteral("ИТОГО:") : QString(), Money::format(accrued),
                   Money::format(paid), Money::format(accrued - paid)}};
}

} // namespace

void PayerPaymentsReportProvider::handle()
{
    runCycle<ReportsPayerPaymentsFilter>(
        QStringLiteral("Расчетная ведомость (контракт)"),
        [](const ReportsPayerPaymentsFilter &filter) {
            const QPair<QDate, QDate> period = filter.getPeriod();
            return Inputs{period.first, period.second, filter.getPayer()};
        },
        &build, ReportLayout::page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

namespace {

// The persons read for a sheet, in the order of their first contract payment.
struct Persons
{
    // Keeps the order, which the hash does not.
    QVector<int> ids;
    QHash<int, Person> byId;
    // Every figure of the sheet, which a figure past what the program holds refuses whole.
    MoneyFigures figures;
};

// Whole results: a year's sheet reads tens of thousands of rows.
void readPayments(const PayerPaymentsReportProvider::Inputs &inputs, Persons &read)
{
    ResultRows payments;
    const QPair<QString, QVariantMap> paymentsStatement =
        PayerPaymentsReportProvider::statements(inputs).constFirst();
    payments.exec(paymentsStatement.first, paymentsStatement.second);
    for (int row = 0; row < payments.size(); ++row) {
        const int contract = payments.toInt(row, 4);
        // Skipped before the person is entered, so somebody with only such payments is not listed.
        if (contract == 0)
            continue;
        const int id = payments.toInt(row, 0);
        // Tested before byId[id] below creates the person; after that the id would be found at
        // once and never get into the order.
        if (!read.byId.contains(id))
            read.ids.append(id);
        const Money::Kopecks summ = read.figures.read(payments.toString(row, 1));
        read.byId[id].payments.append({payments.toDate(row, 2), payments.toString(row, 3), contract,
                                       payments.toString(row, 5), PaymentSign::counted(summ, payments.toInt(row, 6))});
    }
}

void readStays(const PayerPaymentsReportProvider::Inputs &inputs, Persons &read)
{
    if (read.ids.isEmpty())
        return;
    ResultRows stays;
    // The day of departure decides, from 00:00 of the first day to 23:59 of the last: a stay from
    // 28 May to 3 June belongs to the sheet of June, with its whole summ and not a share.
    stays.exec(QString::fromUtf8(staysOfPersons),
               {{QStringLiteral(":ids"), idArray(read.ids)},
                {QStringLiteral(":start"), QDateTime(inputs.start, QTime(0, 0))},
                {QStringLiteral(":end"), QDateTime(inputs.end, QTime(23, 59))}});
    for (int row = 0; row < stays.size(); ++row) {
        Person &person = read.byId[stays.toInt(row, 0)];
        person.hasStays = true;
        read.figures.add(person.accrued, read.figures.read(stays.toString(row, 8)));
        person.name = stays.toString(row, 2);
        person.bill = stays.toString(row, 1);
        person.rooms.append(stays.toString(row, 3));
        person.periods.append(moment(stays.toDateTime(row, 4)) + QStringLiteral(" - ")
                              + moment(stays.toDateTime(row, 5)));
        person.tariffs.append(Money::format(read.figures.read(stays.toString(row, 6))) + QLatin1Char('/')
                              + Money::format(read.figures.read(stays.toString(row, 7))));
    }
}

// The persons under their contracts' payers, a subtotal after each contract and the total.
QVector<Row> sheetRows(Persons &read)
{
    QVector<Row> rows;
    int number = 1;
    // No group is open yet, so the first listed person opens one.
    int contract = -1;
    Money::Kopecks groupAccrued = 0, groupPaid = 0, totalAccrued = 0, totalPaid = 0;
    const QString br(QLatin1Char('\n'));
    for (const int id : read.ids) {
        const Person &person = *read.byId.constFind(id);
        if (!person.hasStays)
            continue;
        // The payments come sorted by contract, so the first one has the person's lowest contract,
        // and the persons of a contract stand together in ids. Payments of person 8 under
        // contracts 3 and 5 all count in the group of 3; the person is not repeated under 5.
        const Payment &first = person.payments.constFirst();
        if (first.contract != contract) {
            // The rows already hold a group, which ends here; before the first group there is
            // nothing to close.
            if (!rows.isEmpty()) {
                rows.append(sumRow(Row::Subtotal, groupAccrued, groupPaid));
                groupAccrued = groupPaid = 0;
            }
            rows.append({Row::Group, {first.payer}});
            contract = first.contract;
        }
        QStringList amounts, dates, types;
        Money::Kopecks paid = 0;
        for (const Payment &payment : person.payments) {
            amounts.append(Money::format(payment.counted));
            dates.append(payment.payDate.toString(QStringLiteral("dd.MM.yyyy")));
            types.append(payment.payType);
            // A refund is negative here, so 5000 paid and 1000 returned add up to 4000.
            read.figures.add(paid, payment.counted);
        }
        rows.append({Row::PersonRow,
                     {QString::number(number), person.bill, person.name, person.rooms.join(br),
                      person.periods.join(br), person.tariffs.join(br), Money::format(person.accrued),
                      amounts.join(br), Money::format(person.accrued - paid), dates.join(br), types.join(br)}});
        // Added after the change of group above, so that the person counts in the new group and
        // not in the closed one; the totals are never reset.
        read.figures.add(groupAccrued, person.accrued);
        read.figures.add(totalAccrued, person.accrued);
        read.figures.add(groupPaid, paid);
        read.figures.add(totalPaid, paid);
        ++number;
    }
    // No later person closes the last group, so it is closed here. Without any person the sheet
    // has just these two rows, with zero sums.
    rows.append(sumRow(Row::Subtotal, groupAccrued, groupPaid));
    rows.append(sumRow(Row::Total, totalAccrued, totalPaid));
    return rows;
}

void writeSheet(QTextCursor &cursor, const QVector<Row> &rows, const QTextCharFormat &text)
{
    const QTextTableFormat format = ReportLayout::dataTableFormat(
        {2.6, 3.6, 19.7, 3.6, 19.9, 8.9, 6.5, 6.5, 6.5, 6.3, 15.1}, 3, Qt::AlignRight);
    QVector<ReportLayout::Span> spans;
    for (int i = 0; i < rows.size(); ++i) {
        const int at = i + 1;
        if (rows.at(i).kind == Row::Group) {
            spans.append({at, 0, 1, 11});
        } else if (rows.at(i).kind != Row::PersonRow) {
            // The label takes columns 0 to 5, the three sums keep 6, 7 and 8, and the two payment
            // columns 9 and 10 become one: 6 + 3 + 2 = 11 columns, filled by five cells.
            spans.append({at, 0, 1, 6});
            spans.append({at, 9, 1, 2});
        }
    }
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 1, 11, format, spans);
    const Qt::Alignment l = Qt::AlignLeft, c = Qt::AlignHCenter, r = Qt::AlignRight;
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Счет"), QStringLiteral("Ф И О"),
                            QStringLiteral("Номер"), QStringLiteral("Период проживания"), QStringLiteral("Тариф"),
                            QStringLiteral("Начислено"), QStringLiteral("Оплачено"), QStringLiteral("Остаток"),
                            QStringLiteral("Дата оплаты"), QStringLiteral("Способ оплаты")},
                           text, {c, c, l, c, c, r, r, r, r, c, l});
    const QVector<Qt::Alignment> personAlignments{c, c, l, c, c, c, r, r, r, c, l};
    const QVector<Qt::Alignment> groupAlignments{l};
    const QVector<Qt::Alignment> sumAlignments{l, r, r, r};
    QVector<ReportLayout::TextRow> lines;
    lines.reserve(rows.size());
    for (const Row &row : qAsConst(rows)) {
        switch (row.kind) {
        case Row::PersonRow:
            lines.append({row.cells, personAlignments, {}});
            break;
        case Row::Group:
            lines.append({row.cells, groupAlignments, {}});
            break;
        case Row::Subtotal:
        case Row::Total:
            // The merged payment columns close the row empty.
            lines.append({row.cells + QStringList{QString()}, sumAlignments, {}});
            break;
        }
    }
    ReportLayout::writeRows(table, 1, lines, text);
}

} // namespace

std::unique_ptr<QTextDocument> PayerPaymentsReportProvider::build(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat text = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, text, ReportLayout::unitName(),
                                 {{QStringLiteral("РАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold},
                                  {QStringLiteral("\n(контракт)"), QFont::Normal}});
    cursor.insertText(QStringLiteral("\n\n"));

    Persons read;
    readPayments(inputs, read);
    readStays(inputs, read);
    const QVector<Row> rows = sheetRows(read);
    if (read.figures.refused(QStringLiteral("Расчетная ведомость (контракт)")))
        return nullptr;
    writeSheet(cursor, rows, text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"), text);
    return document;
}

QVector<QPair<QString, QVariantMap>> PayerPaymentsReportProvider::statements(const Inputs &inputs)
{
    const bool oneContract = inputs.contract >= 0;
    QVariantMap payerValue;
    // Bound only together with the condition that names it: without a contract the statement has
    // no :payer.
    if (oneContract)
        payerValue.insert(QStringLiteral(":payer"), inputs.contract);
    const QString condition = oneContract ? QStringLiteral(" where p.payer = :payer") : QString();
    // readPayments takes the first entry by its position. The stays are listed without :ids, which
    // readStays can bind only once the payments are read.
    return {{QString::fromUtf8(contractPayments).arg(condition), payerValue},
            {QString::fromUtf8(staysOfPersons),
             {{QStringLiteral(":start"), QDateTime(inputs.start, QTime(0, 0))},
              {QStringLiteral(":end"), QDateTime(inputs.end, QTime(23, 59))}}}};
}

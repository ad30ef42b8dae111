/*
 * Builds the printable cash report of one day. handle() hands build() to the shared report cycle,
 * and build() writes the page head, the stays and the service sections into one document through
 * one cursor, so the order of the calls is the order on paper. Each section reads its rows into
 * memory before it makes its table. Amounts are read and added through one MoneyFigures, which
 * build() asks at the end whether the report must be refused. statements() repeats the bound
 * values and the order of the statements, so a change of either has to be made there too.
 */
#include "reports/cassreportprovider.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "finance/paymentsign.h"
#include "reports/cashsections.h"
#include "reports/cassreportfilter.h"
#include "reports/personname.h"

#include <QMap>
#include <QSqlQuery>
#include <QTextTable>

namespace {

// The separator for the sums of the stays section; the service sections format theirs without it
// and give their summary a point.
const QChar comma(QLatin1Char(','));

// The payments of the day, by the payer's name, then each payer's by pay
// moment. The server selects the day (from its start to the next day's start)
// instead of handing over every payment ever made. A row shows the stored sum
// with the sign it counts with in the totals: a return's is money out.
const char *const stayPayments =
    "select payments.id, payments.summ, payments.pay_date, pay_type.name, users.fio, ph_person.surname, "
    "ph_person.name, ph_person.fname, ph_person.bill_num, streams.name, streams.start_t, streams.end_t, "
    "pay_type.type from payments\n"
    "left join pay_type on pay_type.id = payments.pay_type\n"
    "left join users on users.id = payments.cassir\n"
    "left join ph_person on ph_person.id = payments.whom\n"
    "left join ph_person_learn on ph_person_learn.id = payments.whom\n"
    "left join streams on streams.id=ph_person_learn.stream\n"
    "where ph_person.name is not null and payments.id != 0\n"
    "and payments.pay_date >= :day and payments.pay_date < :next\n"
    "order by ph_person.surname, ph_person.name, ph_person.fname, ph_person.id, payments.pay_date, payments.id\n";
// Its columns, in its order.
enum StayPaymentColumn {
    // These serve as numeric indexes into the result, so a column put into the middle of the
    // select needs its place here too. Reading by name would not do: three of the columns are
    // called name.
    PaymentId,
    PaymentAmount,
    PaymentDate,
    PayTypeName,
    CashierName,
    PayerSurname,
    PayerName,
    PayerSecondName,
    BillNumber,
    StreamName,
    StreamStart,
    StreamEnd,
    PayTypeSign
};

// Both statements take the day as :dat. The first gives name, unit, sum and quantity for a service
// table, the second a pay type's name and its sum for the breakdown.
struct ServiceSection
{
    const char *title;
    const char *lines;
    const char *payTypes;
    // Puts an extra line break between the table and the summary.
    bool breakBeforeSummary;
};

// Sections are printed in this order. The pay type's type is a factor in the sums: 3 units at 100
// give 300 and 3 with type 1, -300 and -3 with type -1, and nothing with type 0. Paid education
// has no amount column, so its quantity is the sum of the types: three sales and one return make
// 2.
const ServiceSection serviceSections[] = {
    {"\nДополнительные услуги\n",
     "select usl.name, usl.ed_izm, SUM(usl.rate * amount * pt.type), SUM(amount * pt.type) as amount from receipts r "
     "join extra_usl usl on usl.id = r.usl join pay_type pt on pt.id = r.pay_type where pay_date = :dat group by "
     "usl.id order by usl.name",
     "select pt.name, SUM(usl.rate * amount * pt.type) as summ from receipts r join pay_type pt on pt.id = "
     "r.pay_type join extra_usl usl on r.usl = usl.id where r.pay_date = :dat group by pt.id order by summ desc",
     false},
    {"\nОбразовательные услуги\n",
     "select lp.name, 'услуга' as type, SUM(lp.cost * pt.type), SUM(pt.type) from paid_education_receipts per join "
     "pay_type pt on pt.id = per.pay_type join learning_progs lp on lp.id = per.learning_program where "
     "per.pay_date = :dat group by lp.name",
     "select pt.name, SUM(lp.cost * pt.type) as summ from paid_education_receipts per join pay_type pt on pt.id = "
     "per.pay_type join learning_progs lp on lp.id = per.learning_program where per.pay_date = :dat group by "
     "pt.name order by summ desc",
     true},
    {"\nТранспортные услуги\n",
     "select usl.name, usl.ed_izm, SUM(usl.rate * amount * pt.type), SUM(amount * pt.type) as amount from "
     "transport_services_receipts r join extra_usl usl on usl.id = r.route join pay_type pt on pt.id = r.pay_type "
     "where pay_date = :dat group by usl.id order by usl.name",
     "select pt.name, SUM(usl.rate * amount * pt.type) as summ from transport_services_receipts r join pay_type pt "
     "on pt.id = r.pay_type join extra_usl usl on r.route = usl.id where r.pay_date = :dat group by pt.id order by "
     "summ desc",
     false},
};

// A null or invalid date gives an empty string.
QString date(const QVariant &value)
{
    return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Its name and dates; nothing for a payer without a stream.
QString stream(const QSqlQuery &query)
{
    if (query.isNull(StreamName))
        return QString();
    // A stream without dates keeps its brackets: "name ( - )".
    return query.value(StreamName).toString() + QStringLiteral(" (") + date(query.value(StreamStart))
           + QStringLiteral(" - ") + date(query.value(StreamEnd)) + QLatin1Char(')');
}

// Reads all the payments first, because the table is created with its final number of rows, then
// writes the table and the summary under it.
void writeStays(QTextCursor &cursor, const QDate &day, MoneyFigures &figures)
{
    // No error box here: a failed statement leaves the header and a zero total.
    QSqlQuery query(SQLDriver::getDB());
    // Has to be set before the statement runs; the loop below only steps forward with next().
    query.setForwardOnly(true);
    MoneyFigures::asText(query);
    query.prepare(QString::fromUtf8(stayPayments));
    // The bounds are half-open: for 5 March they are 5 March 00:00 and 6 March 00:00, so a payment
    // at 23:59:59 is in and one at the next midnight is not.
    query.bindValue(QStringLiteral(":day"), QDateTime(day, QTime(0, 0)));
    query.bindValue(QStringLiteral(":next"), QDateTime(day.addDays(1), QTime(0, 0)));
    QVector<QStringList> rows;
    Money::Kopecks total = 0;
    QMap<QString, Money::Kopecks> byPayType;
    if (query.exec()) {
        while (query.next()) {
            const Money::Kopecks amount = figures.read(query.value(PaymentAmount));
            const QString payType = query.value(PayTypeName).toString();
            // The pay type is left-joined, so a payment without one has a null here, which reads
            // as 0.
            const int kind = query.value(PayTypeSign).toInt();
            // The row, the total and the breakdown all take this one signed value, so the printed
            // rows and the sums under them agree.
            const Money::Kopecks counted = PaymentSign::counted(amount, kind);
            // The seven strings follow the order of the table's header. The size is taken before
            // the row is appended, so numbering starts at 1.
            rows.append({QString::number(rows.size() + 1),
                         DocumentText::padded(query.value(BillNumber).toLongLong(), 4),
                         personName(query.value(PayerSurname).toString(), query.value(PayerName).toString(),
                                    query.value(PayerSecondName).toString()),
                         stream(query),
                         Money::format(counted, comma), payType, query.value(CashierName).toString()});
            figures.add(total, counted);
            // Payments are gathered by the pay type's name, so types with the same name share an
            // entry: 500 and then -200 leave 300. A payment of kind 0 never opens an entry, but is
            // added to one already there.
            const auto entry = byPayType.find(payType);
            if (entry != byPayType.end())
                figures.add(*entry, counted);
            else if (kind != 0)
                byPayType.insert(payType, counted);
        }
    }

    // The seven widths add up to 100, as do the four of the service tables; keep that sum when
    // changing one.
    const QTextTableFormat format =
        ReportLayout::dataTableFormat({3.9, 5.2, 28.6, 26.8, 9.5, 10.4, 15.6}, 3);
    // Two rows more than the payments, for the header and the total: 10 payments make 12 rows,
    // with the total in row 11. A day without payments still gets both.
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 2, 7, format);
    const QTextCharFormat text = ReportLayout::textFormat();
    const QVector<Qt::Alignment> alignments{Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft,
                                            Qt::AlignRight,   Qt::AlignLeft,    Qt::AlignLeft};
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Счет"), QStringLiteral("ФИО"),
                            QStringLiteral("Поток"), QStringLiteral("Оплачено"), QStringLiteral("Способ оплаты"),
                            QStringLiteral("Кассир")},
                           text, alignments);
    for (int i = 0; i < rows.size(); ++i)
        ReportLayout::writeRow(table, i + 1, rows.at(i), text, alignments);
    const int last = rows.size() + 1;
    // Joins columns 0 to 3 and 5 to 6, so that column 4, the paid sums, stands alone between them
    // in the total row.
    table->mergeCells(last, 0, 1, 4);
    table->mergeCells(last, 5, 1, 2);
    ReportLayout::writeRow(table, last, {QStringLiteral("ИТОГО:"), Money::format(total, comma)}, text,
                           {Qt::AlignLeft, Qt::AlignRight});

    // Takes the cursor past the table, so that the summary lands below it and not in a cell.
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("<br>"));
    CashSections::Breakdown breakdown;
    // QMap walks its keys in order, so this breakdown is sorted by pay type name, while those of
    // the services come sorted by sum, largest first.
    for (auto it = byPayType.cbegin(); it != byPayType.cend(); ++it)
        breakdown.append({it.key() + QStringLiteral(":    "), it.value()});
    CashSections::insertSummary(cursor, text,
                                QStringLiteral("Оплачено:   ") + Money::format(total, comma)
                                    + QStringLiteral(" руб."),
                                breakdown, comma, Qt::Alignment(), Qt::Alignment());
}

// Runs the section's two statements one after the other on the same query object, with the table
// written in between. A day without receipts still gets its title, total row and summary.
void writeService(QTextCursor &cursor, const ServiceSection &section, const QDate &day, MoneyFigures &figures)
{
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("<hr><br>"));
    CashSections::insertTitle(cursor, ReportLayout::textFormat(), QString::fromUtf8(section.title));

    SafeSqlQuery query;
    MoneyFigures::asText(query);
    query.prepare(QString::fromUtf8(section.lines));
    query.bindValue(QStringLiteral(":dat"), day);
    CashSections::Lines lines;
    const bool linesRead = query.safeExec();
    if (linesRead)
        lines = CashSections::readServiceLines(query, figures);

    const QTextCharFormat text = ReportLayout::textFormat();
    QTextTable *table =
        CashSections::insertServiceTable(cursor, ReportLayout::dataTableFormat({55, 15, 15, 15}, 3), lines);
    // The number of rows is settled by insertServiceTable, so the total row is found from the
    // table itself and not from the lines.
    const int last = table->rows() - 1;
    table->mergeCells(last, 0, 1, 3);
    ReportLayout::writeRow(table, last, {QStringLiteral("ИТОГО"), Money::format(lines.total)}, text,
                           {Qt::AlignRight, Qt::AlignRight});

    cursor.movePosition(QTextCursor::End);
    if (section.breakBeforeSummary)
        cursor.insertHtml(QStringLiteral("<br>"));
    if (linesRead) {
        // Preparing again discards the first result, whose rows are already held in lines.
        query.prepare(QString::fromUtf8(section.payTypes));
        query.bindValue(QStringLiteral(":dat"), day);
    }
    // Without its lines a section shows no breakdown either.
    CashSections::Breakdown breakdown;
    // The check of linesRead comes first, so the query is not run again with the first statement
    // still in it.
    if (linesRead && query.safeExec())
        breakdown = CashSections::readBreakdown(query, figures);
    CashSections::insertSummary(cursor, text,
                                QStringLiteral("Оплачено: ") + Money::format(lines.total) + QStringLiteral(" руб."),
                                breakdown, QLatin1Char('.'), Qt::AlignLeft, Qt::AlignRight);
}

} // namespace

// Supplies what is particular to this report: its title, how to take the day out of the dialog,
// the builder, and an upright page with margins of 10.
void CassReportProvider::handle()
{
    runCycle<CassReportFilter>(
        QStringLiteral("Кассовый отчет"), [](const CassReportFilter &filter) { return filter.getDate(); }, &build,
        ReportLayout::page(QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
}

// A figure past what the program holds refuses the whole report.
std::unique_ptr<QTextDocument> CassReportProvider::build(const QDate &day)
{
    // Shared by all the sections, so a figure refused in any of them counts against the whole
    // document.
    MoneyFigures figures;
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    ReportLayout::insertPageHead(
        cursor, ReportLayout::textFormat(), ReportLayout::unitName(),
        {{QStringLiteral("\n\nКАССОВЫЙ ОТЧЕТ на ") + day.toString(QStringLiteral("dd.MM.yyyy")), QFont::Bold}});

    CashSections::insertTitle(cursor, ReportLayout::textFormat(), QStringLiteral("\n\nУслуги по проживанию\n"));
    writeStays(cursor, day, figures);
    for (const ServiceSection &section : serviceSections)
        writeService(cursor, section, day, figures);
    // Asked once, after the last section has added its sums. On refusal the document made so far
    // is destroyed with its unique_ptr, and the caller gets null.
    if (figures.refused(QStringLiteral("Кассовый отчет")))
        return nullptr;

    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n\n\nКассир\t\t\t___________________________________ /___________________ /"));
    return document;
}

QVector<QPair<QString, QVariantMap>> CassReportProvider::statements(const QDate &day)
{
    // Seven entries in all: the stays, then two for each of the three sections. build() leaves out
    // a section's second statement when its first one fails.
    QVector<QPair<QString, QVariantMap>> all{
        {QString::fromUtf8(stayPayments),
         {{QStringLiteral(":day"), QDateTime(day, QTime(0, 0))},
          {QStringLiteral(":next"), QDateTime(day.addDays(1), QTime(0, 0))}}}};
    // Inside this method the name hides the helper function date().
    const QVariantMap date{{QStringLiteral(":dat"), day}};
    for (const ServiceSection &section : serviceSections) {
        all.append({QString::fromUtf8(section.lines), date});
        all.append({QString::fromUtf8(section.payTypes), date});
    }
    return all;
}

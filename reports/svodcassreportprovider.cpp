/*
 * Builds the cash summary as a text document: a section for stays first, then one section for each
 * entry of serviceSections. A section runs its lines statement, sums the rows in kopecks into a
 * table with a total, then runs a second statement for the breakdown by pay type printed under it.
 * All sections share one PeriodQuery, so a result has to be read out before the next statement
 * runs, and every figure goes through the same MoneyFigures. That object is asked once, after the
 * last section, whether the document may stand. The statement texts are also handed out with their
 * values by statements().
 */
#include "reports/svodcassreportprovider.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "reports/cashsections.h"
#include "reports/reportssvodcassfilter.h"

#include <QTextTable>

namespace {

// Every statement takes the period from the first day's start up to, not
// including, the start of the day after the last: the whole last day counts,
// for pay moments and for pay dates without a time alike. A payment of a
// return pay type is money out: its sum is taken away.
const char *const accommodationLines =
    "select 'Слушатели' as name, sum(case when pay_type.type = -1 then -summ else summ end) from payments "
    "join pay_type on pay_type.id = payments.pay_type left join ph_person_learn on ph_person_learn.id = "
    "payments.whom where ph_person_learn.stream is not null and :dat_start <= pay_date and pay_date < :dat_end "
    "union select 'Гости' as name, sum(case when pay_type.type = -1 then -summ else summ end) from payments "
    "join pay_type on pay_type.id = payments.pay_type left join ph_person_learn on ph_person_learn.id = "
    "payments.whom where ph_person_learn.stream is null and :dat_start <= pay_date and pay_date < :dat_end "
    "order by name desc";
// The columns of the accommodation lines, in the statement's order.
enum AccommodationLineColumn { Category, Paid };
// The sign is applied in the SQL here, so the breakdown is read with timesKind false. The inner
// sum is NULL for a pay type without payments in the period, and the outer condition drops such
// rows instead of listing them with nothing.
const char *const accommodationPayTypes =
    "select * from ( select name, (select sum(summ) from payments where pay_type is not null and pay_type = "
    "pay_type.id and :dat_start <= pay_date and pay_date < :dat_end) * case when pay_type.type = -1 then -1 else 1 "
    "end as summ from pay_type  where pay_type.type != 0) as data where summ is not null order by summ desc";

// Where the total row puts "ИТОГО": in the count column beside two merged
// empty cells, or in the first three cells merged.
enum class TotalCell { CountColumn, FirstThree };

// What differs between the service sections; writeService does the rest alike for all of them.
// Both statements must use the placeholders :dat_start and :dat_end, since PeriodQuery binds just
// these two.
struct ServiceSection
{
    const char *title;
    // Four columns in a fixed order: name, unit, sum, count. All sections are read by the same
    // readServiceLines, so a new statement has to keep this order.
    const char *lines;
    const char *payTypes;
    // True where payTypes returns unsigned sums with the pay type's type beside them, leaving the
    // sign to readBreakdown. False where the SQL has already multiplied by pt.type: applying it
    // again would turn a return of -300 into 300.
    bool payTypesTimesKind;
    TotalCell totalCell;
};

// The order here is the order of the sections in the document and of the pairs in statements().
// Sums and counts are multiplied by the pay type's type, so with types 1 and -1, five educational
// receipts paid and one returned count as 4. That section has no amount column: each receipt
// stands for one unit, named by the constant 'услуга'.
const ServiceSection serviceSections[] = {
    {"\nДополнительные услуги\n",
     "select usl.name, usl.ed_izm, SUM(usl.rate * amount * pt.type), SUM(amount * pt.type) as amount from receipts r "
     "join extra_usl usl on usl.id = r.usl join pay_type pt on pt.id = r.pay_type where pay_date >= :dat_start and "
     "pay_date < :dat_end group by usl.id order by usl.name",
     "select * from ( select name, (select sum(extra_usl.rate * amount) from receipts left join extra_usl on "
     "extra_usl.id = receipts.usl where pay_type is not null and pay_type = pay_type.id and :dat_start <= pay_date "
     "and pay_date < :dat_end) as summ, type from pay_type ) as data where summ is not null order by summ desc",
     true, TotalCell::CountColumn},
    {"\nОбразовательные услуги\n",
     "select lp.name, 'услуга' as type, SUM(lp.cost * pt.type), SUM(pt.type) from paid_education_receipts per join "
     "pay_type pt on pt.id = per.pay_type join learning_progs lp on lp.id = per.learning_program where per.pay_date "
     ">= :dat_start and per.pay_date < :dat_end group by lp.name",
     "select pt.name, SUM(lp.cost * pt.type) as summ from paid_education_receipts per join pay_type pt on pt.id = "
     "per.pay_type join learning_progs lp on lp.id = per.learning_program where per.pay_date >= :dat_start and "
     "per.pay_date < :dat_end group by pt.name order by summ desc",
     false, TotalCell::FirstThree},
    {"\nТранспортные услуги\n",
     "select usl.name, usl.ed_izm, SUM(usl.rate * amount * pt.type), SUM(amount * pt.type) as amount from "
     "transport_services_receipts r join extra_usl usl on usl.id = r.route join pay_type pt on pt.id = r.pay_type "
     "where pay_date >= :dat_start and pay_date < :dat_end group by usl.id order by usl.name",
     "select pt.name, SUM(usl.rate * amount * pt.type) as summ from transport_services_receipts tsr join pay_type pt "
     "on pt.id = tsr.pay_type join extra_usl usl on usl.id = tsr.route where tsr.pay_date >= :dat_start and "
     "tsr.pay_date < :dat_end group by pt.name order by summ desc",
     false, TotalCell::CountColumn},
};

// One query serves every statement of a document, each bound to the period.
class PeriodQuery
{
public:
    // The last day is moved on by one because the statements compare with "less than": a period of
    // 1 to 31 March is bound as 1 March 00:00 and 1 April 00:00. A period of a single day
    // therefore still spans 24 hours by the calendar.
    PeriodQuery(const QDate &start, const QDate &end)
        : start(start, QTime(0, 0))
        , end(end.addDays(1), QTime(0, 0))
    {
        // Set once, as the same query object is prepared again for each statement.
        MoneyFigures::asText(query);
    }

    // Preparing anew drops the result of the statement before, so callers copy its rows out first.
    // On false there is nothing to read, and the caller goes on with empty rows.
    bool run(const char *statement)
    {
        query.prepare(QString::fromUtf8(statement));
        query.bindValue(QStringLiteral(":dat_start"), start);
        query.bindValue(QStringLiteral(":dat_end"), end);
        return query.safeExec();
    }

    SafeSqlQuery query;
    // Every figure of the document, which a figure past what the program holds refuses whole.
    MoneyFigures figures;

private:
    // Start is included, end is not; both are midnights and stay the same for the whole document.
    QDateTime start;
    QDateTime end;
};

// Without its lines a section shows no breakdown either.
void writeSummary(QTextCursor &cursor, PeriodQuery &period, const char *payTypes, bool timesKind,
                  Money::Kopecks total, bool linesRead)
{
    // The table before was filled through its own cells, so the cursor is taken to the document's
    // end to write below it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("<br>"));
    CashSections::Breakdown breakdown;
    // The check of linesRead comes first, so a failed lines statement also saves running the
    // second one. In either failure the breakdown stays empty and the summary is still written
    // with the total.
    if (linesRead && period.run(payTypes))
        breakdown = CashSections::readBreakdown(period.query, period.figures, timesKind);
    // The total comes from the lines and not from adding up the breakdown, so it equals the
    // table's ИТОГО.
    CashSections::insertSummary(cursor, ReportLayout::textFormat(),
                                QStringLiteral("Оплачено: ") + Money::format(total) + QStringLiteral(" руб."),
                                breakdown, QLatin1Char('.'), Qt::AlignLeft, Qt::AlignRight);
}

// Copies the rows and adds the total before the table is made, because the table's size depends on
// the number of rows and writeSummary reuses the query.
void writeAccommodation(QTextCursor &cursor, PeriodQuery &period)
{
    CashSections::insertTitle(cursor, ReportLayout::textFormat(), QStringLiteral("\nУслуги по проживанию\n"));
    QVector<QStringList> rows;
    Money::Kopecks total = 0;
    const bool linesRead = period.run(accommodationLines);
    if (linesRead) {
        while (period.query.next()) {
            const Money::Kopecks amount = period.figures.read(period.query.value(Paid));
            rows.append({period.query.value(Category).toString(), Money::format(amount)});
            // Added through figures rather than with a plain +, so that the sum is covered by the
            // check at the end of build too.
            period.figures.add(total, amount);
        }
    }
    const QTextTableFormat format =
        ReportLayout::dataTableFormat({67, 33}, 3, {}, QTextLength(QTextLength::PercentageLength, 100));
    // Two rows more than the data: the header at 0 and the total at the end. With 2 categories
    // that makes 4 rows, the data in 1 and 2 and the total in 3. If the statement failed, only
    // header and a zero total remain.
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 2, 2, format);
    const QTextCharFormat text = ReportLayout::textFormat();
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignRight};
    ReportLayout::writeRow(table, 0, {QStringLiteral("Категория проживающих"), QStringLiteral("Оплачено")}, text,
                           alignments);
    for (int i = 0; i < rows.size(); ++i)
        ReportLayout::writeRow(table, i + 1, rows.at(i), text, alignments);
    ReportLayout::writeRow(table, rows.size() + 1, {QStringLiteral("ИТОГО"), Money::format(total)}, text,
                           {Qt::AlignRight, Qt::AlignRight});
    writeSummary(cursor, period, accommodationPayTypes, false, total, linesRead);
}

// Writes one section from its description. The steps follow writeAccommodation, but the table has
// four columns and its total row is merged as the section asks.
void writeService(QTextCursor &cursor, PeriodQuery &period, const ServiceSection &section)
{
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("<hr><br>"));
    CashSections::insertTitle(cursor, ReportLayout::textFormat(), QString::fromUtf8(section.title));
    CashSections::Lines lines;
    const bool linesRead = period.run(section.lines);
    // Without a result the lines keep their default state, and the table is still laid out from
    // them.
    if (linesRead)
        lines = CashSections::readServiceLines(period.query, period.figures);
    const QTextTableFormat format =
        ReportLayout::dataTableFormat({55, 15, 15, 15}, 3, {}, QTextLength(QTextLength::PercentageLength, 100));
    QTextTable *table = CashSections::insertServiceTable(cursor, format, lines);
    // The total row is found from the table itself, which insertServiceTable sized.
    const int last = table->rows() - 1;
    const QTextCharFormat text = ReportLayout::textFormat();
    if (section.totalCell == TotalCell::FirstThree) {
        // Columns 0 to 2 become one cell and column 3 keeps the sum, so two texts are written.
        table->mergeCells(last, 0, 1, 3);
        ReportLayout::writeRow(table, last, {QStringLiteral("ИТОГО"), Money::format(lines.total)}, text,
                               {Qt::AlignRight, Qt::AlignRight});
    } else {
        // Columns 0 and 1 become one cell, leaving three for the texts: an empty one, ИТОГО in
        // column 2 and the sum in column 3. The number of texts has to follow the merge.
        table->mergeCells(last, 0, 1, 2);
        ReportLayout::writeRow(table, last, {QString(), QStringLiteral("ИТОГО"), Money::format(lines.total)},
                               text, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight});
    }
    writeSummary(cursor, period, section.payTypes, section.payTypesTimesKind, lines.total, linesRead);
}

} // namespace

// Hands runCycle the two steps of the report: the filter's dates are first taken out as a plain
// pair, and build then works from that pair without touching the filter.
void SvodCassReportProvider::handle()
{
    runCycle<ReportsSvodCassFilter>(
        QStringLiteral("Кассовый отчет (свод)"),
        [](const ReportsSvodCassFilter &filter) { return qMakePair(filter.getStart(), filter.getEnd()); },
        [](const QPair<QDate, QDate> &period) { return build(period.first, period.second); },
        ReportLayout::page(QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)), FilterClosing::LeaveHidden);
}

// Returns null when a figure was refused; otherwise the caller owns the document.
std::unique_ptr<QTextDocument> SvodCassReportProvider::build(const QDate &start, const QDate &end)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QString format = QStringLiteral("dd.MM.yyyy");
    ReportLayout::insertPageHead(cursor, ReportLayout::textFormat(), ReportLayout::unitName(),
                                 {{QStringLiteral("\n\nКАССОВЫЙ ОТЧЕТ (СВОД)\n"), QFont::Bold},
                                  {QStringLiteral("%1 - %2\n").arg(start.toString(format), end.toString(format)),
                                   QFont::Normal}});
    // Lives for one document, so a refused figure in one report does not carry over into the next.
    PeriodQuery period(start, end);
    writeAccommodation(cursor, period);
    for (const ServiceSection &section : serviceSections)
        writeService(cursor, period, section);
    // Asked only after all sections, since any of them may have met such a figure. The finished
    // text is then thrown away as a whole rather than shown with a wrong sum.
    if (period.figures.refused(QStringLiteral("Кассовый отчет (свод)")))
        return nullptr;
    cursor.movePosition(QTextCursor::End);
    return document;
}

// Has to mirror build: the same texts, the same bounds as PeriodQuery makes, the same order. It
// runs nothing itself. The list holds both statements of every section, although build skips a
// breakdown whose lines failed.
QVector<QPair<QString, QVariantMap>> SvodCassReportProvider::statements(const QDate &start, const QDate &end)
{
    const QVariantMap period{{QStringLiteral(":dat_start"), QDateTime(start, QTime(0, 0))},
                             {QStringLiteral(":dat_end"), QDateTime(end.addDays(1), QTime(0, 0))}};
    QVector<QPair<QString, QVariantMap>> all{{QString::fromUtf8(accommodationLines), period},
                                             {QString::fromUtf8(accommodationPayTypes), period}};
    for (const ServiceSection &section : serviceSections) {
        all.append({QString::fromUtf8(section.lines), period});
        all.append({QString::fromUtf8(section.payTypes), period});
    }
    return all;
}

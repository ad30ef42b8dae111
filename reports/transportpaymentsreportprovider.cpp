/*
 * Reads the transport receipts of a period into a flat list of lines and lays them out as one
 * eight-column table. The SQL sorts by route and time, and readLines relies on that to cut the
 * rows into trips, putting a heading before and a total after each. makeSheet then turns the kind
 * of each line into merged cells and alignments, creates the table with these spans and fills it
 * in one go. Line numbers in the list and rows in the table differ by one, the header row.
 */
#include "reports/transportpaymentsreportprovider.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "reports/reportstransportpaymentsfilter.h"

#include <QTextTable>

namespace {

using Inputs = TransportPaymentsReportProvider::Inputs;
using Column = TransportPaymentsReportProvider::ReceiptColumn;

// One row of the table: a group's heading, a receipt, or a total.
struct Line
{
    // Decides how many texts cells holds, one for each cell left after merging: 1 for a heading, 8
    // for a receipt, 3 for a total.
    enum Kind { Heading, Receipt, Total } kind;
    QStringList cells;
};

// One entry for each of the eight columns, shared by the header row and the receipts.
const QVector<Qt::Alignment> columnAlignments{Qt::AlignLeft,    Qt::AlignLeft,  Qt::AlignLeft,
                                              Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignRight,
                                              Qt::AlignHCenter, Qt::AlignLeft};

// Cuts off seconds and milliseconds, so receipts at 10:30:05 and 10:30:48 fall into the same trip.
// The time spec is kept, so the clock reading is not shifted.
QDateTime toMinute(const QDateTime &moment)
{
    return QDateTime(moment.date(), QTime(moment.time().hour(), moment.time().minute()), moment.timeSpec());
}

// The three texts go into columns 0 to 4 merged, column 5 with the sum, and columns 6 and 7
// merged, which stay empty.
Line total(Money::Kopecks sum)
{
    return {Line::Total, {QStringLiteral("ИТОГО:"), Money::format(sum), QString()}};
}

// Makes one pass over the sorted rows, closing a group when the next one begins. Amounts pass
// through figures, and the caller has to ask it for a refusal before using the lines.
QVector<Line> readLines(const Inputs &inputs, MoneyFigures &figures)
{
    SafeSqlQuery query;
    query.setForwardOnly(true);
    MoneyFigures::asText(query);
    query.prepare(TransportPaymentsReportProvider::receiptsStatement());
    query.bindValue(QStringLiteral(":route"), inputs.route);
    query.bindValue(QStringLiteral(":start"), inputs.period.first);
    query.bindValue(QStringLiteral(":end"), inputs.period.second);
    query.safeExec();

    QVector<Line> lines;
    int lastRoute = -1;
    // Starts invalid, so the first row with a valid moment differs from it and opens a group.
    QDateTime trip;
    int number = 1;
    Money::Kopecks groupSum = 0;
    Money::Kopecks grandSum = 0;
    while (query.next()) {
        const int route = query.value(Column::RouteId).toInt();
        const QDateTime moment = toMinute(query.value(Column::TripMoment).toDateTime());
        if (route != lastRoute || moment != trip) {
            // Before the first group there is nothing to total. Later the list is never empty
            // here, and the sum still belongs to the group just ended.
            if (!lines.isEmpty())
                lines.append(total(groupSum));
            lines.append({Line::Heading,
                          {QStringLiteral("Маршрут: %1\nДата: %2")
                               .arg(query.value(Column::RouteName).toString(),
                                    moment.toString(QStringLiteral("dd.MM.yyyy HH:mm")))}});
            // Reset only after the total above has been written; the receipt numbers start from 1
            // again in each trip.
            groupSum = 0;
            trip = moment;
            number = 1;
        }
        lastRoute = route;
        const Money::Kopecks amount = figures.read(query.value(Column::Cost));
        // A receipt without a number yet shows an empty cell, not the 0 of a NULL.
        const QVariant receipt = query.value(Column::ReceiptNumber);
        lines.append({Line::Receipt,
                      {QString::number(number++), receipt.isNull() ? QString() : receipt.toString(),
                       query.value(Column::PersonName).toString(), query.value(Column::Amount).toString(),
                       query.value(Column::StreamName).toString(), Money::format(amount),
                       query.value(Column::PayDate).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                       query.value(Column::PayTypeName).toString()}});
        // Both sums take the same signed amount, so a return lowers the trip's total and the grand
        // total alike.
        figures.add(groupSum, amount);
        figures.add(grandSum, amount);
    }
    // The loop closes a group only when another follows, so the last one is closed here. With no
    // receipts at all the list holds just these two totals, both zero.
    lines.append(total(groupSum));
    lines.append(total(grandSum));
    return lines;
}

} // namespace

// Gives null if a figure was refused, before any table is made; otherwise the caller owns the
// document.
std::unique_ptr<QTextDocument> TransportPaymentsReportProvider::makeSheet(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, format, ReportLayout::unitName(),
                                 {{QStringLiteral("\nРАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold},
                                  {QStringLiteral("\n(транспортные услуги)"), QFont::Normal}});
    cursor.insertText(QStringLiteral("\n\n"), format);

    const QTextTableFormat tableFormat =
        ReportLayout::dataTableFormat({4, 4, 35, 4, 35, 5.9, 5.9, 5.9}, 3, Qt::AlignRight);
    MoneyFigures figures;
    const QVector<Line> lines = readLines(inputs, figures);
    if (figures.refused(QStringLiteral("Расчетная ведомость (транспортные услуги)")))
        return nullptr;
    // Collected beforehand, as the table is created with its cells already merged. A span is row,
    // column, number of rows, number of columns.
    QVector<ReportLayout::Span> spans;
    for (int i = 0; i < lines.size(); ++i) {
        // Row 0 is the header, so the line at index 0 stands in row 1.
        const int row = i + 1;
        switch (lines.at(i).kind) {
        case Line::Heading:
            spans.append({row, 0, 1, 8});
            break;
        case Line::Total:
            // Five merged cells, the sum alone in column 5, and two merged cells make up the eight
            // columns.
            spans.append({row, 0, 1, 5});
            spans.append({row, 6, 1, 2});
            break;
        case Line::Receipt:
            break;
        }
    }
    QTextTable *table = TransportPaymentsReportProvider::createHeader(&cursor, tableFormat, lines.size(), spans);
    const QVector<Qt::Alignment> headingAlignments{Qt::AlignLeft};
    const QVector<Qt::Alignment> totalAlignments{Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft};
    QVector<ReportLayout::TextRow> rows;
    rows.reserve(lines.size());
    // The alignments must be as many as the texts of the line, so they are chosen by its kind.
    for (const Line &line : lines) {
        rows.append({line.cells,
                     line.kind == Line::Receipt  ? columnAlignments
                     : line.kind == Line::Total ? totalAlignments
                                                : headingAlignments,
                     {}});
    }
    ReportLayout::writeRows(table, 1, rows, format);
    return document;
}

TransportPaymentsReportProvider::TransportPaymentsReportProvider() = default;

// The order of the selected columns must match ReceiptColumn, and the sort by route and date must
// stay, or readLines would split a trip into several groups. The cost carries the pay type's sign:
// 2 places at 150 with type -1 give -300. The left joins keep receipts of persons without a stream
// and receipts without a pay type.
QString TransportPaymentsReportProvider::receiptsStatement()
{
    return QStringLiteral(
        "select tsr.number, ph.surname || ' ' || ph.name || ' ' || ph.fname as ph_fio, tsr.amount, s.name, "
        "tsr.amount * eu.rate * pt.type as cost, tsr.pay_date, pt.name, eu.id, eu.name, tsr.date from "
        "transport_services_receipts tsr join ph_person ph on ph.id = tsr.whom left join ph_person_learn phl on "
        "phl.id = tsr.whom left join streams s on s.id = phl.stream join extra_usl eu on eu.id = tsr.route left "
        "join pay_type pt on pt.id = tsr.pay_type where (:route <= 0 or tsr.route = :route) and tsr.date >= :start "
        "and tsr.date <= :end order by tsr.route, tsr.date, ph_fio");
}

// Copies the filter's period and route into Inputs, so makeSheet depends on these values alone.
void TransportPaymentsReportProvider::handle()
{
    runCycle<ReportsTransportPaymentsFilter>(
        QStringLiteral("Расчетная ведомость (транспортные услуги)"),
        [](const ReportsTransportPaymentsFilter &filter) { return Inputs{filter.getPeriod(), filter.getRoute()}; },
        makeSheet, ReportLayout::page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

// Takes the number of lines without the header and adds that row itself. Rows named in spans count
// the header as 0.
QTextTable *TransportPaymentsReportProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format,
                                                          int rows, const QVector<ReportLayout::Span> &spans)
{
    QTextTable *table = ReportLayout::insertTable(*cursor, rows + 1, 8, format, spans);
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("№ кв-ции"), QStringLiteral("Ф И О"),
                            QStringLiteral("Кол-во"), QStringLiteral("Поток"), QStringLiteral("Оплачено"),
                            QStringLiteral("Дата оплаты"), QStringLiteral("Способ оплаты")},
                           ReportLayout::textFormat(), columnAlignments);
    return table;
}

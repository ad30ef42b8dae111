/*
 * Builds a printable list of the travellers booked on one route at one minute. handle() turns the
 * filter's choices into Inputs for build(), which writes the heading, the route and time, a
 * numbered table of places and the signature lines. The three queries share one SafeSqlQuery and
 * take their text and values from statements(). Each result is therefore copied out before the
 * next query runs.
 */
#include "reports/routelistreportprovider.h"

#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "reports/reportsroutelistfilter.h"

#include <QTextTable>

namespace {

// handle() fills this by position, so the moment has to stay first and the route second.
struct Inputs
{
    QDateTime trip;
    int route = -1;
};

const QVector<Qt::Alignment> columnAlignments{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};

// The statements in the order a list runs them.
enum Statement { RouteName, Travellers, Signers };

const QString routeStatement = QStringLiteral("select name from extra_usl where id = :id");
// Receipts match by the minute: one stamped 09:15:42 is found for 09:15:00, so :date must carry no
// seconds. The left joins keep a traveller who has no stream, with that cell empty, while the
// inner join leaves out a receipt without a matching person.
const QString travellersStatement = QStringLiteral(
    "select pp.surname || ' ' || pp.name || ' ' || pp.fname as fio, tsr.amount, s.name from "
    "transport_services_receipts tsr join ph_person pp on pp.id = tsr.whom left join "
    "ph_person_learn ppl on ppl.id = tsr.whom left join streams s on s.id = ppl.stream where "
    "tsr.route = :route and date_trunc('minute', tsr.date) = :date order by fio ");
// Positions in the select list above; reordering that list means reordering these names too.
enum TravellerColumn { TravellerName, TravellerPlaces, TravellerStream };
// Users without a value in tu do not sign; the others appear in ascending order of it.
const QString signersStatement =
    QStringLiteral("select fio, position from users where tu is not null order by tu asc");
enum SignerColumn { SignerName, SignerPosition };

void run(SafeSqlQuery &query, const Inputs &inputs, Statement which)
{
    // The enum value is an index into the list from statements(), so both must keep the same
    // order.
    const QPair<QString, QVariantMap> statement =
        RouteListReportProvider::statements(inputs.route, inputs.trip).at(which);
    query.execute(statement.first, statement.second);
}

// Gives an empty name when no row has the id, and the list is still built.
QString routeName(SafeSqlQuery &query, const Inputs &inputs)
{
    run(query, inputs, RouteName);
    return query.next() ? query.value(0).toString() : QString();
}

// A row per place: the receipt's first row names the traveller, the others hold
// their running number alone.
QVector<QStringList> travellerRows(SafeSqlQuery &query, const Inputs &inputs)
{
    run(query, inputs, Travellers);
    QVector<QStringList> rows;
    while (query.next()) {
        const int places = query.value(TravellerPlaces).toInt();
        // The number continues from the rows already collected, not from the receipts. With two
        // rows present, a receipt for 3 places adds row 3 with the name, the count 3 and the
        // stream, then rows 4 and 5.
        rows.append({QString::number(rows.size() + 1), query.value(TravellerName).toString(),
                     QString::number(places), query.value(TravellerStream).toString()});
        // Starts at 1 because the named row already stands for the first place. An amount of 0 or
        // 1 adds nothing further, so a receipt gets at least one row.
        for (int extra = 1; extra < places; ++extra)
            rows.append({QString::number(rows.size() + 1)});
    }
    return rows;
}

QVector<QStringList> signerRows(SafeSqlQuery &query, const Inputs &inputs)
{
    run(query, inputs, Signers);
    QVector<QStringList> rows;
    // Each row is put in printing order, position, line and name, although the query returns the
    // name first.
    while (query.next())
        rows.append({query.value(SignerPosition).toString(), QStringLiteral("_____________________"),
                     query.value(SignerName).toString()});
    return rows;
}

std::unique_ptr<QTextDocument> build(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, format, ReportLayout::unitName(),
                                 {{QStringLiteral("\nСписок на экскурсию"), QFont::Bold, 12}});

    SafeSqlQuery query;
    cursor.insertText(QStringLiteral("\n\n"));
    cursor.insertText(QStringLiteral("Маршрут: ") + routeName(query, inputs), format);
    cursor.insertText(QStringLiteral("\nДата: ") + inputs.trip.toString(QStringLiteral("dd.MM.yyyy hh:mm")), format);
    cursor.insertText(QStringLiteral("\n\n"));

    // The rows are collected before the table is inserted, since their count sets its size.
    const QVector<QStringList> travellers = travellerRows(query, inputs);
    // One width for each of the four header columns; together they make 100.
    QTextTable *table = RouteListReportProvider::createHeader(
        &cursor, ReportLayout::dataTableFormat({6, 44, 5, 45}, 3, Qt::AlignRight), travellers.size());
    // Row 0 holds the headings, so traveller i goes into row i + 1.
    for (int i = 0; i < travellers.size(); ++i)
        ReportLayout::writeRow(table, i + 1, travellers.at(i), format, columnAlignments);

    // Moves to the end of the document so that the signatures stand below the travellers' table.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n\n\n"));
    const QVector<QStringList> signers = signerRows(query, inputs);
    // The table ends with an empty row, as it does when nobody signs.
    const QTextTableFormat frameless = ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural);
    QTextTable *signatures = ReportLayout::insertTable(cursor, signers.size() + 1, 3, frameless);
    for (int row = 0; row < signers.size(); ++row) {
        // The three columns match the three strings signerRows() puts into each row.
        for (int column = 0; column < 3; ++column) {
            QTextCursor cell = signatures->cellAt(row, column).firstCursorPosition();
            cell.insertText(signers.at(row).at(column), format);
        }
    }
    return document;
}

} // namespace

RouteListReportProvider::RouteListReportProvider() = default;

void RouteListReportProvider::handle()
{
    runCycle<ReportsRouteListFilter>(
        QStringLiteral("Список на экскурсию"),
        [](const ReportsRouteListFilter &filter) { return Inputs{filter.getDateTime(), filter.getRoute()}; }, build,
        ReportLayout::page(QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
}

QVector<QPair<QString, QVariantMap>> RouteListReportProvider::statements(int route, const QDateTime &trip)
{
    // The entries follow the Statement enum, and each map's keys must match the placeholders in
    // its text. The signatories' query has none, hence the empty map.
    return {{routeStatement, {{QStringLiteral(":id"), route}}},
            {travellersStatement, {{QStringLiteral(":route"), route}, {QStringLiteral(":date"), trip}}},
            {signersStatement, {}}};
}

QTextTable *RouteListReportProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows)
{
    // The extra row is for the headings, so a list without travellers still gets its header.
    QTextTable *table = ReportLayout::insertTable(*cursor, rows + 1, 4, format);
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Ф И О"), QStringLiteral("Мест"),
                            QStringLiteral("Поток")},
                           ReportLayout::textFormat(), columnAlignments);
    return table;
}

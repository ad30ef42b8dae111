/*
 * Fills the statistics form of a period from two statements and lays it out as two tables. The
 * nights statement yields the whole hall in its first row and then a row per floor, and one query
 * object serves both tables: build reads the totals while it stands on the first row, then steps
 * on through the floors. The rows must therefore come sorted by floor, and the totals must be read
 * before the loop. handle runs build behind the filter; statements exposes the same texts and
 * values.
 */
#include "reports/nightsreportprovider.h"

#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "reports/reportsnightsfilter.h"

#include <QTextTable>

#include <map>

namespace {

using Period = QPair<QDate, QDate>;

// Takes the stays that cover the period, begin in it or end in it, and clips each to the period
// before counting its nights: for 1 to 28 February a stay from 28 January to 3 February gives 3 -
// 1 = 2. A stay that begins and ends on one day adds a person but no night. Row 0 has no floor
// condition, so it also holds stays whose room is missing or on a floor outside 1 to 9. A floor
// without stays has a NULL sum and drops out, while row 0 remains with a count of 0.
const QString nightsStatement = QStringLiteral(
    "with filtered_entries as(         select accommodation.id, whom, rooms.floor, dat_in, dat_out         from "
    "accommodation         left join ph_person on ph_person.id = accommodation.whom         left join rooms on "
    "accommodation.room = rooms.id         where         ((dat_in <= :dat_in and dat_out >= :dat_out)         or  "
    "       (:dat_in <= dat_in and dat_in <= :dat_out)         or         (:dat_in <= dat_out and dat_out <= "
    ":dat_out))         and ph_person.name is not null         order by accommodation.id     )     select 0 as i, "
    "count(distinct whom), sum(least(dat_out, :dat_out)::date - greatest(dat_in, :dat_in)::date) as nights from "
    "filtered_entries     union     select * from generate_series(1,9) i cross join lateral     (         select "
    "count(distinct whom), sum(least(dat_out, :dat_out)::date - greatest(dat_in, :dat_in)::date) as nights from "
    "filtered_entries where floor = i     ) t     where nights is not null     order by i ");
// The columns of the nights statement, in its order: floor 0 is the whole hall.
enum NightsColumn { Floor, Persons, Nights };

// distinct on keeps the earliest matching arrival of each person, so somebody who arrives twice in
// the period is counted once.
const QString checkInStatement = QStringLiteral(
    "with data as(     select distinct on (whom) whom, dat_in, dat_out from accommodation a     left join "
    "ph_person on ph_person.id = a.whom     where :dat_in <= dat_in and dat_in < :dat_out     and ph_person.name "
    "is not null     order by whom, dat_in asc ) select count(whom) from data");

QVariantMap periodValues(const Period &period)
{
    return {{QStringLiteral(":dat_in"), period.first}, {QStringLiteral(":dat_out"), period.second}};
}

// Leaves the query on its first row; whether there is one is not reported, since figure tests the
// position itself.
void runOn(SafeSqlQuery &query, const QString &statement, const Period &period)
{
    query.execute(statement, periodValues(period));
    query.next();
}

// A count or a sum of the current row; a NULL sum (no stays) is 0, and a
// failed statement leaves the cell empty.
QString figure(const SafeSqlQuery &query, int column)
{
    if (!query.isValid())
        return {};
    const QVariant value = query.value(column);
    return QString::number(value.isNull() ? 0 : value.toLongLong());
}

std::unique_ptr<QTextDocument> build(const Period &period)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat format = ReportLayout::textFormat();
    ReportLayout::insertPageHead(
        cursor, format, ReportLayout::unitName(),
        {{QStringLiteral("\nСведения о количестве ночевок, численности размещенных лиц\n"), QFont::Bold},
         {QStringLiteral("(%1 - %2)").arg(period.first.toString(QStringLiteral("dd.MM.yyyy")),
                                           period.second.toString(QStringLiteral("dd.MM.yyyy"))),
          QFont::Normal}});
    cursor.insertText(QStringLiteral("\n\n"));

    QTextTableFormat grid =
        ReportLayout::dataTableFormat({}, 1, {}, QTextLength(QTextLength::PercentageLength, 100));
    QTextTable *indicators = NightsReportProvider::createHeader(&cursor, grid, 3);
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignHCenter};

    SafeSqlQuery nights;
    runOn(nights, nightsStatement, period);
    ReportLayout::writeRow(indicators, 1, {QStringLiteral("Число ночевок, единиц"), figure(nights, Nights)}, format,
                           alignments);
    ReportLayout::writeRow(indicators, 2,
                           {QStringLiteral("Численность размещенных лиц, всего"), figure(nights, Persons)}, format,
                           alignments);
    SafeSqlQuery checkIns;
    runOn(checkIns, checkInStatement, period);
    ReportLayout::writeRow(indicators, 3,
                           {QStringLiteral("Численность размещенных лиц, дата заезда которых приходится на отчетный "
                                           "месяц (за исключением лиц, размещенных в предыдущие месяцы), всего"),
                            figure(checkIns, 0)},
                           format, alignments);

    std::map<int, qint64> floorNights;
    // Goes on from the totals' row, so floor 0 never enters the map.
    while (nights.next()) {
        const QVariant sum = nights.value(Nights);
        floorNights[nights.value(Floor).toInt()] = sum.isNull() ? 0 : sum.toLongLong();
    }

    // createHeader left the cursor inside the first table, and the text and the next table belong
    // behind it.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\nЧисло ночевок с разбивкой по этажам\n"), format);
    grid.setWidth(QTextLength(QTextLength::PercentageLength, 30));
    QTextTable *floors = ReportLayout::insertTable(cursor, 10, 2, grid);
    const QVector<Qt::Alignment> centred{Qt::AlignHCenter, Qt::AlignHCenter};
    ReportLayout::writeRow(floors, 0, {QStringLiteral("Этаж"), QStringLiteral("Число ночевок, единиц")}, format,
                           centred);
    // The header takes row 0, so a floor's number is also its row; a floor the statement left out
    // prints 0.
    for (int floor = 1; floor <= 9; ++floor) {
        const auto found = floorNights.find(floor);
        ReportLayout::writeRow(floors, floor,
                               {QString::number(floor), QString::number(found == floorNights.end() ? 0 : found->second)},
                               format, centred);
    }
    return document;
}

} // namespace

NightsReportProvider::NightsReportProvider() = default;

void NightsReportProvider::handle()
{
    runCycle<ReportsNightsFilter>(
        QStringLiteral("Сведения о количестве ночевок"),
        [](const ReportsNightsFilter &filter) { return filter.getRange(); }, build,
        ReportLayout::page(QPageLayout::Portrait, QMarginsF(8, 10, 8, 10)));
}

QTextTable *NightsReportProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows)
{
    QTextTable *table = ReportLayout::insertTable(*cursor, rows + 1, 2, format);
    ReportLayout::writeRow(table, 0, {QStringLiteral("Наименование показателя"), QStringLiteral("За отчетный период")},
                           ReportLayout::textFormat(), {Qt::AlignHCenter, Qt::AlignHCenter});
    // rows must be at least 1, since the cursor goes to a cell of the row below the header.
    cursor->setPosition(table->cellAt(1, 0).firstCursorPosition().position());
    return table;
}

QVector<QPair<QString, QVariantMap>> NightsReportProvider::statements(const QDate &from, const QDate &to)
{
    const QVariantMap values = periodValues({from, to});
    return {{nightsStatement, values}, {checkInStatement, values}};
}

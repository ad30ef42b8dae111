/*
 * Picks the values the measures run on from the database: the unit with the most persons, up to
 * fifteen persons with stays, and the formula and rate most stays use. They sit in one
 * process-wide object, and load returns at once when its unit is already set.
 */
#include "sample.h"

#include "platform/printpreview.h"

#include <QSqlQuery>
#include <QVariant>

namespace Bench {

Sample &Sample::get()
{
    static Sample sample;
    return sample;
}

bool Sample::load()
{
    if (unit > 0)
        return true;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select org_id from ph_person where org_id is not null group by org_id "
                                   "order by count(*) desc limit 1")) || !query.next())
        return false;
    unit = query.value(0).toInt();
    query.exec(QStringLiteral("select current_date"));
    today = query.next() ? query.value(0).toDate() : QDate::currentDate();
    // Skips the first 1000 distinct persons by id; with 1000 or fewer the list stays empty and
    // load returns false.
    query.exec(QStringLiteral("select whom from accommodation group by whom order by whom limit 15 offset 1000"));
    while (query.next())
        persons << query.value(0).toInt();
    query.exec(QStringLiteral("select r.formula, count(*) from accommodation a join rates r on r.id = a.rate "
                              "group by 1 order by 2 desc limit 1"));
    formula = query.next() ? query.value(0).toInt() : 0;
    query.exec(QStringLiteral("select rate, count(*) from accommodation group by 1 order by 2 desc limit 1"));
    rate = query.next() ? query.value(0).toInt() : 0;
    return !persons.isEmpty() && formula > 0 && rate > 0;
}

bool loadSample()
{
    return Sample::get().load();
}

void toPreview(const std::unique_ptr<QTextDocument> &document, QPageLayout::Orientation orientation)
{
    // The empty runner has to be in place before show is called.
    PrintPreview::setRunner([](const PrintPreview::Preview &) {});
    PrintPreview::show(PrintPreview::Preview(*document, PrintPreview::Page(orientation, QMarginsF(10, 10, 10, 10))));
}

} // namespace Bench

// The occupancy and transport reports: the room load map of the larger legal
// unit at one moment (the unit's whole stay history) and a year's transport
// sheet for all routes, each up to its document at the preview seam.

#include "measure.h"
#include "sample.h"

#include "data/organizationinfo.h"
#include "login/loginstatemanager.h"
#include "reports/roomsreportprovider.h"
#include "reports/transportpaymentsreportprovider.h"

#include <QSqlQuery>
#include <QTextDocument>

namespace {

// This file's own sample, apart from Bench::Sample; a using declaration for that one, as other
// measures have, would clash with this name. A unit of 0 means nothing is loaded yet.
struct Sample
{
    int unit = 0;
    QDate today;

    static Sample &get()
    {
        static Sample sample;
        return sample;
    }

    // After the first success later calls return at once, so both reports use one unit and one
    // day. A failed query or an empty rooms table leaves unit at 0, and the next call tries again.
    bool load()
    {
        if (unit > 0)
            return true;
        QSqlQuery query;
        if (!query.exec(QStringLiteral("select org_id from rooms group by org_id order by count(*) desc limit 1"))
            || !query.next())
            return false;
        unit = query.value(0).toInt();
        query.exec(QStringLiteral("select current_date"));
        // The day is the server's; this machine's clock serves only when the query gives no row.
        today = query.next() ? query.value(0).toDate() : QDate::currentDate();
        // The map's inputs below carry a moment but no unit, so the unit is set on the login state
        // instead.
        LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo(unit));
        return true;
    }

    RoomsReportProvider::Inputs map() const
    {
        RoomsReportProvider::Inputs inputs;
        // A fixed noon, so that the hour at which the benchmark runs does not change the moment
        // asked for.
        inputs.moment = QDateTime(today, QTime(12, 0));
        return inputs;
    }

    // The last whole year.
    TransportPaymentsReportProvider::Inputs sheet() const
    {
        // A today of 2025-03-10 gives 2024-01-01 00:00 to 2024-12-31 23:59.
        const int year = today.year() - 1;
        return {{QDateTime(QDate(year, 1, 1), QTime(0, 0)), QDateTime(QDate(year, 12, 31), QTime(23, 59))}, -1};
    }
};

bool load()
{
    return Sample::get().load();
}

const Bench::Goal reportGoal{1000, 0, 1.5};

const Bench::Registrar roomLoadMap({QStringLiteral("room load map: larger legal unit"), load,
    [](int) { Bench::toPreview(RoomsReportProvider::makeMap(Sample::get().map()), QPageLayout::Portrait); },
    [](int) {
        // The unit is the one value filled in here; the moment is not passed to the statement.
        return Bench::withValues(RoomsReportProvider::roomsStatement(), {{QStringLiteral(":id"), Sample::get().unit}});
    },
    true, reportGoal});

const Bench::Registrar transportSheet({QStringLiteral("transport sheet: a year, all routes"), load,
    [](int) {
        Bench::toPreview(TransportPaymentsReportProvider::makeSheet(Sample::get().sheet()), QPageLayout::Landscape);
    },
    [](int) {
        // Taken from the same sheet() as the run, so the statement covers the same route and
        // period.
        const TransportPaymentsReportProvider::Inputs inputs = Sample::get().sheet();
        return Bench::withValues(TransportPaymentsReportProvider::receiptsStatement(),
                                 {{QStringLiteral(":route"), inputs.route},
                                  {QStringLiteral(":start"), inputs.period.first},
                                  {QStringLiteral(":end"), inputs.period.second}});
    },
    true, reportGoal});

} // namespace

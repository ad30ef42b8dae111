// The money reports: a year's cash summary, accommodation sheet and contract
// sheet, and one day's cash report, from the accepted inputs to the document at
// the preview seam. The server's side is psql's time for every statement of the
// same document, each copied out whole as the program reads it. The two year's
// sheets are also timed laid out on their pages, as the preview lays them out
// after the seam, for information: that part is Qt's own layout of the long tables.

#include "measure.h"
#include "sample.h"

#include "reports/cassreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/svodcassreportprovider.h"

#include <QSet>
#include <QSqlQuery>
#include <QTextDocument>

namespace {

using Bench::Sample;
using Statements = QVector<QPair<QString, QVariantMap>>;

const Bench::Goal reportGoal{1000, 0, 1.5};
const Bench::Goal noGoal{};

QDate yearStart()
{
    return Sample::get().today.addYears(-1);
}

// Hands the document to the preview seam, then lays it out on the page as the
// preview does before it paints.
void layOut(const std::unique_ptr<QTextDocument> &document, QPageLayout::Orientation orientation)
{
    Bench::toPreview(document, orientation);
    document->pageCount();
}

// Each statement as the document runs it, timed by psql on its own: a count
// around it would let the planner drop its order and choose another plan.
QString timedOneByOne(const Statements &statements, const QString &ids = QString())
{
    QStringList texts;
    for (const auto &statement : statements) {
        QVariantMap values = statement.second;
        if (!ids.isEmpty())
            values.insert(QStringLiteral(":ids"), ids);
        // psql's \copy takes one line: a statement's line breaks become blanks.
        texts << Bench::withValues(QString(statement.first).replace(QLatin1Char('\n'), QLatin1Char(' ')), values);
    }
    return Bench::each(texts);
}

// The persons' ids that the first statement lists, in column `column`, as an array text.
QString idsOf(const Statements &statements, int column)
{
    QSqlQuery query;
    query.exec(Bench::withValues(statements.first().first, statements.first().second));
    QStringList ids;
    QSet<QString> seen;
    while (query.next()) {
        const QString id = query.value(column).toString();
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}');
}

PaymentsReportProvider::Inputs sheetInputs()
{
    return {yearStart(), Sample::get().today, -1, false, 3};
}

PayerPaymentsReportProvider::Inputs contractInputs()
{
    return {yearStart(), Sample::get().today, -1};
}

QString sheetIds, contractIds;

const Bench::Registrar cashSummary({QStringLiteral("a year's cash summary"), Bench::loadSample,
    [](int) {
        Bench::toPreview(SvodCassReportProvider::build(yearStart(), Sample::get().today), QPageLayout::Portrait);
    },
    [](int) { return timedOneByOne(SvodCassReportProvider::statements(yearStart(), Sample::get().today)); }, true,
    reportGoal});

const Bench::Registrar dailyCash({QStringLiteral("a day's cash report"), Bench::loadSample,
    [](int) { Bench::toPreview(CassReportProvider::build(Sample::get().today.addDays(-7)), QPageLayout::Portrait); },
    [](int) { return timedOneByOne(CassReportProvider::statements(Sample::get().today.addDays(-7))); }, true,
    reportGoal});

bool prepareSheet()
{
    if (!Bench::loadSample())
        return false;
    if (sheetIds.isEmpty())
        sheetIds = idsOf(PaymentsReportProvider::statements(sheetInputs()), 2);
    return true;
}

bool prepareContractSheet()
{
    if (!Bench::loadSample())
        return false;
    if (contractIds.isEmpty())
        contractIds = idsOf(PayerPaymentsReportProvider::statements(contractInputs()), 0);
    return true;
}

QString sheetStatements(int)
{
    return timedOneByOne(PaymentsReportProvider::statements(sheetInputs()), sheetIds);
}

QString contractSheetStatements(int)
{
    return timedOneByOne(PayerPaymentsReportProvider::statements(contractInputs()), contractIds);
}

const Bench::Registrar accommodationSheet({QStringLiteral("a year's accommodation settlement sheet"), prepareSheet,
    [](int) { Bench::toPreview(PaymentsReportProvider::build(sheetInputs()), QPageLayout::Landscape); },
    sheetStatements, true, reportGoal});

const Bench::Registrar contractSheet({QStringLiteral("a year's contract settlement sheet"), prepareContractSheet,
    [](int) { Bench::toPreview(PayerPaymentsReportProvider::build(contractInputs()), QPageLayout::Landscape); },
    contractSheetStatements, true, reportGoal});

const Bench::Registrar accommodationSheetLaidOut({QStringLiteral("a year's accommodation sheet laid out"),
    prepareSheet, [](int) { layOut(PaymentsReportProvider::build(sheetInputs()), QPageLayout::Landscape); },
    sheetStatements, true, noGoal});

const Bench::Registrar contractSheetLaidOut({QStringLiteral("a year's contract sheet laid out"),
    prepareContractSheet,
    [](int) { layOut(PayerPaymentsReportProvider::build(contractInputs()), QPageLayout::Landscape); },
    contractSheetStatements, true, noGoal});

} // namespace

// The money reports: a year's cash summary, accommodation sheet and contract
// sheet, and one day's cash report, from the accepted inputs to the laid-out
// document. The server's side runs every statement of the same document in one
// statement that counts each one's rows.

#include "measure.h"
#include "sample.h"

#include "reports/cassreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/svodcassreportprovider.h"

#include <QSqlQuery>
#include <QTextDocument>

namespace {

using Bench::Sample;
using Statements = QVector<QPair<QString, QVariantMap>>;

const Bench::Goal reportGoal{1000, 0, 1.5};

QDate yearStart()
{
    return Sample::get().today.addYears(-1);
}

// Lays the document out on a landscape A4 page, as the preview does.
void layOut(const std::unique_ptr<QTextDocument> &document)
{
    document->setPageSize(QSizeF(1047, 720));
    document->pageCount();
}

QString together(const Statements &statements, const QString &ids = QString())
{
    QStringList counts;
    for (int i = 0; i < statements.size(); ++i) {
        QVariantMap values = statements.at(i).second;
        if (!ids.isEmpty())
            values.insert(QStringLiteral(":ids"), ids);
        // psql's \copy takes one line: a statement's line breaks become blanks.
        const QString statement = QString(statements.at(i).first).replace(QLatin1Char('\n'), QLatin1Char(' '));
        counts << QStringLiteral("(select count(*) from (%1) q%2)")
                      .arg(Bench::withValues(statement, values))
                      .arg(i);
    }
    return QStringLiteral("select ") + counts.join(QStringLiteral(", "));
}

// The persons' ids that the first statement lists, in column `column`, as an array text.
QString idsOf(const Statements &statements, int column)
{
    QSqlQuery query;
    query.exec(Bench::withValues(statements.first().first, statements.first().second));
    QStringList ids;
    while (query.next()) {
        const QString id = query.value(column).toString();
        if (!ids.contains(id))
            ids << id;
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
    [](int) { layOut(SvodCassReportProvider::build(yearStart(), Sample::get().today)); },
    [](int) { return together(SvodCassReportProvider::statements(yearStart(), Sample::get().today)); }, true,
    reportGoal});

const Bench::Registrar dailyCash({QStringLiteral("a day's cash report"), Bench::loadSample,
    [](int) { layOut(CassReportProvider::build(Sample::get().today.addDays(-7))); },
    [](int) { return together(CassReportProvider::statements(Sample::get().today.addDays(-7))); }, true,
    reportGoal});

const Bench::Registrar accommodationSheet({QStringLiteral("a year's accommodation settlement sheet"),
    [] {
        if (!Bench::loadSample())
            return false;
        sheetIds = idsOf(PaymentsReportProvider::statements(sheetInputs()), 2);
        return true;
    },
    [](int) { layOut(PaymentsReportProvider::build(sheetInputs())); },
    [](int) { return together(PaymentsReportProvider::statements(sheetInputs()), sheetIds); }, true,
    reportGoal});

const Bench::Registrar contractSheet({QStringLiteral("a year's contract settlement sheet"),
    [] {
        if (!Bench::loadSample())
            return false;
        contractIds = idsOf(PayerPaymentsReportProvider::statements(contractInputs()), 0);
        return true;
    },
    [](int) { layOut(PayerPaymentsReportProvider::build(contractInputs())); },
    [](int) { return together(PayerPaymentsReportProvider::statements(contractInputs()), contractIds); }, true,
    reportGoal});

} // namespace

// The contract registry window, built and shown with its figures filled for the
// current year, as its menu entry opens it the first time; the server runs the
// registry's statements with the same year and rate.

#include "measure.h"
#include "sample.h"

#include "reports/contractjournaltablemodel.h"
#include "reports/contractjournalwidget.h"

#include <QApplication>
#include <QSqlQuery>

#include <memory>

namespace {

std::unique_ptr<ContractJournalWidget> registry;

double storedRate()
{
    QSqlQuery query(QStringLiteral("select value from rate_filter_value"));
    return query.next() ? query.value(0).toDouble() : 0;
}

QString registryStatements()
{
    QStringList statements;
    const auto refresh = ContractJournalTableModel::statements(true, Bench::Sample::get().today.year(), storedRate());
    for (const auto &statement : refresh)
        statements << Bench::withValues(statement.first, statement.second);
    return Bench::each(statements);
}

const Bench::Registrar builtAndFilled({QStringLiteral("contract registry: built and filled"), Bench::loadSample,
    [](int) {
        registry = std::make_unique<ContractJournalWidget>();
        registry->resize(1600, 1000);
        registry->show();
        // The figures arrive while the events run.
        while (registry->isReading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    },
    [](int) { return registryStatements(); }, true, {300, 0, 0}, {}, {},
    [](int) { registry.reset(); }});

} // namespace

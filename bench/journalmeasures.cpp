// The receipt and rental journals opened for real, as their menu entries open
// them: from the window's show to its first screen of rows painted (the current
// year's, newest first). The server runs each journal's statement.

#include "measure.h"

#include "reports/receiptjournalwidget.h"
#include "reports/rentjournalwidget.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<StatementJournalWidget> window;

// Up to the rows shown, which arrive while the events run.
void waitForRows(const StatementJournalWidget &journal)
{
    while (journal.isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
}

void release()
{
    window.reset();
}

template<typename Journal>
Bench::Measure firstScreen(const QString &name)
{
    return {name, {},
        [](int) {
            window->show();
            waitForRows(*window);
        },
        [](int) { return Journal::statement(); }, true, {1000, 0, 1.5}, release,
        [](int) {
            window = std::make_unique<Journal>();
            window->resize(1600, 1000);
        },
        [](int) { release(); }};
}

const Bench::Registrar receipts(firstScreen<ReceiptJournalWidget>(QStringLiteral("receipt journal: first screen")));
const Bench::Registrar rentals(firstScreen<RentJournalWidget>(QStringLiteral("rental journal: first screen")));

} // namespace

// The receipt and rental journals opened for real, as their menu entries open
// them: from the window's show to its first screen of rows painted (the current
// year's, newest first). The server runs each journal's statement.

#include "measure.h"

#include "reports/receiptjournalwidget.h"
#include "reports/rentjournalwidget.h"

#include <QApplication>
#include <QEvent>
#include <QTableView>

#include <memory>

namespace {

std::unique_ptr<StatementJournalWidget> window;

// Notes the table's first paint once the rows are in.
class FirstPaint : public QObject
{
public:
    FirstPaint(const StatementJournalWidget &journal, QWidget *viewport)
        : journal(journal)
    {
        viewport->installEventFilter(this);
    }

    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // After the paint's own work, which the filter runs before.
        if (event->type() == QEvent::Paint && !journal.isReading())
            QMetaObject::invokeMethod(this, [this] { painted = true; }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    const StatementJournalWidget &journal;
};

// Up to the rows painted, which arrive while the events run.
void waitForRows(const StatementJournalWidget &journal)
{
    FirstPaint paint(journal, Bench::part<QTableView>(&journal, QStringLiteral("tableView"))->viewport());
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// The audit journal window opened for real: its first screen, the whole journal
// arriving while the window stays usable, the memory it then keeps, the first
// search after the journal arrived with a whole word typed at once (a paste, a
// quick typist), and later keys typed one at a time. The server's side reads the
// same rows, or runs a substring search over the descriptions, for comparison.

#include "measure.h"

#include "shell/audittablemodel.h"
#include "shell/auditwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <limits>
#include <memory>

namespace {

std::unique_ptr<AuditWidget> window;

std::unique_ptr<AuditWidget> newWindow()
{
    auto journal = std::make_unique<AuditWidget>();
    journal->resize(1600, 1000);
    return journal;
}

const AuditTableModel *modelOf(const AuditWidget &journal)
{
    const QTableView *view = Bench::part<QTableView>(&journal, QStringLiteral("tableView"));
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(view->model());
    return proxy ? dynamic_cast<const AuditTableModel *>(proxy->sourceModel()) : nullptr;
}

void waitForWholeJournal(const AuditWidget &journal)
{
    const AuditTableModel *model = modelOf(journal);
    while (model && !model->isComplete())
        QApplication::processEvents();
}

// A window shown with the whole journal arrived.
std::unique_ptr<AuditWidget> openedWindow()
{
    auto journal = newWindow();
    journal->show();
    waitForWholeJournal(*journal);
    return journal;
}

QLineEdit *searchField()
{
    return Bench::part<QLineEdit>(window.get(), QStringLiteral("searchField"));
}

void release()
{
    window.reset();
}

QString journalStatement(int count)
{
    return Bench::withValues(AuditTableModel::pageStatement, {{QStringLiteral(":id"), std::numeric_limits<int>::max()},
                                                              {QStringLiteral(":count"), count}});
}

QString searchStatement(const QString &text)
{
    return Bench::withValues(QStringLiteral("select id from audit where what ilike '%' || :text || '%'"),
                             {{QStringLiteral(":text"), text}});
}

const Bench::Registrar firstScreen({QStringLiteral("audit journal: first screen"), {},
    [](int) {
        window->show();
        QApplication::processEvents();
    },
    [](int) { return journalStatement(1000); }, true, {100, 0, 0}, release,
    [](int) { window = newWindow(); }, [](int) { release(); }});

const Bench::Registrar wholeJournal({QStringLiteral("audit journal: whole journal"), {},
    [](int) {
        window->show();
        waitForWholeJournal(*window);
    },
    [](int) { return journalStatement(std::numeric_limits<int>::max()); }, true, {0, 0, 1.5}, release,
    [](int) { window = newWindow(); }, [](int) { release(); }});

const Bench::ReadingRegistrar memory({QStringLiteral("audit journal: memory, whole journal"), {},
    [] {
        const double before = Bench::residentMb();
        const std::unique_ptr<AuditWidget> journal = openedWindow();
        return Bench::residentMb() - before;
    },
    QStringLiteral("MB"), 300});

// A surname the generated journal holds often.
const QString word = QStringLiteral("Иванов");

// The first search after the journal arrived: each run starts with the search field emptied.
const Bench::Registrar wholeWord({QStringLiteral("audit journal: first search, a whole word"),
    [] {
        window = openedWindow();
        return searchField() != nullptr;
    },
    [](int) {
        searchField()->setText(word);
        QApplication::processEvents();
    },
    [](int) { return searchStatement(word); }, true, {200, 0, 0}, release,
    [](int) {
        searchField()->clear();
        QApplication::processEvents();
    }});

// One key as a person types it, up to the view having taken the filtered rows.
void typeKey(const QString &text)
{
    Bench::typeKey(searchField(), text);
}

// Each run types one letter of a surname after its first, the letters before it already typed.
const QString typed = QStringLiteral("Медведева");

int position(int run)
{
    return 1 + run % (typed.size() - 1);
}

const Bench::Registrar laterKey({QStringLiteral("audit journal: later search key"),
    [] {
        window = openedWindow();
        return searchField() != nullptr;
    },
    [](int run) { typeKey(typed.mid(position(run), 1)); },
    [](int run) { return searchStatement(typed.left(position(run) + 1)); }, true, {100, 0, 0}, release,
    [](int run) {
        searchField()->setText(typed.left(position(run)));
        QApplication::processEvents();
    }});

} // namespace

// The audit journal window opened for real over the generated journal with a
// flood added, as an insider with the program's login could have written it:
// ten thousand entries of 20 000 characters, the newest. Timed: its first
// screen, a whole word set in its search at once (a paste, a quick typist),
// later keys typed one at a time, and the next page read as the list scrolls
// to its end; read: the most memory the window took meanwhile. The server's
// side runs the same page statements.

#include "measure.h"

#include "shell/auditselection.h"
#include "shell/audittablemodel.h"
#include "shell/auditwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

namespace {

// The flood's entries begin so; its texts are random hexadecimal digits, which
// the server cannot compress.
const QString floodMark = QStringLiteral("Заполнение журнала ");
constexpr int floodEntries = 10000;
constexpr int floodLength = 20000;

bool floodPlanted()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("select count(*) from audit where what like '%1%'").arg(floodMark))
           && query.next() && query.value(0).toInt() == floodEntries;
}

// Written by the benchmark's superuser, as the newest entries of a user of the
// generated data; once, and kept for the audit measures that follow.
bool plantFlood()
{
    if (floodPlanted())
        return true;
    QSqlQuery query;
    if (query.exec(QStringLiteral(
            "insert into audit (date, who, wher, what)"
            " select localtimestamp - n * interval '1 second', (select min(id) from users where id > 0), 'Проживание',"
            " left('%1' || (select string_agg(encode(gen_random_bytes(1024), 'hex'), '')"
            "               from generate_series(1, 10 + 0 * n)), %2)"
            " from generate_series(1, %3) n")
                       .arg(floodMark)
                       .arg(floodLength)
                       .arg(floodEntries)))
        return true;
    throw Bench::Failed(QStringLiteral("the flood was not planted: ") + query.lastError().text());
}

void removeFlood()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("delete from audit where what like '%1%'").arg(floodMark)))
        throw Bench::Failed(QStringLiteral("the flood was not removed: ") + query.lastError().text());
}

std::unique_ptr<AuditWidget> window;

std::unique_ptr<AuditWidget> newWindow()
{
    auto journal = std::make_unique<AuditWidget>();
    journal->resize(1600, 1000);
    return journal;
}

std::unique_ptr<AuditWidget> openedWindow()
{
    auto journal = newWindow();
    journal->show();
    QApplication::processEvents();
    return journal;
}

QTableView *viewOf(const AuditWidget &journal)
{
    return Bench::part<QTableView>(&journal, QStringLiteral("tableView"));
}

QLineEdit *searchField()
{
    return Bench::part<QLineEdit>(window.get(), QStringLiteral("searchField"));
}

void release()
{
    window.reset();
}

// The server's statements of the page the window reads with that search,
// after the entry of that id when one is given: for the first page of a
// search, the users it names and the page.
QString pageStatements(const QString &search, std::optional<qint64> after = std::nullopt)
{
    AuditSelection selection;
    selection.setSearch(search);
    QStringList statements;
    if (!search.isEmpty()) {
        const QString users = Bench::withValues(selection.usersStatement(), selection.usersValues());
        QSqlQuery query;
        if (!query.exec(users) || !query.next())
            throw Bench::Failed(QStringLiteral("the users of the search were not read: ") + query.lastError().text());
        selection.setUsers(query.value(0).toString());
        if (!after)
            statements << users;
    }
    statements << Bench::withValues(selection.statement(after.has_value()),
                                    selection.values(after, AuditTableModel::pageSize));
    return Bench::each(statements);
}

const Bench::Registrar firstScreen({QStringLiteral("audit journal: first screen"), plantFlood,
    [](int) {
        window->show();
        QApplication::processEvents();
    },
    [](int) { return pageStatements(QString()); }, true, {100, 0, 0}, release,
    [](int) { window = newWindow(); }, [](int) { release(); }});

// A surname the generated journal holds often.
const QString word = QStringLiteral("Иванов");

// The first search in the window: each run starts with the search field emptied.
const Bench::Registrar wholeWord({QStringLiteral("audit journal: first search, a whole word"),
    [] {
        plantFlood();
        window = openedWindow();
        return searchField() != nullptr;
    },
    [](int) {
        searchField()->setText(word);
        QApplication::processEvents();
    },
    [](int) { return pageStatements(word); }, true, {200, 0, 0}, release,
    [](int) {
        searchField()->clear();
        QApplication::processEvents();
    }});

// Each run types one letter of a surname after its first, the letters before it already typed.
const QString typed = QStringLiteral("Медведева");

int position(int run)
{
    return 1 + run % (typed.size() - 1);
}

const Bench::Registrar laterKey({QStringLiteral("audit journal: later search key"),
    [] {
        plantFlood();
        window = openedWindow();
        return searchField() != nullptr;
    },
    [](int run) { Bench::typeKey(searchField(), typed.mid(position(run), 1)); },
    [](int run) { return pageStatements(typed.left(position(run) + 1)); }, true, {100, 0, 0}, release,
    [](int run) {
        searchField()->setText(typed.left(position(run)));
        QApplication::processEvents();
    }});

// The list scrolled to its end: the next page arrives. Each run scrolls one
// page further; the server reads the page after the same entry.
qint64 lastShownId()
{
    const QAbstractItemModel *model = viewOf(*window)->model();
    return model->index(model->rowCount() - 1, 0).data().toLongLong();
}

qint64 scrolledFrom = 0;

const Bench::Registrar nextPage({QStringLiteral("audit journal: next page on scrolling"),
    [] {
        plantFlood();
        window = openedWindow();
        return true;
    },
    [](int) {
        QScrollBar *scroll = viewOf(*window)->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        QApplication::processEvents();
        if (lastShownId() == scrolledFrom)
            throw Bench::Failed(QStringLiteral("no page arrived on scrolling"));
    },
    [](int) { return pageStatements(QString(), scrolledFrom); }, true, {100, 0, 0}, release,
    [](int) { scrolledFrom = lastShownId(); }});

// The window's life over the flooded journal: opened, searched, scrolled a
// hundred pages down and a flood's entry shown whole below the list. The flood
// goes afterwards.
const Bench::ReadingRegistrar memory({QStringLiteral("audit journal: peak memory, flooded journal"), plantFlood,
    [] {
        const double before = Bench::residentMb();
        Bench::resetPeak();
        {
            const std::unique_ptr<AuditWidget> journal = openedWindow();
            QTableView *view = viewOf(*journal);
            view->setCurrentIndex(view->model()->index(0, 4));
            QApplication::processEvents();
            QLineEdit *search = Bench::part<QLineEdit>(journal.get(), QStringLiteral("searchField"));
            search->setText(word);
            QApplication::processEvents();
            search->clear();
            for (int page = 0; page < 100; ++page) {
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
                QApplication::processEvents();
            }
        }
        const double peak = Bench::peakResidentMb() - before;
        removeFlood();
        return peak;
    },
    QStringLiteral("MB"), 50});

} // namespace

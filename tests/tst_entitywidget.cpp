/*
 * Drives an entity list window through its handlers, toolbar actions, dialogs and questions, then
 * compares what the database stores, what the audit journal gained and what the view shows.
 * NamedWindow joins EntityWidget to a repository and to NameDialog, which logs calls the window
 * makes on it. A modal dialog holds up the call that opened it, so its answer must be queued with
 * a ModalDriver before the action starts. For each test init clears the tables, notes the last
 * audit id and builds a new window. newEntries counts from that id, so a test whose own setup
 * writes to the journal has to move it first.
 */
#include "data/organizationinfos.h"
#include "data/positions.h"
#include "platform/printpreview.h"
#include "framework/entitywidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>
#include "modelcheck.h"

#include <QtTest>

namespace {

// An edit dialog of a named entity that records the protocol calls it gets.
// Its entity carries a stray id, which the window must never store.
template<typename T>
class NameDialog : public EntityDialog<T>
{
public:
    NameDialog()
    {
        auto *layout = new QVBoxLayout(this);
        // answerDialog sees the dialog only as a QWidget and finds the field by this object name.
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(name);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        // A button box only emits signals. Without these two connections a click would not end the
        // dialog, and the call that opened it would not return.
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    void fromIndex(const QModelIndex &index) override
    {
        calls.append(QStringLiteral("fromIndex"));
        // Takes the name from column 1 of the row, whichever column the index points to.
        name->setText(index.sibling(index.row(), 1).data().toString());
    }
    // Unlike fromIndex, clear and fetch, this leaves no mark in calls, so comparing that list says
    // nothing about it.
    void fromEntity(const T &entity) override { name->setText(entity.getName()); }
    T toEntity() const override
    {
        T entity;
        entity.setName(name->text());
        // The id of the edited row does not travel through the dialog; the window has to put the
        // right one in before it stores.
        entity.setId(strayId);
        return entity;
    }
    void clear() override
    {
        calls.append(QStringLiteral("clear"));
        name->clear();
    }
    void fetch() override { calls.append(QStringLiteral("fetch")); }

    static constexpr int strayId = 999999;
    // Built by its initializer, so it exists before the constructor body uses it. The dialog is
    // its parent and deletes it.
    QLineEdit *name = new QLineEdit(this);
    QStringList calls;
};

// Opens up the parts of EntityWidget that the tests need. The base depends on T, so its members
// have to be reached through this->.
template<typename T, typename Repo>
class NamedWindow : public EntityWidget<T>
{
public:
    NamedWindow(Repo *repository, const QString &node)
        : EntityWidget<T>(nullptr, repository, new NameDialog<T>)
    {
        this->setPermissionNode(node);
        // The window's table and its search proxy, held to the model contract.
        rowsTester = checkModel(this->model);
        proxyTester = checkModel(&this->proxy);
    }

    // The cast holds because the constructor above hands the base a NameDialog<T> and nothing here
    // replaces it.
    NameDialog<T> *editor() const { return static_cast<NameDialog<T> *>(this->dialog); }
    QTableView *view() const { return this->primaryView(); }
    QAbstractItemModel *rows() const { return this->model; }

    // As members of the derived class, both testers are destroyed before the base part of the
    // window, and so before the proxy they watch.
    std::unique_ptr<QAbstractItemModelTester> rowsTester;
    std::unique_ptr<QAbstractItemModelTester> proxyTester;
    // Gives null for a name no action has, and the callers use the result at once, so the names
    // must match those in the window. The word template is needed because the base depends on T.
    QAction *action(const char *name) const { return this->template findChild<QAction *>(QLatin1String(name)); }
    // The index of the row, as the view shows it, whose name is given.
    QModelIndex shownRow(const QString &name, int column = 0) const
    {
        // Searches the model of the view, with filter and sorting applied. A row that is filtered
        // out gives an invalid index, and of two equal names the first one shown wins. An index
        // taken before a reload must not be used after it.
        const QAbstractItemModel *shown = view()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, 1).data().toString() == name)
                return shown->index(row, column);
        return QModelIndex();
    }
};

using PositionsWindow = NamedWindow<Position, Positions>;

// The fields stand in the order of the columns selected by newEntries, which fills them by
// position.
struct Entry
{
    QString location;
    QString description;
    int who;
};

// Fills the dialog that comes up and presses OK, or Cancel for an empty name.
// A dialog whose write failed stays open with its input (keptOpen says so);
// its user then cancels it.
void answerDialog(ModalDriver &driver, const QString &name, QString *prefilled = nullptr, bool *keptOpen = nullptr)
{
    // The lambda runs only after answerDialog has returned, hence the captures by value. What
    // prefilled and keptOpen point to must live until the dialog has been answered.
    driver.onNextModal([name, prefilled, keptOpen](QWidget *modal) {
        auto *field = modal->findChild<QLineEdit *>(QStringLiteral("name"));
        // Has to be read before the next step overwrites what the window put into the field.
        if (prefilled)
            *prefilled = field->text();
        field->setText(name);
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        buttons->button(name.isEmpty() ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
        // click() runs the connected slots before it returns, so by now the store has been tried:
        // a dialog that is still visible was refused, and its text must be the one typed.
        if (keptOpen)
            *keptOpen = modal->isVisible() && field->text() == name;
        // Without this the dialog would stay up and the call under test would never come back.
        if (modal->isVisible())
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
}

void answerQuestion(ModalDriver &driver, QDialogButtonBox::StandardButton answer, QString *question = nullptr)
{
    driver.onNextModal([answer, question](QWidget *modal) {
        // The text is copied before the click, while the question is certain to be there still.
        if (question)
            *question = modal->findChild<QLabel *>(QStringLiteral("label"))->text();
        modal->findChild<QDialogButtonBox *>()->button(answer)->click();
    });
}

} // namespace

// The entity list window over the positions on the real server: each change is
// stored, journaled and reloaded, and refused without the write right.
class TestEntityWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addStoresJournalsAndReloads();
    void addCancelledChangesNothing();
    void failedStoreIsNeitherJournaledNorReloaded_data();
    void failedStoreIsNeitherJournaledNorReloaded();
    void editStoresTheRowThatWasPicked();
    void duplicateStoresANewRow();
    void deleteGoesOnPastAFailure();
    void deleteWhereEveryRemovalFails();
    void deleteOfNoRowsAsksForNone();
    void deleteDeclinedKeepsTheRows();
    void deleteFromTheToolbar();
    void writesAreRefusedWithoutTheRight();
    void searchMatchesYoAndYe_data();
    void searchMatchesYoAndYe();
    void printHandsOverEveryRow();
    void defaultTitleIsTheClassName();

private:
    int createPosition(const QString &name) const;
    QStringList positionNames() const;
    QList<Entry> newEntries() const;
    void expectSortedById() const;

    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<PositionsWindow> window;
    int lastEntry = 0;
};

void TestEntityWidget::initTestCase()
{
    // Registers the icons by hand, which Qt requires when a resource is linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // One login serves the whole suite; init renews only the rights and the window.
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestEntityWidget::init()
{
    // The order matters: ph_person_work refers to positions, and the server refuses to remove a
    // position that is in use, so positions are cleared last.
    for (const char *table : {"ph_person_work", "ph_person", "positions"})
        QVERIFY(TestDatabase::run(QStringLiteral("delete from %1").arg(QLatin1String(table))).isActive());
    // An empty audit table gives null for max(id); coalesce turns it into 0, so that every later
    // entry counts as new.
    lastEntry = TestDatabase::value(QStringLiteral("select coalesce(max(id), 0) from audit")).toInt();
    // Restores the rights that an earlier test may have taken away. The window reads them in
    // handlePermissionUpdate, so the grant has to come first.
    QVERIFY(user->grant(QStringLiteral("positions"), true, true));
    window = std::make_unique<PositionsWindow>(Positions::instance(), QStringLiteral("positions"));
    window->handlePermissionUpdate();
}

void TestEntityWidget::cleanup()
{
    // Removes the window together with its dialog and testers before init changes the tables for
    // the next test.
    window.reset();
}

int TestEntityWidget::createPosition(const QString &name) const
{
    Position position(name, -1);
    const TestDatabase::SystemScope fixture; // whatever the logged user may
    // The id is read after create, which has by then replaced the initial -1 with the one the
    // server gave. A failed create gives -1.
    return Positions::instance()->create(position) ? position.getId() : -1;
}

// Asks the repository and not the window, so a test sees what was stored whatever the view shows.
// Sorting makes the result independent of the order of the rows.
QStringList TestEntityWidget::positionNames() const
{
    QStringList names;
    for (const Position &position : Positions::instance()->all(false))
        names.append(position.getName());
    names.sort();
    return names;
}

QList<Entry> TestEntityWidget::newEntries() const
{
    // Entries come back in the order they were written, so at(0) is the earliest since lastEntry.
    SafeSqlQuery query;
    // The window's own entries, not the server's of every row it stores and of the rights the suite changes.
    query.prepare(QStringLiteral("select wher, what, who from audit where id > :last"
                                 " and wher in (select l.wher from journal_locations l) order by id"));
    query.bindValue(QStringLiteral(":last"), lastEntry);
    QList<Entry> entries;
    if (query.safeExec())
        while (query.next())
            entries.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt()});
    return entries;
}

// Several callers sort by name first, so finding the header back at column 0, ascending, shows
// that the window restored it after the change. The ids are compared as numbers and strictly, so a
// row shown twice fails too. A failed check returns only from this helper, but still counts
// against the running test.
void TestEntityWidget::expectSortedById() const
{
    QCOMPARE(window->view()->horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(window->view()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    const QAbstractItemModel *shown = window->view()->model();
    for (int row = 1; row < shown->rowCount(); ++row)
        QVERIFY(shown->index(row - 1, 0).data().toInt() < shown->index(row, 0).data().toInt());
}

void TestEntityWidget::addStoresJournalsAndReloads()
{
    createPosition(QStringLiteral("Бухгалтер"));
    window->handleOpen();
    // A sort order the window has to give up again: the new row must be shown in a list sorted by
    // id.
    window->view()->sortByColumn(1, Qt::DescendingOrder);
    ModalDriver driver;
    answerDialog(driver, QStringLiteral("Инженер"));

    // Returns only after the dialog has closed, so everything below sees the finished operation.
    window->action("actionAdd")->trigger();

    QVERIFY(driver.acted());
    // A new entry starts from a cleared dialog, and only then are its lists fetched.
    QCOMPARE(window->editor()->calls, QStringList({"clear", "fetch"}));
    QCOMPARE(positionNames(), QStringList({"Бухгалтер", "Инженер"}));
    const QModelIndex added = window->shownRow(QStringLiteral("Инженер"));
    QVERIFY(added.isValid());
    // Column 0 holds the id. It must be the one the server gave, not the stray one from toEntity,
    // and the journal text below has to name the same.
    const int id = added.data().toInt();
    QVERIFY(id != NameDialog<Position>::strayId);
    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().location, QStringLiteral("Должности"));
    QCOMPARE(entries.first().description, QStringLiteral("Добавлено: Object [ID = %1, Название = Инженер]").arg(id));
    QCOMPARE(entries.first().who, user->id());
    expectSortedById();
}

void TestEntityWidget::addCancelledChangesNothing()
{
    createPosition(QStringLiteral("Бухгалтер"));
    window->handleUpdate();
    // Created after handleUpdate, so the first load is not counted and any reset seen comes from
    // the add.
    QSignalSpy resets(window->rows(), &QAbstractItemModel::modelReset);
    ModalDriver driver;
    // An empty name makes answerDialog press Cancel.
    answerDialog(driver, QString());

    QVERIFY(!window->handleAdd());

    QVERIFY(driver.acted());
    QCOMPARE(positionNames(), QStringList{"Бухгалтер"});
    QVERIFY(newEntries().isEmpty());
    QCOMPARE(resets.count(), 0);
}

void TestEntityWidget::failedStoreIsNeitherJournaledNorReloaded_data()
{
    // The three ways that lead to a store through the dialog; the test picks the handler by this
    // word.
    QTest::addColumn<QString>("operation");
    QTest::newRow("add") << "add";
    QTest::newRow("edit") << "edit";
    QTest::newRow("duplicate") << "duplicate";
}

// With the table gone, every store fails after the one SQL error box, and its
// dialog stays open with what was typed.
void TestEntityWidget::failedStoreIsNeitherJournaledNorReloaded()
{
    QFETCH(QString, operation);
    createPosition(QStringLiteral("Бухгалтер"));
    window->handleUpdate();
    // Taken while the table still exists. It stays usable because nothing reloads the model before
    // the handler is called.
    const QModelIndex row = window->shownRow(QStringLiteral("Бухгалтер"));
    QSignalSpy resets(window->rows(), &QAbstractItemModel::modelReset);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table positions rename to positions_away")));
    // Catches the error box, which would otherwise wait for a user.
    MessageRecorder boxes;
    ModalDriver driver;
    bool keptOpen = false;
    answerDialog(driver, QStringLiteral("Кассир"), nullptr, &keptOpen);

    // Starts as true, so that only a handler reporting failure can satisfy the check below.
    bool stored = true;
    if (operation == QLatin1String("add"))
        stored = window->handleAdd();
    else if (operation == QLatin1String("edit"))
        stored = window->handleEdit(row);
    else
        stored = window->handleDuplicate(row);
    // Comes before the checks: a failed one would leave the suite without its table, and
    // positionNames needs the table as well.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table positions_away rename to positions")));

    QVERIFY(!stored);
    QVERIFY(keptOpen);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QVERIFY(newEntries().isEmpty());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(positionNames(), QStringList{"Бухгалтер"});
}

// In a filtered, re-sorted view the id comes from the row the user picked.
void TestEntityWidget::editStoresTheRowThatWasPicked()
{
    createPosition(QStringLiteral("Механик"));
    const int yardKeeper = createPosition(QStringLiteral("Дворник"));
    createPosition(QStringLiteral("Сторож"));
    createPosition(QStringLiteral("Вахтёр"));
    window->handleUpdate();
    // Three of the four names contain this letter; "Механик" does not and drops out, so rows of
    // the view and rows of the table no longer match by number.
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("р"));
    window->view()->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(window->view()->model()->rowCount(), 3);
    window->view()->selectionModel()->select(window->shownRow(QStringLiteral("Дворник")),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalDriver driver;
    QString prefilled;
    answerDialog(driver, QStringLiteral("Дворник старший"), &prefilled);

    window->action("actionEdit")->trigger();

    QVERIFY(driver.acted());
    QCOMPARE(prefilled, QStringLiteral("Дворник"));
    // An edit fetches first and then fills the fields, so a dialog with choice lists would have
    // them loaded before a value is picked. There is no clear, unlike when adding.
    QCOMPARE(window->editor()->calls, QStringList({"fetch", "fromIndex"}));
    QCOMPARE(positionNames(), QStringList({"Вахтёр", "Дворник старший", "Механик", "Сторож"}));
    // The old id carrying the new name proves an update in place; the four names above rule out an
    // extra row.
    QCOMPARE(Positions::instance()->byId(yardKeeper, false)->getName(), QStringLiteral("Дворник старший"));
    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().location, QStringLiteral("Должности"));
    QCOMPARE(entries.first().description,
             QStringLiteral("Отредактировано: Object [ID = %1, Название = Дворник старший]").arg(yardKeeper));
    expectSortedById();
}

void TestEntityWidget::duplicateStoresANewRow()
{
    const int watchman = createPosition(QStringLiteral("Сторож"));
    createPosition(QStringLiteral("Механик"));
    window->handleUpdate();
    window->view()->selectionModel()->select(window->shownRow(QStringLiteral("Сторож")),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalDriver driver;
    QString prefilled;
    answerDialog(driver, QStringLiteral("Сторож ночной"), &prefilled);

    window->action("actionCopy")->trigger();

    QVERIFY(driver.acted());
    // The copy starts from the values of the picked row, and the name typed over them must not
    // reach the original, which is still in the list below.
    QCOMPARE(prefilled, QStringLiteral("Сторож"));
    QCOMPARE(positionNames(), QStringList({"Механик", "Сторож", "Сторож ночной"}));
    const int copy = window->shownRow(QStringLiteral("Сторож ночной")).data().toInt();
    // The copy needs an id of its own: with the original's it would have overwritten that row, and
    // the stray one must not be stored here either.
    QVERIFY(copy != watchman && copy != NameDialog<Position>::strayId);
    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().location, QStringLiteral("Должности"));
    QCOMPARE(entries.first().description,
             QStringLiteral("Дубликат: Object [ID = %1, Название = Сторож ночной]").arg(copy));
    expectSortedById();
}

// The second position is still someone's, so the server refuses its removal.
void TestEntityWidget::deleteGoesOnPastAFailure()
{
    const int cook = createPosition(QStringLiteral("Повар"));
    const int driverId = createPosition(QStringLiteral("Водитель"));
    const int guard = createPosition(QStringLiteral("Охранник"));
    // Adds a person and, under the same id, a work record that holds the position, all in one
    // statement. This reference is what makes the server refuse the removal.
    QVERIFY(TestDatabase::run(QStringLiteral("with p as (insert into ph_person (surname) values ('Петров') returning id)"
                                             " insert into ph_person_work (id, position) select id, %1 from p")
                                  .arg(driverId))
                .isActive());
    // The server journals the person it gave the position to; the window's entries come after.
    lastEntry = TestDatabase::value(QStringLiteral("select max(id) from audit")).toInt();
    window->handleUpdate();
    window->view()->sortByColumn(1, Qt::AscendingOrder);
    // The refused position stands in the middle, so the removal of the third shows that the loop
    // went on after the failure. The order of this list, not the order in the view, decides the
    // order of the journal entries.
    const QModelIndexList rows{window->shownRow(QStringLiteral("Повар")), window->shownRow(QStringLiteral("Водитель")),
                               window->shownRow(QStringLiteral("Охранник"))};
    QSignalSpy resets(window->rows(), &QAbstractItemModel::modelReset);
    MessageRecorder boxes;
    ModalDriver driver;
    QString question;
    answerQuestion(driver, QDialogButtonBox::Yes, &question);

    // True although one removal failed: it is enough that something was deleted.
    QVERIFY(window->handleDelete(rows));

    // The question counts the rows that were handed over, before it is known which of them can be
    // removed.
    QCOMPARE(question, QStringLiteral("Удалить запись (3) ?"));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(positionNames(), QStringList{"Водитель"});
    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).description, QStringLiteral("Удалено: Object [ID = %1, Название = Повар]").arg(cook));
    QCOMPARE(entries.at(1).description, QStringLiteral("Удалено: Object [ID = %1, Название = Охранник]").arg(guard));
    QCOMPARE(entries.at(1).location, QStringLiteral("Должности"));
    // One reload for the whole batch, not one for each removed row.
    QCOMPARE(resets.count(), 1);
    expectSortedById();
}

void TestEntityWidget::deleteWhereEveryRemovalFails()
{
    const int driverId = createPosition(QStringLiteral("Водитель"));
    QVERIFY(TestDatabase::run(QStringLiteral("with p as (insert into ph_person (surname) values ('Петров') returning id)"
                                             " insert into ph_person_work (id, position) select id, %1 from p")
                                  .arg(driverId))
                .isActive());
    // Skips the journal entries that the setup above caused, so the check for no new entries
    // concerns the window alone.
    lastEntry = TestDatabase::value(QStringLiteral("select max(id) from audit")).toInt();
    window->handleUpdate();
    QSignalSpy resets(window->rows(), &QAbstractItemModel::modelReset);
    MessageRecorder boxes;
    ModalDriver driver;
    answerQuestion(driver, QDialogButtonBox::Yes);

    // With nothing removed the result is false, and there is neither a journal entry nor a reload,
    // in contrast to the partly successful case above.
    QVERIFY(!window->handleDelete({window->shownRow(QStringLiteral("Водитель"))}));

    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(positionNames(), QStringList{"Водитель"});
    QVERIFY(newEntries().isEmpty());
    QCOMPARE(resets.count(), 0);
}

void TestEntityWidget::deleteOfNoRowsAsksForNone()
{
    ModalDriver driver;
    QString question;
    answerQuestion(driver, QDialogButtonBox::Yes, &question);
    // An empty list is not turned away beforehand: the question still comes up, with the number 0,
    // and even Yes then reports that nothing was deleted.
    QVERIFY(!window->handleDelete({}));
    QCOMPARE(question, QStringLiteral("Удалить запись (0) ?"));
}

void TestEntityWidget::deleteDeclinedKeepsTheRows()
{
    createPosition(QStringLiteral("Повар"));
    window->handleUpdate();
    ModalDriver driver;
    answerQuestion(driver, QDialogButtonBox::No);
    // The row handed over is valid and the right is granted, so only the answer No can hold the
    // removal back.
    QVERIFY(!window->handleDelete({window->shownRow(QStringLiteral("Повар"))}));
    QVERIFY(driver.acted());
    QCOMPARE(positionNames(), QStringList{"Повар"});
    QVERIFY(newEntries().isEmpty());
}

void TestEntityWidget::deleteFromTheToolbar()
{
    createPosition(QStringLiteral("Повар"));
    const int waiter = createPosition(QStringLiteral("Официант"));
    window->handleUpdate();
    // Here the rows come from the selection in the view, where the tests above pass them to
    // handleDelete directly.
    window->view()->selectionModel()->select(window->shownRow(QStringLiteral("Официант")),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalDriver driver;
    answerQuestion(driver, QDialogButtonBox::Yes);

    window->action("actionDelete")->trigger();

    QCOMPARE(positionNames(), QStringList{"Повар"});
    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().description, QStringLiteral("Удалено: Object [ID = %1, Название = Официант]").arg(waiter));
    // The table of the window itself has shrunk as well, so it was reloaded after the removal.
    QCOMPARE(window->rows()->rowCount(), 1);
}

void TestEntityWidget::writesAreRefusedWithoutTheRight()
{
    createPosition(QStringLiteral("Повар"));
    window->handleUpdate();
    // Only the last argument, the write right, changes from what init grants. The rows are loaded
    // already, and the window learns of the change through handlePermissionUpdate.
    QVERIFY(user->grant(QStringLiteral("positions"), true, false));
    window->handlePermissionUpdate();
    for (const char *name : {"actionAdd", "actionDelete", "actionEdit", "actionCopy"})
        QVERIFY2(!window->action(name)->isEnabled(), name);

    const QModelIndex row = window->shownRow(QStringLiteral("Повар"), 1);
    // Selects a row first, so that a refusal cannot come from there being nothing to work on.
    window->view()->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ModalDriver guard; // should a dialog come up after all, it is closed and the test fails
    guard.onNextModal([](QWidget *modal) { modal->close(); }, 2000);
    // These calls and the double click bypass the disabled actions, so the window must check the
    // right in these paths too.
    window->invokeAdd();
    window->invokeEdit();
    window->invokeDuplicate();
    window->invokeDelete();
    emit window->view()->doubleClicked(row);

    QVERIFY(!guard.acted());
    // Not even fetch was called, so the refusal comes before the dialog is prepared.
    QVERIFY(window->editor()->calls.isEmpty());
    QCOMPARE(positionNames(), QStringList{"Повар"});
    QVERIFY(newEntries().isEmpty());
}

void TestEntityWidget::searchMatchesYoAndYe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // "Кладовщик" contains neither letter and is therefore missing from every list. The search
    // treats the two letters as one in both directions: "тер" also finds the "тёр" in "Полотёр".
    QTest::newRow("ё finds е") << "ё" << QStringList({"Вахтер", "Вахтёр", "Полотёр"});
    QTest::newRow("е finds ё") << "тер" << QStringList({"Вахтер", "Вахтёр", "Полотёр"});
    QTest::newRow("upper Ё") << "ВАХТЁР" << QStringList({"Вахтер", "Вахтёр"});
    // The text is read as a regular expression, and an open bracket without its partner makes it
    // invalid. The view then shows no rows.
    QTest::newRow("unreadable expression") << "вахт(" << QStringList();
}

void TestEntityWidget::searchMatchesYoAndYe()
{
    QFETCH(QString, text);
    for (const char *name : {"Вахтер", "Вахтёр", "Полотёр", "Кладовщик"})
        createPosition(QString::fromUtf8(name));
    window->handleUpdate();
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(text);
    QStringList shown;
    for (int row = 0; row < window->view()->model()->rowCount(); ++row)
        shown.append(window->view()->model()->index(row, 1).data().toString());
    // QString sorts by character code, which puts "Вахтер" before "Вахтёр"; the expected lists are
    // written in that order.
    shown.sort();
    QTEST(shown, "shown");
}

void TestEntityWidget::printHandsOverEveryRow()
{
    for (const char *name : {"Повар", "Официант", "Бармен"})
        createPosition(QString::fromUtf8(name));
    window->handleUpdate();
    // The filter leaves one row in the view, yet all three are expected on paper: printing ignores
    // the search.
    window->findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("повар"));
    QStringList printed;
    // Takes the place of the preview and receives the finished document. The text is copied out
    // here, as the document is only lent for the call. A failed check inside returns from the
    // lambda, not from the test.
    PrintPreview::setRunner([&printed](QTextDocument &document, QWidget *) {
        // The table is expected as the first frame below the root; the cast gives null for any
        // other kind of frame.
        const auto *table = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
        QVERIFY(table);
        QCOMPARE(table->columns(), 2);
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, 1);
            // A table cell has no call that returns its text, so a cursor selects from its first
            // to its last position.
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            printed.append(cursor.selectedText());
        }
    });
    window->action("actionPrint")->trigger();
    // The runner refers to the local list, so it must be gone before the test returns.
    PrintPreview::setRunner({});
    QCOMPARE(printed.first(), QStringLiteral("Название"));
    // Row 0 of the printed table is the header. It is taken off before sorting, which would
    // otherwise mix it in with the names.
    printed.removeFirst();
    printed.sort();
    QCOMPARE(printed, QStringList({"Бармен", "Официант", "Повар"}));
}

// A repository without a title of its own journals under the entity's class name.
void TestEntityWidget::defaultTitleIsTheClassName()
{
    // init grants the right to positions only, and without the write right for this node the add
    // would be refused.
    QVERIFY(user->grant(QStringLiteral("org_info"), true, true));
    NamedWindow<OrganizationInfo, OrganizationInfos> units(OrganizationInfos::instance(), QStringLiteral("org_info"));
    units.handlePermissionUpdate();
    ModalDriver driver;
    answerDialog(driver, QStringLiteral("Общежитие"));

    QVERIFY(units.handleAdd());

    const QList<Entry> entries = newEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().location, QStringLiteral("OrganizationInfo"));
    // Only the beginning is compared, up to the point where the id follows, since this test does
    // not look the id up.
    QVERIFY(entries.first().description.startsWith(QStringLiteral("Добавлено: Object [ID = ")));
}

QTEST_MAIN(TestEntityWidget)
#include "tst_entitywidget.moc"

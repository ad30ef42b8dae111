/*
 * Drives the property, programme and stream windows and their edit dialogs through real widgets,
 * then checks the entities the dialogs give back and the rows that reach the database.
 * initTestCase opens the database, logs a user in and stores one paid and one unpaid programme,
 * which later tests use as known input. Rows created by the tests are left in place, apart from
 * the programme deleted in programmeInUseStays, so rows are looked up by id or name and never by
 * position. A modal dialog blocks its caller, so each test hands ModalDriver a callback before the
 * call that opens the dialog; message boxes are collected in one shared recorder.
 */
#include "data/curriculums.h"
#include "data/properties.h"
#include "data/streams.h"
#include "editors/curriculumsdialog.h"
#include "editors/curriculumstablemodel.h"
#include "editors/curriculumswidget.h"
#include "editors/propertydialog.h"
#include "editors/propertywidget.h"
#include "editors/streamsdialog.h"
#include "editors/streamswidget.h"
#include "framework/amountfield.h"
#include "framework/cells.h"
#include "framework/moneyformatdelegate.h"
#include "framework/repositorytablemodel.h"
#include "framework/yesnodelegate.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "pickers/curriculumselectoredit.h"
#include "platform/clock.h"
#include "shell/mainwindow.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// The property, programme and stream windows with their edit dialogs, against the real server.
class TestProgrammeEditors : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the rest, and init and cleanup around each test, or
    // around each data row where a test has a _data slot of the same name. It runs the tests in
    // the order declared here.
    void initTestCase();
    void init();
    void cleanup();

    void windowsOpenFromEntries_data();
    void windowsOpenFromEntries();
    void delegatesShowRealRows();
    void propertySearch_data();
    void propertySearch();

    void propertyDefaultsAndValidation();
    void propertyRoundTrip_data();
    void propertyRoundTrip();
    void propertyCostText_data();
    void propertyCostText();

    void curriculumDefaultsAndPaidRule();
    void curriculumRoundTrip_data();
    void curriculumRoundTrip();
    void curriculumUnpaidCostKept();
    void curriculumKeepsItsOwnExternalId();
    void curriculumEditAfterOneWithExternalId();
    void curriculumValidation();

    void streamDefaultsOnPinnedClock();
    void streamPriceRowFollowsPick();
    void streamRoundTrip();
    void streamValidation_data();
    void streamValidation();
    void streamWithoutProgrammeRefused();
    void programmeInUseStays();

private:
    // Shared by all tests and emptied in init, so a count read in a test covers the current data
    // row only.
    MessageRecorder boxes;
    // Held by pointer because the user can be made only once the database is open. Permissions
    // granted through it outlast a test, so a test that narrows them has to restore them.
    std::unique_ptr<LoggedUser> user;
    // Stored by initTestCase. Both start with the id -1 and carry their database id after create,
    // which is what the lookups by getId() depend on.
    Curriculum paid;
    Curriculum unpaid;
};

namespace {

// Reaches the delegates' protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    // Works on any delegate derived from QStyledItemDelegate; the cast is not checked at run time,
    // so another kind must not be passed.
    static QString text(const QAbstractItemDelegate *delegate, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        // Naming the protected method through OptionReader is what gives access to it. As
        // OptionReader does not override it, the pointer has the base class's type and can be
        // applied to a delegate of another class; the call is still virtual, so the delegate's own
        // version fills the option.
        const auto *styled = static_cast<const QStyledItemDelegate *>(delegate);
        (styled->*(&OptionReader::initStyleOption))(&option, index);
        return option.text;
    }
};

// Searches the whole tree below the parent by object name and gives null when nothing fits.
// Callers use the result unchecked, so renaming a widget in a dialog means changing the name here
// too.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

QCheckBox *box(QWidget *dialog, const char *name)
{
    return dialog->findChild<QCheckBox *>(QLatin1String(name));
}

// click() runs the connected handlers before it returns, so a caller can look at the dialog's
// visibility right after this to learn whether the input was accepted.
void pressOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

void pressCancel(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
}

// Callers read the model through this view, so they see the rows the window shows after a search,
// with the indexes its edit and delete handlers take.
QTableView *tableOf(QWidget *window)
{
    return window->findChild<QTableView *>(QStringLiteral("primaryTableView"));
}

// The row, as the window's view shows it, whose column holds the text.
QModelIndex shownRow(QWidget *window, int column, const QString &text)
{
    const QAbstractItemModel *shown = tableOf(window)->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        // The whole text must match, and the first match wins, so a name looked up here has to be
        // unique in its window. The index returned is in column 0; siblingAtColumn leads from it
        // to the other cells.
        if (shown->index(row, column).data().toString() == text)
            return shown->index(row, 0);
    }
    // An invalid index means no such row, which streamWithoutProgrammeRefused expects after a
    // refused entry.
    return QModelIndex();
}

// Finds an entity's row in a repository model by database id. It relies on entries and model rows
// having the same order.
template<typename T>
QModelIndex rowOf(RepositoryTableModel<T> &model, int id)
{
    // Loads the rows first, since the tests build their models without filling them. Use the
    // returned index before the next call, which loads the model again.
    model.select();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.entries.at(row).getId() == id)
            return model.index(row, 0);
    }
    return QModelIndex();
}

int count(const QString &table)
{
    QSqlQuery query(QStringLiteral("select count(*) from ") + table);
    // -1 stands for a failed query, a value no real count can have.
    return query.next() ? query.value(0).toInt() : -1;
}

// A locale that writes amounts with a comma, to show the fields do not follow it.
class RussianLocale
{
public:
    // The member is initialised before this body runs, so it has already captured the old default
    // locale when the new one is set.
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Restoring in the destructor also covers a test that leaves early through a failed check.
    ~RussianLocale() { QLocale::setDefault(previous); }

private:
    QLocale previous;
};

} // namespace

// A failed check here makes Qt Test skip the test functions, so they may take the database, the
// user and both programmes for granted.
void TestProgrammeEditors::initTestCase()
{
    // Resources that come from a static library may stay unregistered unless they are initialised
    // by name.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // The first flag lets the user open the window, the second lets the user change its rows;
    // windowsOpenFromEntries tests the two apart.
    for (const char *node : {"property", "curriculums", "streams"})
        QVERIFY(user->grant(QLatin1String(node), true, true));
    // The arguments are name, volume, external id, paid, cost, archive, base and id. This
    // programme has an external id and a base; the next has neither.
    paid = Curriculum(QStringLiteral("Бухгалтерия"), 72, 501, true, 1500.0, false, QStringLiteral("Приказ 1"), -1);
    // Unpaid yet with a cost of 250.0, and archived: the tests use it to show that the paid mark,
    // not the cost, decides what the dialogs enable and show.
    unpaid = Curriculum(QStringLiteral("Охрана труда"), 16, 0, false, 250.0, true, QString(), -1);
    QVERIFY(Curriculums::instance()->create(paid));
    QVERIFY(Curriculums::instance()->create(unpaid));
}

void TestProgrammeEditors::init()
{
    boxes.clear();
}

// Runs after a failed test as well, so the time pinned by streamDefaultsOnPinnedClock does not
// carry over into the next one.
void TestProgrammeEditors::cleanup()
{
    Clock::set(QDateTime());
}

// The entry is the object name of the main window's action, the title is that of the opened
// window, and the node is the permission that governs both.
void TestProgrammeEditors::windowsOpenFromEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("node");
    QTest::newRow("property") << "property_subaction" << "Имущество" << "property";
    QTest::newRow("programmes") << "learning_subaction" << "Программы обучения" << "curriculums";
    QTest::newRow("streams") << "stream_subaction" << "Потоки" << "streams";
}

// Opens each window from its main window action under three grants: read and write, read only, and
// none. Read only still opens the window but disables adding, deleting, editing and copying; with
// no grant the action itself is disabled.
void TestProgrammeEditors::windowsOpenFromEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QFETCH(QString, node);
    for (const bool write : {true, false}) {
        QVERIFY(user->grant(node, true, write));
        // A new main window for each grant, made after the grant is set, so its actions reflect
        // that grant and exactly one tab is open after the trigger.
        MainWindow window;
        QAction *action = window.findChild<QAction *>(entry);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
        const QList<QMdiSubWindow *> tabs = window.findChild<QMdiArea *>()->subWindowList();
        QCOMPARE(tabs.size(), 1);
        QMdiSubWindow *opened = tabs.first();
        auto *table = qobject_cast<EditableTableWidget *>(opened->widget());
        QVERIFY(table);
        QCOMPARE(table->windowTitle(), title);
        QCOMPARE(table->getPermissionNode(), node);
        for (const char *name : {"actionAdd", "actionDelete", "actionEdit", "actionCopy"})
            QVERIFY2(table->findChild<QAction *>(QLatin1String(name))->isEnabled() == write, name);
    }
    QVERIFY(user->grant(node, false, false));
    MainWindow window;
    QVERIFY(!window.findChild<QAction *>(entry)->isEnabled());
    // Gives full rights back, as later tests add, edit and delete through these windows.
    QVERIFY(user->grant(node, true, true));
}

// Checks the text a delegate paints for rows that came from the database, not just the delegate's
// class. Amounts get two decimals, so 350.5 shows as 350.50, and the paid and archive marks show
// as "Да" and "Нет".
void TestProgrammeEditors::delegatesShowRealRows()
{
    Property lamp(QStringLiteral("Лампа настольная"), QStringLiteral("Л-17"), 350.5, false, -1);
    QVERIFY(Properties::instance()->create(lamp));
    PropertyWidget properties;
    properties.handleUpdate();
    const QModelIndex lampRow = shownRow(&properties, 2, lamp.getName());
    QVERIFY(lampRow.isValid());
    const QAbstractItemDelegate *money = tableOf(&properties)->itemDelegateForColumn(4);
    QVERIFY(dynamic_cast<const MoneyFormatDelegate *>(money));
    QCOMPARE(OptionReader::text(money, lampRow.siblingAtColumn(4)), QStringLiteral("350.50"));

    CurriculumsWidget programmes;
    programmes.handleUpdate();
    const QModelIndex paidRow = shownRow(&programmes, 1, paid.getName());
    QVERIFY(paidRow.isValid());
    const QTableView *view = tableOf(&programmes);
    QVERIFY(dynamic_cast<const YesNoDelegate *>(view->itemDelegateForColumn(3)));
    QCOMPARE(OptionReader::text(view->itemDelegateForColumn(3), paidRow.siblingAtColumn(3)), QStringLiteral("Да"));
    QCOMPARE(OptionReader::text(view->itemDelegateForColumn(4), paidRow.siblingAtColumn(4)),
             QStringLiteral("1500.00"));
    QCOMPARE(OptionReader::text(view->itemDelegateForColumn(5), paidRow.siblingAtColumn(5)), QStringLiteral("Нет"));

    StreamsWidget streams;
    // The view returns null for a column without a delegate of its own, so stream names are left
    // to the view's default one.
    QCOMPARE(tableOf(&streams)->itemDelegateForColumn(1), nullptr);
}

// The searches are in lower case while the stored names and numbers have capitals, so matching
// must ignore case in Cyrillic too. Lists of several names are written in sorted order, because
// the test sorts what it finds.
void TestProgrammeEditors::propertySearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("by name") << "ковёр" << QStringList{"Ковёр 2x3"};
    QTest::newRow("by inventory number") << "инв-009" << QStringList{"Утюг"};
    QTest::newRow("archived item by name") << "старый" << QStringList{"Старый шкаф"};
    QTest::newRow("number of two") << "инв-00" << QStringList{"Старый шкаф", "Утюг"};
    QTest::newRow("nothing") << "рояль" << QStringList();
}

void TestProgrammeEditors::propertySearch()
{
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    // The test body runs once for each of the five data rows. Without this flag the items would be
    // stored again each time and every name would be found more than once.
    static bool created = false;
    if (!created) {
        Property carpet(QStringLiteral("Ковёр 2x3"), QStringLiteral("К-1"), 0, false, -1);
        Property iron(QStringLiteral("Утюг"), QStringLiteral("ИНВ-009"), 900, false, -1);
        Property wardrobe(QStringLiteral("Старый шкаф"), QStringLiteral("ИНВ-001"), 100, true, -1);
        for (Property *item : {&carpet, &iron, &wardrobe})
            QVERIFY(Properties::instance()->create(*item));
        created = true;
    }
    PropertyWidget window;
    window.handleUpdate();
    window.handleSearch(search);
    const QAbstractItemModel *shown = tableOf(&window)->model();
    QStringList names;
    for (int row = 0; row < shown->rowCount(); ++row)
        names << shown->index(row, 2).data().toString();
    // The order in the window is not under test. Properties stored by other tests also take part
    // in the search, so their names and numbers must not contain the fragments searched for here.
    names.sort();
    QCOMPARE(names, found);
}

void TestProgrammeEditors::propertyDefaultsAndValidation()
{
    PropertyDialog dialog;
    // Filled with values that differ from the defaults, so that a field clear() forgets would
    // show.
    dialog.fromEntity(Property(QStringLiteral("Прежний"), QStringLiteral("П-1"), 10, true, 4));
    dialog.clear();
    QCOMPARE(edit(&dialog, "nameLineEdit")->text(), QString());
    QCOMPARE(edit(&dialog, "numberLineEdit")->text(), QString());
    QCOMPARE(edit(&dialog, "costLineEdit")->text(), QStringLiteral("0.00"));
    QVERIFY(!box(&dialog, "archiveCheckBox")->isChecked());

    ModalDriver driver;
    bool stayedOpen = false;
    // Runs inside exec(). The first press meets an empty name and must leave the dialog open; the
    // second, with a name typed, must close it.
    driver.onNextModal([&](QWidget *modal) {
        pressOk(modal);
        stayedOpen = modal->isVisible();
        edit(modal, "nameLineEdit")->setText(QStringLiteral("Чайник"));
        pressOk(modal);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Все поля должны быть заполнены!"));
    const Property typed = dialog.toEntity();
    QCOMPARE(typed.getName(), QStringLiteral("Чайник"));
    // The number was left empty and the dialog still accepted: of the fields here only the name
    // had to be filled in.
    QCOMPARE(typed.getNumber(), QString());
    QCOMPARE(typed.getCost(), 0.0);
    // toEntity gives the id -1 even after a fill from a stored row, as the round trip tests show,
    // so whoever saves an edit has to supply the row's id.
    QCOMPARE(typed.getId(), -1);
}

void TestProgrammeEditors::propertyRoundTrip_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("costText");
    QTest::newRow("in use") << false << 350.0 << "350.00";
    QTest::newRow("archived, kopecks") << true << 12.5 << "12.50";
}

// Stores a property, fills the dialog from it by both ways in, fromIndex and fromEntity, and
// expects the same values back from toEntity each time.
void TestProgrammeEditors::propertyRoundTrip()
{
    QFETCH(bool, archive);
    QFETCH(double, cost);
    QFETCH(QString, costText);
    Property stored(QStringLiteral("Пылесос"), QStringLiteral("П-") + costText, cost, archive, -1);
    QVERIFY(Properties::instance()->create(stored));
    RepositoryTableModel<Property> model(Properties::instance());
    const auto tester = checkModel(&model);
    PropertyDialog dialog;
    // Under this locale 350.0 would be written with a comma, so the expected "350.00" proves the
    // field keeps to the point.
    RussianLocale russian;
    // A failed QCOMPARE returns from this lambda only. The failure is recorded, but the test goes
    // on with its next steps.
    auto check = [&] {
        QCOMPARE(edit(&dialog, "costLineEdit")->text(), costText);
        const Property read = dialog.toEntity();
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), stored.getName());
        QCOMPARE(read.getNumber(), stored.getNumber());
        QCOMPARE(read.getCost(), cost);
        QCOMPARE(read.getArchive(), archive);
    };
    // Leaves different values behind first, with the archive mark reversed, so that the next fill
    // must overwrite each of them.
    dialog.fromEntity(Property(QStringLiteral("Прежний"), QStringLiteral("X"), 1, !archive, 1));
    dialog.fromIndex(rowOf(model, stored.getId()));
    check();
    dialog.clear();
    dialog.fromEntity(stored);
    check();
}

// Point and comma both work as the decimal separator. Text that is not a plain amount gives 0,
// including "1e5", which an ordinary conversion to double would read as 100000.
void TestProgrammeEditors::propertyCostText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("cost");
    QTest::newRow("point") << "99.90" << 99.9;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "дорого" << 0.0;
    QTest::newRow("comma") << "5,5" << 5.5;
    QTest::newRow("exponent") << "1e5" << 0.0;
}

void TestProgrammeEditors::propertyCostText()
{
    QFETCH(QString, text);
    QFETCH(double, cost);
    RussianLocale russian;
    PropertyDialog dialog;
    dialog.clear();
    edit(&dialog, "nameLineEdit")->setText(QStringLiteral("Чайник"));
    // setText is not held back by a validator as typing is, so toEntity itself has to cope with
    // the text.
    edit(&dialog, "costLineEdit")->setText(text);
    QCOMPARE(dialog.toEntity().getCost(), cost);
}

// Follows the link between the paid box and the cost field: the field can be edited only while the
// box is ticked, and unticking it puts the cost back to 0.00.
void TestProgrammeEditors::curriculumDefaultsAndPaidRule()
{
    CurriculumsDialog dialog;
    QLineEdit *cost = edit(&dialog, "costLineEdit");
    QCheckBox *paidBox = box(&dialog, "paidCheckBox");
    QCOMPARE(cost->text(), QStringLiteral("0.00"));
    QVERIFY(!cost->isEnabled());
    dialog.fromEntity(paid);
    dialog.clear();
    for (const char *name : {"nameLineEdit", "valueLineEdit", "externalIdLineEdit", "baseLineEdit"})
        QVERIFY2(edit(&dialog, name)->text().isEmpty(), name);
    QVERIFY(!paidBox->isChecked());
    QVERIFY(!box(&dialog, "archiveCheckBox")->isChecked());
    QCOMPARE(cost->text(), QStringLiteral("0.00"));
    QVERIFY(!cost->isEnabled());
    QCOMPARE(edit(&dialog, "valueLineEdit")->maxLength(), 4);

    paidBox->setChecked(true);
    QVERIFY(cost->isEnabled());
    QCOMPARE(cost->text(), QStringLiteral("0.00"));
    // The typed 250 must not survive the unticking below, neither in the field nor in the entity.
    cost->setText(QStringLiteral("250"));
    paidBox->setChecked(false);
    QCOMPARE(cost->text(), QStringLiteral("0.00"));
    QVERIFY(!cost->isEnabled());
    QCOMPARE(dialog.toEntity().getCost(), 0.0);
}

void TestProgrammeEditors::curriculumRoundTrip_data()
{
    QTest::addColumn<bool>("isPaid");
    QTest::newRow("paid") << true;
    QTest::newRow("unpaid, archived, with a stored cost") << false;
}

// Each programme must come back from the dialog unchanged. For the unpaid one that means a
// disabled cost field still showing 250.00 and toEntity still returning 250.0.
void TestProgrammeEditors::curriculumRoundTrip()
{
    QFETCH(bool, isPaid);
    const Curriculum stored = isPaid ? paid : unpaid;
    CurriculumsTableModel model;
    const auto tester = checkModel(&model);
    CurriculumsDialog dialog;
    RussianLocale russian;
    // Unticking the paid box zeroes the cost, so a fill that wrote the cost before turning the box
    // could lose the 250.0 of the unpaid programme. Both ways of filling are checked for this.
    auto check = [&] {
        QCOMPARE(edit(&dialog, "costLineEdit")->text(), AmountField::text(stored.getCost()));
        QCOMPARE(edit(&dialog, "costLineEdit")->isEnabled(), isPaid);
        const Curriculum read = dialog.toEntity();
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), stored.getName());
        QCOMPARE(read.getValue(), stored.getValue());
        QCOMPARE(read.getExternalId(), stored.getExternalId());
        QCOMPARE(read.getPaid(), stored.getPaid());
        QCOMPARE(read.getCost(), stored.getCost());
        QCOMPARE(read.getArchive(), stored.getArchive());
        QCOMPARE(read.getBase(), stored.getBase());
    };
    // The previous run's paid box is the opposite one, so the fill must turn it.
    dialog.fromEntity(isPaid ? unpaid : paid);
    dialog.fromIndex(rowOf(model, stored.getId()));
    check();
    dialog.fromEntity(isPaid ? unpaid : paid);
    dialog.fromEntity(stored);
    check();
}

// An unpaid programme with a cost, edited through its window and saved unchanged, keeps the cost.
void TestProgrammeEditors::curriculumUnpaidCostKept()
{
    Curriculum kept(QStringLiteral("Пожарная безопасность"), 8, 0, false, 250.0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(kept));
    CurriculumsWidget window;
    window.handleUpdate();
    const QModelIndex row = shownRow(&window, 1, kept.getName());
    QVERIFY(row.isValid());
    ModalDriver driver;
    // Accepts the dialog just as it was filled, so a difference in the stored row could only come
    // from the fill or the save.
    driver.onNextModal([](QWidget *modal) { pressOk(modal); });
    QVERIFY(window.handleEdit(row));
    // Reads the programme back through the repository, as the local object would still hold 250.0
    // whatever was saved.
    const auto reread = Curriculums::instance()->byId(kept.getId(), false);
    QVERIFY(reread);
    QCOMPARE(reread->getCost(), 250.0);
    QVERIFY(!reread->getPaid());
    QCOMPARE(boxes.count(), 0);
}

// A programme keeps its own external id when edited; only another's is refused.
void TestProgrammeEditors::curriculumKeepsItsOwnExternalId()
{
    Curriculum coded(QStringLiteral("С кодом"), 12, 777, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(coded));
    CurriculumsWidget window;
    window.handleUpdate();
    const QModelIndex row = shownRow(&window, 1, coded.getName());
    QVERIFY(row.isValid());
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        // Only the volume changes; the external id 777 goes back unchanged and must not be taken
        // for a duplicate of itself.
        edit(modal, "valueLineEdit")->setText(QStringLiteral("14"));
        pressOk(modal);
    });
    QVERIFY(window.handleEdit(row));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(Curriculums::instance()->byId(coded.getId(), false)->getValue(), 14);
    // The second argument is the programme to leave out of the comparison. With -1 none is left
    // out and 777 is taken; with the programme's own id it is free. An external id of 0 means
    // none, so many programmes may share it.
    QVERIFY(Curriculums::instance()->externalIdTaken(777, -1));
    QVERIFY(!Curriculums::instance()->externalIdTaken(777, coded.getId()));
    QVERIFY(!Curriculums::instance()->externalIdTaken(0, -1));
}

// One dialog is filled from two rows in turn. The 501 of the first must not remain when the second
// has no external id, or saving would give it a code that belongs to another programme.
void TestProgrammeEditors::curriculumEditAfterOneWithExternalId()
{
    Curriculum handMade(QStringLiteral("Без кода"), 10, 0, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(handMade));
    CurriculumsTableModel model;
    const auto tester = checkModel(&model);
    CurriculumsDialog dialog;
    dialog.fromIndex(rowOf(model, paid.getId()));
    QCOMPARE(edit(&dialog, "externalIdLineEdit")->text(), QStringLiteral("501"));
    dialog.fromIndex(rowOf(model, handMade.getId()));
    QCOMPARE(dialog.toEntity().getExternalId(), 0);
    edit(&dialog, "externalIdLineEdit")->clear();
    QCOMPARE(dialog.toEntity().getExternalId(), 0);
}

void TestProgrammeEditors::curriculumValidation()
{
    CurriculumsDialog dialog;
    dialog.clear();
    // A name of blanks counts as filled in, so the first refusal comes from the missing volume
    // alone: once 12 is entered the dialog is valid, and only an empty name makes it invalid
    // again.
    edit(&dialog, "nameLineEdit")->setText(QStringLiteral("   "));
    QVERIFY(!dialog.validate());
    QCOMPARE(dialog.validationError(), QStringLiteral("Имя и объем должны быть заполнены!"));
    edit(&dialog, "valueLineEdit")->setText(QStringLiteral("12"));
    QVERIFY(dialog.validate());
    edit(&dialog, "nameLineEdit")->clear();
    QVERIFY(!dialog.validate());

    ModalDriver driver;
    bool stayedOpen = false;
    driver.onNextModal([&](QWidget *modal) {
        pressOk(modal);
        stayedOpen = modal->isVisible();
        // The refused dialog is still open, so it has to be cancelled for exec() to return.
        pressCancel(modal);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Имя и объем должны быть заполнены!"));
}

void TestProgrammeEditors::streamDefaultsOnPinnedClock()
{
    // One minute before midnight, so a shift of the time forward would show up as the 15th in the
    // date fields.
    Clock::set(QDateTime(QDate(2025, 3, 14), QTime(23, 59)));
    StreamsDialog dialog;
    // A child widget counts as visible only while its window is shown, so without this the checks
    // on the cost labels would fail or prove nothing.
    dialog.show();
    dialog.fromEntity(Stream(QStringLiteral("Прежний"), QDate(2020, 1, 1), QDate(2020, 2, 1), paid, 7, 3));
    QVERIFY(child<QLabel>(&dialog, "costLabel")->isVisible());
    dialog.clear();
    QCOMPARE(edit(&dialog, "nameLineEdit")->text(), QString());
    QCOMPARE(edit(&dialog, "externalIdLineEdit")->text(), QString());
    QCOMPARE(child<QDateEdit>(&dialog, "startDateEdit")->date(), QDate(2025, 3, 14));
    QCOMPARE(child<QDateEdit>(&dialog, "endDateEdit")->date(), QDate(2025, 3, 14));
    auto *field = child<CurriculumSelectorEdit>(&dialog, "curriculumSelector");
    QVERIFY(!field->selected);
    // After clear() the picker is not narrowed to paid or to current programmes, so a stream may
    // be given either kind.
    QVERIFY(!field->model->getPaidOnly());
    QVERIFY(!field->model->getActualOnly());
    QVERIFY(!child<QLabel>(&dialog, "costLabel")->isVisible());
    QVERIFY(!child<QLabel>(&dialog, "costValueLabel")->isVisible());
    const Stream read = dialog.toEntity();
    // -1 is what an entity reports when no programme is selected, and an empty external id field
    // reads as 0.
    QCOMPARE(read.getProgramId(), -1);
    QCOMPARE(read.getExternalId(), 0);
}

// The price row appears and disappears as the selected programme changes. The paid mark decides:
// the unpaid programme hides the row despite its cost of 250.0, while a paid one costing nothing
// shows 0.00.
void TestProgrammeEditors::streamPriceRowFollowsPick()
{
    StreamsDialog dialog;
    dialog.show();
    auto *field = child<CurriculumSelectorEdit>(&dialog, "curriculumSelector");
    auto *label = child<QLabel>(&dialog, "costLabel");
    auto *value = child<QLabel>(&dialog, "costValueLabel");
    QVERIFY(!label->isVisible());
    field->setSelected(paid);
    QVERIFY(label->isVisible());
    QVERIFY(value->isVisible());
    QCOMPARE(value->text(), QStringLiteral("1500.00"));
    field->setSelected(unpaid);
    QVERIFY(!label->isVisible());
    QVERIFY(!value->isVisible());
    field->setSelected(paid);
    QVERIFY(value->isVisible());
    field->clear();
    QVERIFY(!value->isVisible());
    Curriculum free = paid;
    free.setCost(0);
    field->setSelected(free);
    QCOMPARE(value->text(), QStringLiteral("0.00"));
}

// The stream must come back with its programme attached, name included, and with the price shown,
// whether the dialog was filled from a model row or from the entity.
void TestProgrammeEditors::streamRoundTrip()
{
    Stream stored(QStringLiteral("Весна-2025"), QDate(2025, 3, 1), QDate(2025, 5, 31), paid, 42, -1);
    QVERIFY(Streams::instance()->create(stored));
    RepositoryTableModel<Stream> model(Streams::instance());
    const auto tester = checkModel(&model);
    StreamsDialog dialog;
    dialog.show();
    auto check = [&] {
        QVERIFY(child<QLabel>(&dialog, "costValueLabel")->isVisible());
        QCOMPARE(child<QLabel>(&dialog, "costValueLabel")->text(), QStringLiteral("1500.00"));
        const Stream read = dialog.toEntity();
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), stored.getName());
        QCOMPARE(read.getStart(), stored.getStart());
        QCOMPARE(read.getEnd(), stored.getEnd());
        QCOMPARE(read.getProgramId(), paid.getId());
        QCOMPARE(read.getProgram().getName(), paid.getName());
        QCOMPARE(read.getExternalId(), 42);
    };
    dialog.clear();
    dialog.fromIndex(rowOf(model, stored.getId()));
    check();
    dialog.clear();
    dialog.fromEntity(stored);
    check();
}

// An empty error marks a valid row. The rows with two mistakes fix the order of the checks: a
// missing name is reported before wrong dates and before a missing programme.
void TestProgrammeEditors::streamValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("programme");
    QTest::addColumn<QString>("error");
    const QDate day(2025, 6, 1);
    const QString noProgramme = QStringLiteral("Программа обучения должна быть выбрана!");
    // Start and end may fall on the same day; only an end before the start is refused.
    QTest::newRow("one day") << "Летний" << day << day << "paid" << "";
    QTest::newRow("unpaid programme") << "Летний" << day << day.addDays(3) << "unpaid" << "";
    QTest::newRow("end before start") << "Летний" << day << day.addDays(-1) << "paid"
                                      << "Начальная дата должна быть меньше конечной!";
    QTest::newRow("no name") << "" << day << day.addDays(-1) << "paid" << "Имя и даты должны быть заполнены!";
    QTest::newRow("no programme") << "Летний" << day << day << "none" << noProgramme;
    // What a row whose programme is gone fills in.
    QTest::newRow("empty programme") << "Летний" << day << day << "empty" << noProgramme;
    QTest::newRow("no name, no programme") << "" << day << day << "none" << "Имя и даты должны быть заполнены!";
}

void TestProgrammeEditors::streamValidation()
{
    QFETCH(QString, name);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, programme);
    QFETCH(QString, error);
    StreamsDialog dialog;
    dialog.clear();
    edit(&dialog, "nameLineEdit")->setText(name);
    child<QDateEdit>(&dialog, "startDateEdit")->setDate(start);
    child<QDateEdit>(&dialog, "endDateEdit")->setDate(end);
    // The value "none" matches no branch below and leaves the field unselected, unlike "empty",
    // which selects a programme without data.
    auto *field = child<CurriculumSelectorEdit>(&dialog, "curriculumSelector");
    if (programme == QLatin1String("paid"))
        field->setSelected(paid);
    else if (programme == QLatin1String("unpaid"))
        field->setSelected(unpaid);
    else if (programme == QLatin1String("empty"))
        field->setSelected(Curriculum());
    QCOMPARE(dialog.validate(), error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(dialog.validationError(), error);
}

// A stream without a programme is refused before the dialog closes: the box
// says why, what was typed stays, and nothing reaches the server.
void TestProgrammeEditors::streamWithoutProgrammeRefused()
{
    // Earlier tests leave streams in the table, so the count is compared with this one and not
    // with zero.
    const int before = count(QStringLiteral("streams"));
    StreamsWidget window;
    window.handleUpdate();
    ModalDriver driver;
    bool stayedOpen = false;
    QString kept;
    driver.onNextModal([&](QWidget *modal) {
        edit(modal, "nameLineEdit")->setText(QStringLiteral("Без программы"));
        edit(modal, "externalIdLineEdit")->setText(QStringLiteral("77"));
        pressOk(modal);
        stayedOpen = modal->isVisible();
        // Read after the refusal and before the cancel, to show that the typed name and external
        // id are still in their fields.
        kept = edit(modal, "nameLineEdit")->text() + QLatin1Char('/') + edit(modal, "externalIdLineEdit")->text();
        pressCancel(modal);
    });
    QVERIFY(!window.handleAdd());
    // Without this, a window that returned false without opening its dialog would pass the check
    // above.
    QVERIFY(driver.acted());
    QVERIFY(stayedOpen);
    QCOMPARE(kept, QStringLiteral("Без программы/77"));
    QCOMPARE(count(QStringLiteral("streams")), before);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Программа обучения должна быть выбрана!"));
    QVERIFY(shownRow(&window, 1, QStringLiteral("Без программы")) == QModelIndex());
}

// A programme a stream runs is kept (SQL error box); an unused one goes.
void TestProgrammeEditors::programmeInUseStays()
{
    Curriculum used(QStringLiteral("Занятая"), 4, 0, false, 0, false, QString(), -1);
    Curriculum unused(QStringLiteral("Свободная"), 4, 0, false, 0, false, QString(), -1);
    QVERIFY(Curriculums::instance()->create(used));
    QVERIFY(Curriculums::instance()->create(unused));
    Stream stream(QStringLiteral("Поток занятой"), QDate(2025, 1, 1), QDate(2025, 2, 1), used, 0, -1);
    QVERIFY(Streams::instance()->create(stream));
    CurriculumsWidget window;
    window.handleUpdate();
    // Both rows go into a single delete, so the test also shows that the refusal of one does not
    // keep the other from being deleted.
    const QModelIndexList rows{shownRow(&window, 1, used.getName()), shownRow(&window, 1, unused.getName())};
    ModalDriver driver;
    // The delete asks for confirmation first, and the driver answers Yes.
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)->click();
    });
    // The result is true although one of the two programmes was refused; the refusal shows only in
    // the single critical box.
    QVERIFY(window.handleDelete(rows));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QVERIFY(Curriculums::instance()->byId(used.getId(), false));
    QVERIFY(!Curriculums::instance()->byId(unused.getId(), false));
    // The stream is still there too, so the delete did not cascade to it.
    QVERIFY(Streams::instance()->byId(stream.getId(), false));
}

// Supplies main() with the QApplication that widgets need. The class with its Q_OBJECT macro is
// defined in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestProgrammeEditors)
#include "tst_programmeeditors.moc"

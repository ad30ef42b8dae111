/*
 * Drives the service dialog and the services window the way a user would, then compares the
 * widgets and the stored rows with what was expected. Modal dialogs block the call that opens
 * them, so a test first hands a ModalDriver the actions to perform and only then makes that call.
 * Tables are not emptied between tests: each test uses its own names, finds its rows by id and
 * asks only about its own items. init() clears the recorded message boxes and restores the read
 * and write rights, which one test takes away.
 */
#include "data/extraservices.h"
#include "data/properties.h"
#include "editors/extraservicesdialog.h"
#include "editors/extraservicestablemodel.h"
#include "editors/extraserviceswidget.h"
#include "framework/extraserviceparameterdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// The extra services window, its property pane and bindings, and its dialog, against the real server.
class TestExtraServicesEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void dialogDefaults();
    void dialogValidation_data();
    void dialogValidation();
    void dialogVat();
    void dialogRoundTrip_data();
    void dialogRoundTrip();
    void dialogUnknownParameterKept();
    void dialogNoExternalIdAfterOne();

    void windowSettings();
    void paneFollowsSelection();
    void bindOffersUnboundItems();
    void unbindOffersBoundItems();
    void bindingsNeedWriteRight();
    void duplicate_data();
    void duplicate();

private:
    ExtraService makeService(const QString &name, std::optional<int> externalId = std::nullopt,
                             std::optional<double> nds = std::nullopt, int param = 1);
    Property makeItem(const QString &name, bool archive = false);

    // Takes the message boxes for the whole run, so an error box does not stop a test and its text
    // can be checked later.
    MessageRecorder boxes;
    // Null until initTestCase() has opened the database, then shared by the tests.
    std::unique_ptr<LoggedUser> user;
};

namespace {

// Reaches the delegates' protected option filling, as a view's paint does.
class OptionReader : public QStyledItemDelegate
{
public:
    // Returns the text a delegate would paint for a cell, without showing a view.
    static QString text(const QAbstractItemDelegate *delegate, const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        // The delegate must really be a QStyledItemDelegate, as the cast is not checked. The
        // protected method is named through this subclass, which makes it accessible, and the call
        // stays virtual, so the delegate's own override runs.
        const auto *styled = static_cast<const QStyledItemDelegate *>(delegate);
        (styled->*(&OptionReader::initStyleOption))(&option, index);
        return option.text;
    }
};

// The name must be the object name of an existing line edit, since callers use the result straight
// away.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void pressOk(QWidget *dialog)
{
    // Clicks the real button instead of calling accept(), so the dialog's own checks run and may
    // keep it open.
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
}

// Selects the rows of the picker whose name is listed and accepts it.
void pick(QWidget *picker, const QStringList &names, QStringList &offered)
{
    // Appends the rows shown to offered, picked or not. With an empty list of names the picker is
    // accepted with nothing selected.
    auto *view = picker->findChild<QTableView *>(QStringLiteral("tableView"));
    // Rows are taken from the view's own model, so their numbers fit its selection model even if a
    // proxy sorts or filters in between.
    const QAbstractItemModel *shown = view->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        // Column 2 is the item's name, after the id and the archive flag.
        const QString name = shown->index(row, 2).data().toString();
        offered << name;
        // Select without Clear adds to the selection, so two listed names end up selected
        // together.
        if (names.contains(name))
            view->selectionModel()->select(shown->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    offered.sort();
    pressOk(picker);
}

QStringList names(const QList<Property> &items)
{
    QStringList result;
    for (const Property &item : items)
        result << item.getName();
    // Sorted so that the order of the query does not matter; expected lists have to be in the same
    // order.
    result.sort();
    return result;
}

QTableView *mainTable(QWidget *window)
{
    return window->findChild<QTableView *>(QStringLiteral("primaryTableView"));
}

QTableView *pane(QWidget *window)
{
    return window->findChild<QTableView *>(QStringLiteral("secondaryTableView"));
}

// Selects the service's row in the window's list.
bool selectService(QWidget *window, int id)
{
    // Selecting the row also makes the window refill its property pane, so the pane can be checked
    // right after this call.
    QTableView *view = mainTable(window);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        // Column 0 holds the id. Services of earlier tests are still in the list, so the row
        // number can't be assumed.
        if (view->model()->index(row, 0).data().toInt() == id) {
            view->selectRow(row);
            return true;
        }
    }
    // The service is not in the list, for example because the window was not refreshed after it
    // was stored.
    return false;
}

QPushButton *button(QWidget *window, const QString &text)
{
    // Searches nested widgets too and gives the first exact match on the caption, or null if there
    // is none.
    for (QPushButton *candidate : window->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The program's own entries: the server journals every row it stores besides.
int auditRows()
{
    QSqlQuery query(QStringLiteral("select count(*) from audit where wher in (select l.wher from journal_locations l)"));
    // -1 stands for a query that gave no row, so a failure can't look like an empty journal.
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

void TestExtraServicesEditor::initTestCase()
{
    // Registers the icons by hand, which Qt needs when a resource comes out of a static library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // Created only after the database is open. The grants that follow need this user to be logged
    // in.
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant(QStringLiteral("extra_usl"), true, true));
}

void TestExtraServicesEditor::init()
{
    boxes.clear();
    // bindingsNeedWriteRight() leaves the user with read access only. Without this line the tests
    // after it could no longer bind or store anything through the window.
    QVERIFY(user->grant(QStringLiteral("extra_usl"), true, true));
}

// Stores a service and returns it with its new id. It is valid until the end of 2030, and without
// optionals it has neither external id nor VAT.
ExtraService TestExtraServicesEditor::makeService(const QString &name, std::optional<int> externalId,
                                                  std::optional<double> nds, int param)
{
    ExtraService service(name, QStringLiteral("шт."), 1500.0, QDate(2024, 1, 1), QDate(2030, 12, 31),
                         QStringLiteral("Приказ 7"), param, externalId, nds, -1);
    // QVERIFY returns without a value and can't be used in a function that has a result, so a
    // failure is only logged here.
    if (!ExtraServices::instance()->create(service))
        qWarning("service not stored");
    return service;
}

Property TestExtraServicesEditor::makeItem(const QString &name, bool archive)
{
    Property item(name, QStringLiteral("И-") + name, 100, archive, -1);
    const TestDatabase::SystemScope fixture; // the suite's user writes services, not property
    if (!Properties::instance()->create(item))
        qWarning("item not stored");
    return item;
}

void TestExtraServicesEditor::dialogDefaults()
{
    ExtraServicesDialog dialog;
    // Fills the dialog first, with both optionals and parameter 3, so that a field clear() forgets
    // would still show its old value.
    dialog.fromEntity(makeService(QStringLiteral("Прежняя"), 5, 20.0, 3));
    dialog.clear();
    // The name is passed on as the failure message, which tells which of the five fields was not
    // emptied.
    for (const char *name : {"nameLineEdit", "unitLineEdit", "baseLineEdit", "externalIdLineEdit", "ndsLineEdit"})
        QVERIFY2(edit(&dialog, name)->text().isEmpty(), name);
    QCOMPARE(edit(&dialog, "rateLineEdit")->text(), QStringLiteral("0.00"));
    auto *param = dialog.findChild<QComboBox *>(QStringLiteral("paramComboBox"));
    // The codes 0 to 3 are the positions in this list: 0 is the first entry and 2 is "Сутки".
    QCOMPARE(param->count(), 4);
    QCOMPARE(param->currentText(), QStringLiteral("Не предусмотрен"));
    QCOMPARE(param->itemText(2), QStringLiteral("Сутки"));
    QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("startDateEdit"))->date(), QDate(2022, 1, 1));
    QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("endDateEdit"))->date(), QDate(9999, 12, 31));
    // "No VAT" is the default, and while it is ticked both the field and its label are disabled.
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("noNdsCheckBox"))->isChecked());
    QVERIFY(!edit(&dialog, "ndsLineEdit")->isEnabled());
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("ndsLabel"))->isEnabled());
    // Empty texts must turn into empty optionals and not into 0, which for VAT would be a rate of
    // its own.
    const ExtraService cleared = dialog.toEntity();
    QVERIFY(!cleared.getExternalId());
    QVERIFY(!cleared.getNds());
    QCOMPARE(cleared.getParam(), 0);
}

void TestExtraServicesEditor::dialogValidation_data()
{
    QTest::addColumn<QString>("emptied");
    // The widget name serves as both the row's label and its value. The external id is left out
    // because it may stay empty.
    for (const char *name : {"nameLineEdit", "unitLineEdit", "rateLineEdit", "baseLineEdit"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestExtraServicesEditor::dialogValidation()
{
    QFETCH(QString, emptied);
    ExtraServicesDialog dialog;
    dialog.fromEntity(makeService(QStringLiteral("Полная")));
    // With only the external id missing the dialog must still be valid, so the failure below is
    // due to the one field emptied next.
    edit(&dialog, "externalIdLineEdit")->clear();
    QVERIFY(dialog.validate());
    dialog.findChild<QLineEdit *>(emptied)->clear();
    ModalDriver driver;
    bool stayedOpen = false;
    // Set up before exec(), which does not return until the dialog closes.
    driver.onNextModal([&](QWidget *modal) {
        pressOk(modal);
        // Read directly after the click: still visible means that OK was refused.
        stayedOpen = modal->isVisible();
        // Cancel ends exec(). Without it the refused dialog would stay open and the test would
        // hang.
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Все поля должны быть заполнены!"));
}

void TestExtraServicesEditor::dialogVat()
{
    ExtraServicesDialog dialog;
    dialog.clear();
    auto *noNds = dialog.findChild<QCheckBox *>(QStringLiteral("noNdsCheckBox"));
    QLineEdit *nds = edit(&dialog, "ndsLineEdit");
    // Unticking the box opens the field and its label together.
    noNds->setChecked(false);
    QVERIFY(nds->isEnabled());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("ndsLabel"))->isEnabled());
    QVERIFY(!dialog.toEntity().getNds()); // an empty field is no VAT
    nds->setText(QStringLiteral("20"));
    // As soon as the box is off and the field has text, "20" is read as 20.0.
    QCOMPARE(dialog.toEntity().getNds(), std::optional<double>(20.0));
    noNds->setChecked(true);
    QVERIFY(!nds->isEnabled());
    QCOMPARE(nds->text(), QStringLiteral("20")); // the box only closes the field
    // The box takes precedence over the text: "20" is still in the field, yet the entity gets no
    // VAT.
    QVERIFY(!dialog.toEntity().getNds());
}

void TestExtraServicesEditor::dialogRoundTrip_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<QString>("paramText");
    QTest::addColumn<bool>("withIds");
    // The flag sets both optionals together: external id 77 and VAT 20.0, or neither.
    QTest::newRow("per day, with id and VAT") << 2 << "Сутки" << true;
    QTest::newRow("no parameter, none") << 0 << "Не предусмотрен" << false;
}

void TestExtraServicesEditor::dialogRoundTrip()
{
    QFETCH(int, param);
    QFETCH(QString, paramText);
    QFETCH(bool, withIds);
    const ExtraService stored = makeService(QStringLiteral("Прокат ") + paramText,
                                            withIds ? std::optional<int>(77) : std::nullopt,
                                            withIds ? std::optional<double>(20.0) : std::nullopt, param);
    ExtraServicesTableModel model;
    // Attached before select(), so it is already in place when the rows are loaded.
    const auto tester = checkModel(&model);
    model.select();
    QModelIndex row;
    // Rows of other tests are in the model as well, so the row is looked up by id; entries and
    // model rows share the same index.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.entries.at(r).getId() == stored.getId())
            row = model.index(r, 0);
    QVERIFY(row.isValid());
    ExtraServicesDialog dialog;
    // Russian writes decimals with a comma. The fields must still show "1500.00" and be read back
    // as 1500.0 under that locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Used after both ways of filling the dialog. A failed comparison leaves only the lambda, so
    // the test goes on and reaches the line that restores the locale.
    auto check = [&] {
        QCOMPARE(edit(&dialog, "rateLineEdit")->text(), QStringLiteral("1500.00"));
        QCOMPARE(edit(&dialog, "ndsLineEdit")->text(), withIds ? QStringLiteral("20.00") : QString());
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("paramComboBox"))->currentText(), paramText);
        const ExtraService read = dialog.toEntity();
        // The dialog does not carry the id: even when filled from a stored service it gives back
        // -1.
        QCOMPARE(read.getId(), -1);
        QCOMPARE(read.getName(), stored.getName());
        QCOMPARE(read.getUnit(), stored.getUnit());
        QCOMPARE(read.getRate(), 1500.0);
        QCOMPARE(read.getParam(), param);
        QCOMPARE(read.getStartDate(), stored.getStartDate());
        QCOMPARE(read.getEndDate(), stored.getEndDate());
        QCOMPARE(read.getBase(), stored.getBase());
        QCOMPARE(read.getExternalId(), stored.getExternalId());
        QCOMPARE(read.getNds(), stored.getNds());
    };
    // Prepared with the opposite of what follows. If the stored service has ids, this one has
    // none; otherwise it has 5 and 10.0, so a value left over from it would be noticed.
    dialog.fromEntity(makeService(QStringLiteral("Прежняя"), withIds ? std::nullopt : std::optional<int>(5),
                                  withIds ? std::nullopt : std::optional<double>(10.0), 3));
    dialog.fromIndex(row);
    check();
    dialog.clear();
    // The second way in: an entity passed directly, after clear(), must give the same fields as
    // the table row did.
    dialog.fromEntity(stored);
    check();
    // The default locale is global to the process, so it is set back for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

// A code the list does not offer is shown as its number and kept.
void TestExtraServicesEditor::dialogUnknownParameterKept()
{
    ExtraServicesDialog dialog;
    auto *param = dialog.findChild<QComboBox *>(QStringLiteral("paramComboBox"));
    // The list covers the codes 0 to 3, so 7 has no entry of its own.
    dialog.fromEntity(makeService(QStringLiteral("Странная"), std::nullopt, std::nullopt, 7));
    QCOMPARE(param->currentText(), QStringLiteral("7"));
    QCOMPARE(dialog.toEntity().getParam(), 7);
    // With a known code the list must hold just its four entries, so nothing of the 7 remains.
    dialog.fromEntity(makeService(QStringLiteral("Обычная"), std::nullopt, std::nullopt, 3));
    QCOMPARE(param->count(), 4);
    QCOMPARE(param->currentText(), QStringLiteral("Выезд"));
}

void TestExtraServicesEditor::dialogNoExternalIdAfterOne()
{
    const ExtraService imported = makeService(QStringLiteral("Из АИС"), 5);
    const ExtraService own = makeService(QStringLiteral("Своя"));
    ExtraServicesWidget window;
    // Loads the list, so it has to come after both services are stored.
    window.handleUpdate();
    ModalDriver first;
    // A marker that differs from an empty field: if the second callback never ran, the comparison
    // below would fail instead of passing by chance.
    QString shown = QStringLiteral("unset");
    first.onNextModal([&](QWidget *modal) {
        // Cancelling leaves the imported service as it was. What matters is that its id 5 has been
        // in the dialog once.
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(selectService(&window, imported.getId()));
    window.handleEdit(mainTable(&window)->selectionModel()->selectedRows().first());
    ModalDriver second;
    second.onNextModal([&](QWidget *modal) {
        shown = edit(modal, "externalIdLineEdit")->text();
        // Accepting stores whatever the field holds, so an id carried over from the first service
        // would reach the database.
        pressOk(modal);
    });
    QVERIFY(selectService(&window, own.getId()));
    QVERIFY(window.handleEdit(mainTable(&window)->selectionModel()->selectedRows().first()));
    QCOMPARE(shown, QString());
    // Reads the row again, since the text shown and the value stored could differ.
    QVERIFY(!ExtraServices::instance()->byId(own.getId(), false)->getExternalId());
}

void TestExtraServicesEditor::windowSettings()
{
    ExtraServicesWidget window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Дополнительные услуги"));
    QCOMPARE(window.getPermissionNode(), QStringLiteral("extra_usl"));
    QCOMPARE(mainTable(&window)->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(button(&window, QStringLiteral("Привязать имущество")));
    QVERIFY(button(&window, QStringLiteral("Отвязать имущество")));
    auto *inherit = window.findChild<QCheckBox *>();
    QCOMPARE(inherit->text(), QStringLiteral("Наследовать имущество"));
    QVERIFY(!inherit->isChecked());
    // Code 2 gives the parameter column a text to check further down.
    const ExtraService daily = makeService(QStringLiteral("Посуточно"), std::nullopt, std::nullopt, 2);
    window.handleUpdate();
    QVERIFY(selectService(&window, daily.getId()));
    // first() needs a selected row, which the check on selectService() has just ensured.
    const QModelIndex row = mainTable(&window)->selectionModel()->selectedRows().first();
    // Columns follow the service's field order: 3 is the parameter code and 4 the rate.
    QVERIFY(dynamic_cast<ExtraServiceParameterDelegate *>(mainTable(&window)->itemDelegateForColumn(3)));
    QVERIFY(dynamic_cast<MoneyFormatDelegate *>(mainTable(&window)->itemDelegateForColumn(4)));
    // The table keeps the delegate's own text for code 2.
    QCOMPARE(OptionReader::text(mainTable(&window)->itemDelegateForColumn(3), row.siblingAtColumn(3)),
             QStringLiteral("Cутки"));
    QVERIFY(row.isValid());
}

void TestExtraServicesEditor::paneFollowsSelection()
{
    const ExtraService service = makeService(QStringLiteral("С имуществом"));
    const Property kettle = makeItem(QStringLiteral("Чайник-П"));
    // Archived items belong in the pane too, hence the count of 2 below.
    const Property old = makeItem(QStringLiteral("Старый-П"), true);
    QVERIFY(ExtraServices::instance()->bindProperty(service.getId(), kettle));
    QVERIFY(ExtraServices::instance()->bindProperty(service.getId(), old));
    const ExtraService bare = makeService(QStringLiteral("Без имущества"));
    ExtraServicesWidget window;
    const auto tester = checkModel(pane(&window)->model());
    window.handleUpdate();
    QVERIFY(selectService(&window, service.getId()));
    QCOMPARE(pane(&window)->model()->rowCount(), 2);
    // Moving to a service without items must empty the pane and not leave the previous two rows.
    QVERIFY(selectService(&window, bare.getId()));
    QCOMPARE(pane(&window)->model()->rowCount(), 0);
    QVERIFY(selectService(&window, service.getId()));
    // The service with two items was selected again just before, so dropping from 2 to 0 shows
    // that clearing the selection empties the pane as well.
    mainTable(&window)->clearSelection();
    QCOMPARE(pane(&window)->model()->rowCount(), 0);
    QVERIFY(!window.getSelectedServiceId());
}

void TestExtraServicesEditor::bindOffersUnboundItems()
{
    const ExtraService service = makeService(QStringLiteral("Привязка"));
    const Property bound = makeItem(QStringLiteral("Б-уже"));
    const Property one = makeItem(QStringLiteral("Б-один"));
    const Property two = makeItem(QStringLiteral("Б-два"));
    makeItem(QStringLiteral("Б-архив"), true);
    QVERIFY(ExtraServices::instance()->bindProperty(service.getId(), bound));
    ExtraServicesWidget window;
    window.handleUpdate();
    // Applies the user's rights to the window. With write access missing, the same call leaves
    // both binding buttons disabled.
    window.handlePermissionUpdate();

    // With no service selected nothing runs.
    ModalDriver idle;
    // Closes a dialog should one open after all, so a wrong result fails the test and does not
    // block it.
    idle.onNextModal([](QWidget *modal) { modal->close(); }, 500);
    window.handleAssign();
    // Polls are counted, not timed: on a busy machine the driver may still be
    // waiting after its nominal time, and would then close the next picker.
    QTRY_VERIFY_WITH_TIMEOUT(idle.timedOut() || idle.acted(), 30000);
    QVERIFY(!idle.acted());

    QVERIFY(selectService(&window, service.getId()));
    QStringList offered;
    ModalDriver none;
    // Accepting the picker without choosing anything must bind nothing; the service still has only
    // its first item afterwards.
    none.onNextModal([&](QWidget *picker) { pick(picker, {}, offered); });
    window.handleAssign();
    QVERIFY(none.acted());
    // Items of other tests may be offered too, so the list is checked name by name and not as a
    // whole.
    QVERIFY(!offered.contains(QStringLiteral("Б-уже")));
    QVERIFY(!offered.contains(QStringLiteral("Б-архив")));
    QVERIFY(offered.contains(QStringLiteral("Б-один")));
    QCOMPARE(names(ExtraServices::instance()->getProperty(service.getId(), true)), QStringList{"Б-уже"});

    // pick() only appends, so the names from the first round have to go.
    offered.clear();
    ModalDriver both;
    both.onNextModal([&](QWidget *picker) { pick(picker, {"Б-один", "Б-два"}, offered); });
    window.handleAssign();
    // Sorted order puts "Б-два" before "Б-один" and "Б-уже". The outer parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    QCOMPARE(names(ExtraServices::instance()->getProperty(service.getId(), true)),
             (QStringList{"Б-два", "Б-один", "Б-уже"}));
    // The pane is refreshed by the assignment itself: one item bound before and two new ones make
    // 3.
    QCOMPARE(pane(&window)->model()->rowCount(), 3);
    Q_UNUSED(one);
    Q_UNUSED(two);
}

void TestExtraServicesEditor::unbindOffersBoundItems()
{
    const ExtraService service = makeService(QStringLiteral("Отвязка"));
    const Property kept = makeItem(QStringLiteral("О-оставить"));
    const Property archived = makeItem(QStringLiteral("О-архив"), true);
    // Not bound to this service, so it must not be offered for unbinding.
    makeItem(QStringLiteral("О-чужой"));
    QVERIFY(ExtraServices::instance()->bindProperty(service.getId(), kept));
    QVERIFY(ExtraServices::instance()->bindProperty(service.getId(), archived));
    ExtraServicesWidget window;
    window.handleUpdate();
    window.handlePermissionUpdate();
    QVERIFY(selectService(&window, service.getId()));
    QStringList offered;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *picker) { pick(picker, {"О-архив"}, offered); });
    window.handleUnassign();
    // Here the whole list can be compared, because only this service's items are offered. The
    // archived one is among them, unlike in the picker for binding.
    QCOMPARE(offered, (QStringList{"О-архив", "О-оставить"}));
    QCOMPARE(names(ExtraServices::instance()->getProperty(service.getId(), true)), QStringList{"О-оставить"});
    // Two items were bound and one was removed, and the pane shows it without another refresh.
    QCOMPARE(pane(&window)->model()->rowCount(), 1);
}

void TestExtraServicesEditor::bindingsNeedWriteRight()
{
    const ExtraService service = makeService(QStringLiteral("Только чтение"));
    const Property item = makeItem(QStringLiteral("Ч-предмет"));
    // Takes the write right away before the window exists, so it never sees the old one.
    QVERIFY(user->grant(QStringLiteral("extra_usl"), true, false));
    ExtraServicesWidget window;
    window.handleUpdate();
    window.handlePermissionUpdate();
    QVERIFY(!button(&window, QStringLiteral("Привязать имущество"))->isEnabled());
    QVERIFY(!button(&window, QStringLiteral("Отвязать имущество"))->isEnabled());
    QVERIFY(selectService(&window, service.getId()));
    ModalDriver guard;
    guard.onNextModal([](QWidget *modal) { modal->close(); }, 500);
    // Called directly, past the disabled buttons: the handlers themselves must refuse without the
    // right, even with a service selected.
    window.handleAssign();
    window.handleUnassign();
    // Keeps the event loop running past the driver's nominal 500 ms, so a dialog opened late would
    // still be met.
    QTest::qWait(600);
    QVERIFY(!guard.acted());
    QVERIFY(ExtraServices::instance()->getProperty(service.getId(), true).isEmpty());
    Q_UNUSED(item);
}

void TestExtraServicesEditor::duplicate_data()
{
    QTest::addColumn<bool>("inherit");
    QTest::newRow("with property") << true;
    QTest::newRow("without property") << false;
}

void TestExtraServicesEditor::duplicate()
{
    QFETCH(bool, inherit);
    // Rows of the first run stay in the tables, so the suffix keeps the names apart: "Копия 1"
    // with the items and "Копия 2" without.
    const QString suffix = inherit ? QStringLiteral("1") : QStringLiteral("2");
    const ExtraService source = makeService(QStringLiteral("Источник ") + suffix);
    // One item in use and one archived are bound, since a copy that inherits must take both.
    QVERIFY(ExtraServices::instance()->bindProperty(source.getId(), makeItem(QStringLiteral("Д-") + suffix)));
    QVERIFY(ExtraServices::instance()->bindProperty(source.getId(),
                                                    makeItem(QStringLiteral("Д-архив-") + suffix, true)));
    ExtraServicesWidget window;
    window.handleUpdate();
    window.findChild<QCheckBox *>()->setChecked(inherit);
    QVERIFY(selectService(&window, source.getId()));
    const QModelIndex row = mainTable(&window)->selectionModel()->selectedRows().first();
    // Taken after the fixtures are stored, so only the two duplications can change the count.
    const int audits = auditRows();

    ModalDriver cancel;
    cancel.onNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    // A cancelled dialog has to come back as false.
    QVERIFY(!window.handleDuplicate(row));

    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        // The copy gets a name of its own, by which its id is found below.
        edit(modal, "nameLineEdit")->setText(QStringLiteral("Копия ") + suffix);
        pressOk(modal);
    });
    QVERIFY(window.handleDuplicate(row));
    // Stays -1 if no service has the new name, and the check after the loop then fails.
    int copyId = -1;
    for (const ExtraService &service : ExtraServices::instance()->all(false))
        if (service.getName() == QStringLiteral("Копия ") + suffix)
            copyId = service.getId();
    QVERIFY(copyId > 0);
    const QStringList expected = inherit ? QStringList{"Д-" + suffix, "Д-архив-" + suffix} : QStringList();
    QStringList sorted = expected;
    sorted.sort();
    // The archived item is asked for too, so a copy that inherits has two items and one that does
    // not has none.
    QCOMPARE(names(ExtraServices::instance()->getProperty(copyId, true)), sorted);
    // Neither the cancelled nor the stored copy may add an entry of the program's own to the
    // journal.
    QCOMPARE(auditRows(), audits);
}

// Supplies the main() that creates the application object, which must exist before a test builds
// its first widget.
QTEST_MAIN(TestExtraServicesEditor)
#include "tst_extraserviceseditor.moc"

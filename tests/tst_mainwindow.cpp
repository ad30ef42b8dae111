/*
 * Checks the main window on a real server: its menus and the rights that enable them, the user
 * switch, the legal-unit selector, the life of its tabs, moves of the connection and the layout at
 * default size. Before each case init() logs the first user in, builds a new window and empties
 * its tab area, and cleanup() destroys it. The database is shared by the cases, so a case that
 * changes rights or bindings has to undo what would disturb the others. Dialogs run inside the
 * call that opens them or come up from the event loop, so their answers are set up first with
 * ModalDriver or ModalScript, while MessageRecorder collects the message boxes.
 */
#include "data/organizationinfos.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "framework/editabletablewidget.h"
#include "framework/sqleditabletablewidget.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modalscript.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "shell/mainwindow.h"
#include "card/personregistrationcardwindow.h"
#include "card/personswidget.h"
#include "editors/districtswidget.h"
#include "reports/receiptjournalwidget.h"
#include "shell/logindialog.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Rights as "r:node" (read) and "w:node" (write).
using Rights = QSet<QString>;

// A list window that counts how often the main window reloads it.
class CountingTableWidget : public EditableTableWidget
{
public:
    // The node names the table whose read right decides whether the tab survives a user switch, so
    // a test picks a node that its two users hold differently.
    explicit CountingTableWidget(const QString &node, QWidget *parent = nullptr)
        : EditableTableWidget(parent)
    {
        setPermissionNode(node);
    }

    // Called by the main window when the widget becomes a tab; the base class still does its own
    // loading.
    void handleOpen() override
    {
        ++opened;
        EditableTableWidget::handleOpen();
    }

    // Goes up when a tab is made for the widget, and not when an existing tab is merely brought to
    // the front.
    int opened = 0;
};

// The ids of the legal units announced while it lives.
class Announcements : public QObject
{
public:
    // Hears only what is announced after its construction, so a test that watches the start-up
    // creates it before the main window. The connection ends with the object.
    Announcements()
    {
        connect(LoginStateManager::instance(), &LoginStateManager::orgChanged, this,
                [this](const OrganizationInfo &unit) { ids.append(unit.getId()); });
    }

    // In the order announced, repeats included: the same unit announced twice stands here twice.
    QList<int> ids;
};

// A program user as the tests need it. The id is -1 until createAccount() has stored the user, and
// logIn() compares it with the user found by the password.
struct Account
{
    QString fio;
    QString password;
    // Nodes that are not named here are left as the new account has them, and the tests of the
    // menu gates expect them to be without rights.
    Rights rights;
    int id = -1;
};

} // namespace

// The main window: its menus, their gates, the user switch, the legal-unit
// selector and the tabbed child windows, on the real server.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndToolBar();
    void menuTree_data();
    void menuTree();
    void frdoActionStandsApart();
    void gatesFollowRights_data();
    void gatesFollowRights();
    void userSwitchAppliesNewRightsAndClosesTabs();
    void endedSessionAsksForPasswordAndKeepsTheDialog();
    void tableWindowsAnswerByTheirTablesOnUserSwitch();
    void refreshReappliesGatesButKeepsTabs();
    void personsListClosesWithItsCardOnUserSwitch();
    void selectorListsUnitsAndAnnouncesFirst();
    void personsListFillsOnceTheWindowIsUp();
    void selectorFollowsChosenId();
    void selectorWarnsAboutVanishedUnit();
    void userWithoutUnitsAnnouncesNothing();
    void openChildReusesTab();
    void closedTabReopensWithFreshLoad();
    void closingPaths_data();
    void closingPaths();
    void closeChildLeavesOtherWidgetsAlone();
    void closeButtonTakesTopmostMaximizedOnly();
    void toolBarActionsFollowMaximizedTabs();
    void minimizedTabRestoresOnActivation();
    void referenceEntriesOpenTheirWindows_data();
    void referenceEntriesOpenTheirWindows();
    void unitBoundInItsWindowReachesTheSelector();
    void journalEntriesOpenUngated_data();
    void journalEntriesOpenUngated();
    void registryStoresItsRateWhenItsTabCloses();
    void movingToAnotherDatabaseLeavesNothingOfTheFirst();
    void failedThenGoodMoveShowsOneBoxAndOpensAsAtStart();
    void failedMoveShowsItsBoxBeforeTheLogin();
    void journalAfterAMoveStartsEmptyWithItsSign();
    void sameDatabaseKeepsWindowsAndSession();
    void sessionEndedMeanwhileIsToldAtOnce();
    void exportEntryOpensItsOwnModalWindow();
    void programEndsWithItsWindow();
    void toolBarsOfferNoHidingMenu();
    void defaultSizeShowsThePersonsListWhole();
    void defaultSizeShowsTheCardWhole();

private:
    QMdiArea *area() const;
    QAction *toolBarAction(const QString &text) const;
    QAction *action(const QString &objectName) const;
    void logIn(const Account &account);
    PersonsWidget *openAtDefaultSize();
    // Answers the connection settings with the suite's server and login, the
    // database and the password given.
    ModalDriver::Action connectTo(const QString &database, const QString &password) const;
    void openTheSuitesDatabaseAgain();
    static bool grants(const Account &account, const QString &gate);

    // Some nodes carry one right only, on purpose. "w:streams" without read must leave the stream
    // entry disabled, "r:cass_report" without write must not enable the cash report, and
    // "w:payments_report" alone is enough for the payments report.
    Account first{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("first-pass"),
                  {QStringLiteral("r:ph_person"), QStringLiteral("r:rates"), QStringLiteral("w:rates"),
                   QStringLiteral("r:users"), QStringLiteral("r:curriculums"), QStringLiteral("r:cass_report"),
                   QStringLiteral("w:payments_report"), QStringLiteral("r:audit"), QStringLiteral("w:streams")}};
    // Differs from the first user in both directions: no right to users or persons, so those tabs
    // close at a switch, but rights to numeration and curriculum import, which the first lacks. No
    // legal unit is bound to this user.
    Account second{QStringLiteral("Петров Пётр Петрович"), QStringLiteral("second-pass"),
                   {QStringLiteral("r:rates"), QStringLiteral("r:curriculums"), QStringLiteral("w:curriculums"),
                    QStringLiteral("r:numeration"), QStringLiteral("w:cass_report")}};
    // The ids of the three units bound to the first user during set-up; the selector is expected
    // to offer as many.
    QList<int> firstUnits;
    // Another database, with a user of its own who reads the persons list.
    const QString otherDatabase = QStringLiteral("tst_mainwindow_other");
    // The password of the program's user in that database. The database login itself still uses
    // the suite's password, so a move there needs both, one per dialog.
    const QString otherPassword = QStringLiteral("other-pass");
    // Made anew for each case by init(). Cases that watch the start-up reset it and build their
    // own, and cleanup() destroys whichever is there.
    std::unique_ptr<MainWindow> window;
};

namespace {

// Changes the right on the server only. A window that is already open shows it after its rights
// are refreshed, so the cases trigger that entry next.
bool setRight(int userId, const QString &node, bool read, bool write)
{
    return TestUsers::grant(userId, node, read, write);
}

// Stores the user and then its rights, and fills in the id. It stops at the first refusal and
// returns false, leaving what was stored so far.
bool createAccount(Account &account)
{
    User user(account.fio, account.password, QStringLiteral("Администратор"), std::nullopt, std::nullopt,
              std::nullopt, -1);
    if (!Users::instance()->create(user))
        return false;
    account.id = user.getId();
    QSet<QString> nodes;
    // Cutting off the two-character prefix leaves the node, and the set joins its two rights.
    // "r:rates" and "w:rates" become one node "rates", granted in one call with both flags set;
    // separate calls would each state a flag the other had to keep.
    for (const QString &right : account.rights)
        nodes.insert(right.mid(2));
    for (const QString &node : nodes) {
        if (!setRight(account.id, node, account.rights.contains(QStringLiteral("r:") + node),
                      account.rights.contains(QStringLiteral("w:") + node)))
            return false;
    }
    return true;
}

// Returns the id of the new unit, or -1 when it was refused. The name given is the one the
// selector shows, and it need not be unique.
int createUnit(const QString &uslName)
{
    OrganizationInfo unit(QStringLiteral("ООО ") + uslName, QString(), QString(), QStringLiteral("7700000000"),
                          QString(), QString(), QStringLiteral("Общество ") + uslName, QString(), uslName, -1);
    const TestDatabase::SystemScope fixture; // whoever is logged in
    return OrganizationInfos::instance()->create(unit) ? unit.getId() : -1;
}

// Types the suite's server and login, the database and the password into the connection settings.
void typeConnection(QWidget *modal, const QString &database, const QString &password)
{
    // The keys are the object names of the dialog's line edits. A field renamed in the form is not
    // found and gives a null pointer in the loop below.
    const QList<QPair<const char *, QString>> values{
        {"addr", TestDatabase::address()}, {"db", database}, {"user", TestDatabase::user()}, {"passw", password}};
    for (const auto &[field, value] : values)
        modal->findChild<QLineEdit *>(QLatin1String(field))->setText(value);
}

// Types the password into the change-user dialog and logs in.
void logInThroughDialog(QWidget *modal, const QString &password)
{
    // Replaces the text instead of typing it, so nothing left in the field can mix with it. The
    // click runs the login at once, inside the modal loop of the dialog.
    modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(password);
    modal->findChild<QPushButton *>(QStringLiteral("loginPushButton"))->click();
}

} // namespace

void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    QVERIFY(createAccount(first));
    QVERIFY(createAccount(second));
    // Two of the units share their conventional name.
    for (const QString &name : {QStringLiteral("Главный корпус"), QStringLiteral("Общежитие"),
                                QStringLiteral("Общежитие")}) {
        // The units come after the accounts, because binding needs the first user's id. The second
        // user is bound to none of them.
        const int id = createUnit(name);
        QVERIFY(id > 0);
        QVERIFY(OrganizationInfos::instance()->bindUser(id, first.id));
        firstUnits.append(id);
    }
    // The other database is filled with plain SQL over a connection of its own, so the program's
    // connection stays on the suite's database.
    QSqlQuery other(TestDatabase::openOther(otherDatabase));
    QVERIFY(other.exec(QStringLiteral("select create_user('Сергеев Сергей Сергеевич', '%1', 'Администратор',"
                                      " null, null, null)").arg(otherPassword)));
    QVERIFY(other.next());
    // The function returns the new user's id as its only column, and the statements below are
    // built with it.
    const int otherUser = other.value(0).toInt();
    QVERIFY(other.exec(QStringLiteral("update permissions set rd = true where usr = %1 and node ="
                                      " (select id from permission_nodes where node = 'ph_person')").arg(otherUser)));
    // An update that matches nothing is no error to the server, so the count is what shows that
    // the right was really given.
    QCOMPARE(other.numRowsAffected(), 1);
    // One statement makes the unit and binds the user to it, as the id is known only from the
    // insert. With this unit the other user has something for the selector to announce.
    QVERIFY(other.exec(QStringLiteral("with unit as (insert into org_info (usl_name) values ('Филиал') returning id)"
                                      " insert into user_org_mappings (org_id, user_id) select id, %1 from unit")
                           .arg(otherUser)));
    // Different from the rates typed in the cases (321.5 and 5500.5), so the value read back tells
    // which database it came from.
    QVERIFY(other.exec(QStringLiteral("update rate_filter_value set value = 12.5")));
    // One trip in each database, this year, under numbers of their own.
    const QString trip = QStringLiteral(
        "with p as (insert into ph_person (surname) values ('Путник') returning id), "
        "r as (insert into extra_usl (name) values ('Маршрут') returning id) "
        "insert into transport_services_receipts (number, route, whom, amount, date) "
        "select %1, r.id, p.id, 1, now() from p, r");
    // The route and the person are one row each, so joining them gives exactly one receipt. Number
    // 4242 marks the other database and 17 the suite's own; the journal case tells the two apart
    // by these numbers.
    QVERIFY(other.exec(trip.arg(4242)));
    QVERIFY(TestDatabase::runAsOwner(trip.arg(17)));
}

void TestMainWindow::init()
{
    // The set-up fails in words, never in a box that waits.
    MessageRecorder boxes;
    logIn(first);
    // logIn() returns early when it fails, but that does not stop this function, so the state of
    // the test is asked for explicitly.
    QVERIFY2(!QTest::currentTestFailed(), qPrintable(boxes.lastText()));
    // Built only after the login, since the window reads the user, the rights and the units while
    // it is being constructed.
    window = std::make_unique<MainWindow>();
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A box recorded during the start is a failure here, with its text as the explanation.
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.lastText()));
    // Start-up opens the persons list as the first tab; the tab tests start
    // from an empty area.
    const QList<QMdiSubWindow *> tabs = area()->subWindowList();
    QCOMPARE(tabs.size(), 1);
    // The cast gives null if the first tab is something else, which also checks that the start-up
    // opens the list.
    auto *persons = qobject_cast<PersonsWidget *>(tabs.first()->widget());
    QVERIFY(persons);
    window->closeChild(persons);
    QVERIFY(area()->subWindowList().isEmpty());
}

void TestMainWindow::cleanup()
{
    window.reset();
    // Destroying the window must clear the shared instance pointer, or the next case would find
    // the old one.
    QCOMPARE(MainWindow::instance(), nullptr);
}

// Requires a window: the cases that reset it must not call this or the two lookups below until
// they have built the next one.
QMdiArea *TestMainWindow::area() const
{
    return window->findChild<QMdiArea *>(QStringLiteral("mdiArea"));
}

// List windows have a toolbar of the same name. The search prefers the most direct child, which is
// the main window's own. The result is null when no action has the text.
QAction *TestMainWindow::toolBarAction(const QString &text) const
{
    const QList<QAction *> actions = window->findChild<QToolBar *>(QStringLiteral("toolBar"))->actions();
    for (QAction *candidate : actions) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Also finds actions that are in no menu. An unknown name gives null, which the callers mostly use
// without asking, so a renamed action breaks them here.
QAction *TestMainWindow::action(const QString &objectName) const
{
    return window->findChild<QAction *>(objectName);
}

// The login takes a password and no name, so the accounts need different passwords, and the id
// shows that the right one was found. An open window is not told: its menus follow after a refresh
// of the rights.
void TestMainWindow::logIn(const Account &account)
{
    QVERIFY(LoginStateManager::instance()->login(account.password));
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), account.id);
}

// An empty gate stands for an entry open to everyone. For the first user "r:rates" gives true and
// "r:numeration" false.
bool TestMainWindow::grants(const Account &account, const QString &gate)
{
    return gate.isEmpty() || account.rights.contains(gate);
}

void TestMainWindow::titleAndToolBar()
{
    // The version is part of the title, so this line has to change together with the program's
    // version.
    QCOMPARE(window->windowTitle(), QStringLiteral("Система регистрации v1.0.6.0"));
    QCOMPARE(MainWindow::instance(), window.get());

    auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QVERIFY(toolBar);
    QCOMPARE(toolBar->windowTitle(), QStringLiteral("toolBar"));
    QVERIFY(!toolBar->isMovable());
    QVERIFY(!toolBar->isFloatable());
    QCOMPARE(window->toolBarArea(toolBar), Qt::TopToolBarArea);

    // The search takes the first label, button and selector in the toolbar. The other cases rely
    // on the same: a second button or label placed before these would be picked up instead.
    auto *label = toolBar->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), first.fio);
    auto *button = toolBar->findChild<QPushButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Сменить пользователя"));
    QCOMPARE(toolBar->findChild<QComboBox *>()->minimumWidth(), 200);

    // No tab is open, so the three tab actions are hidden.
    for (const QString &text : {QStringLiteral("_"), QStringLiteral("="), QStringLiteral("x")}) {
        // The actions must exist even while hidden; they are looked up by these texts throughout
        // the cases.
        QVERIFY2(toolBarAction(text), qPrintable(text));
        QVERIFY(!toolBarAction(text)->isVisible());
    }

    QMdiArea *mdi = area();
    QCOMPARE(mdi->viewMode(), QMdiArea::TabbedView);
    QVERIFY(mdi->tabsClosable());
    QVERIFY(mdi->tabsMovable());
    QCOMPARE(mdi->tabPosition(), QTabWidget::South);
    QVERIFY(!mdi->documentMode());
    // Without this option Qt maximizes a window on activation when the one active before it was
    // maximized, which would undo a restored size.
    QVERIFY(mdi->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));
    // The area is not the central widget itself but sits directly inside it.
    QCOMPARE(window->centralWidget(), mdi->parentWidget());
}

// The row name is the object name of the menu, which the test compares as well. Entries are
// written as "object name=text" in the order shown, so one list covers presence, wording and
// order.
void TestMainWindow::menuTree_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("menu_registration")
        << 0 << "Регистрация"
        << QStringList{"fl_subaction=Регистрация ФЛ", "learning_subaction=Программа обучения",
                       "stream_subaction=Поток", "receipt_journal_subaction=Журнал квитанций",
                       "rent_subaction=Журнал проката", "contract_registry_subaction=Реестр контрактов"};
    QTest::newRow("menu_directory")
        << 1 << "Справочник"
        << QStringList{"district_subaction=Округ", "region_subaction=Регион", "positions_subaction=Должности",
                       "orgs_subaction=Организация"};
    QTest::newRow("menu_reports")
        << 2 << "Отчеты"
        << QStringList{"reports_ph_list=Списки слушателей", "reports_rooms=Карта загрузки номеров",
                       "reports_payments=Расчетная ведомость",
                       "reports_payments_payer=Расчетная ведомость (контракт)",
                       "reports_payments_paid_education=Расчетная ведомость (образовательные услуги)",
                       "reports_payments_transport=Расчетная ведомость (транспортные услуги)",
                       "reports_route_list=Список на экскурсию", "reports_cass=Кассовый отчет",
                       "reports_cass_svod=Кассовый отчет (свод)",
                       "reports_nights=Сведения о количестве ночевок"};
    QTest::newRow("menu_settings")
        << 3 << "Учреждение"
        << QStringList{"rates_subaction=Тарифы", "rooms_subaction=Номера",
                       "checkout_formula_subaction=Расчётная формула", "pay_type_subaction=Вид оплаты",
                       "orginfo_subaction=Реквизиты организации", "extra_usl_subaction=Дополнительные услуги",
                       "property_subaction=Имущество", "refresh_perms_subaction=Обновить права"};
    QTest::newRow("menu_services")
        << 4 << "Сервис"
        << QStringList{"export1c_subaction=Экспорт в 1C", "export_audit_subaction=Экспорт журнала аудита",
                       "numeration_subaction=Нумерация квитанций",
                       "curriculum_import_subaction=Импорт программ обучения"};
    QTest::newRow("menu_admin")
        << 5 << "Администрирование"
        << QStringList{"users_subaction=Пользователи", "connection_subaction=Соединение",
                       "audit_subaction=Журнал аудита", "check_updates_subaction=Проверить обновления"};
}

void TestMainWindow::menuTree()
{
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QStringList, entries);

    const QList<QAction *> menus = window->menuBar()->actions();
    // Checked before at(), which would stop the program on a position out of range.
    QCOMPARE(menus.size(), 6);
    QMenu *menu = menus.at(position)->menu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(menu->title(), title);

    QStringList shown;
    for (const QAction *entry : menu->actions()) {
        // The comparison below knows only names and texts, so separators, icons, shortcuts and
        // check marks are ruled out one entry at a time.
        QVERIFY(!entry->isSeparator());
        QVERIFY(entry->icon().isNull());
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(!entry->isCheckable());
        QCOMPARE(entry->parent(), window.get());
        shown << entry->objectName() + QLatin1Char('=') + entry->text();
    }
    QCOMPARE(shown, entries);
}

// "Выгрузка в ФРДО" is made by the form and left alone: in no menu, and
// triggering it opens nothing.
void TestMainWindow::frdoActionStandsApart()
{
    QAction *frdo = action(QStringLiteral("reports_frdo"));
    QVERIFY(frdo);
    QCOMPARE(frdo->text(), QStringLiteral("Выгрузка в ФРДО"));
    QCOMPARE(frdo->parent(), window.get());
    QVERIFY(frdo->associatedWidgets().isEmpty());
    for (const QMenu *menu : window->findChildren<QMenu *>())
        QVERIFY(!menu->actions().contains(frdo));
    QVERIFY(frdo->isEnabled());
    MessageRecorder boxes;
    const int tabs = area()->subWindowList().size();
    // Hidden windows are counted too, so a window that was made but not shown would also be
    // noticed.
    const int windows = QApplication::topLevelWidgets().size();
    frdo->trigger();
    QCOMPARE(area()->subWindowList().size(), tabs);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(boxes.count(), 0);
}

// One row per menu entry with the right that enables it, written as in Account; an empty gate
// means the entry is open to everyone.
void TestMainWindow::gatesFollowRights_data()
{
    QTest::addColumn<QString>("gate");

    const QList<QPair<const char *, const char *>> gates = {
        {"fl_subaction", "r:ph_person"}, {"learning_subaction", "r:curriculums"},
        {"stream_subaction", "r:streams"}, {"receipt_journal_subaction", ""}, {"rent_subaction", ""},
        {"contract_registry_subaction", ""}, {"district_subaction", "r:districts"},
        {"region_subaction", "r:regions"}, {"positions_subaction", "r:positions"}, {"orgs_subaction", "r:orgs"},
        {"reports_ph_list", ""}, {"reports_rooms", ""}, {"reports_payments", "w:payments_report"},
        {"reports_payments_payer", ""}, {"reports_payments_paid_education", ""},
        {"reports_payments_transport", ""}, {"reports_route_list", ""}, {"reports_cass", "w:cass_report"},
        {"reports_cass_svod", ""}, {"reports_nights", ""}, {"rates_subaction", "r:rates"},
        {"rooms_subaction", "r:rooms"}, {"checkout_formula_subaction", "r:count_hour"},
        {"pay_type_subaction", "r:pay_type"}, {"orginfo_subaction", "r:org_info"},
        {"extra_usl_subaction", "r:extra_usl"}, {"property_subaction", "r:property"},
        {"refresh_perms_subaction", ""}, {"export1c_subaction", ""}, {"export_audit_subaction", "r:audit"},
        {"numeration_subaction", "r:numeration"}, {"curriculum_import_subaction", "w:curriculums"},
        {"users_subaction", "r:users"}, {"connection_subaction", ""}, {"audit_subaction", "r:audit"},
        {"check_updates_subaction", ""}};
    // The sum of the six menus in menuTree_data(): 6 + 4 + 10 + 8 + 4 + 4. An entry added there
    // without a row here is caught as soon as this figure is brought up to date.
    QCOMPARE(gates.size(), 36);
    for (const auto &[name, gate] : gates)
        QTest::newRow(name) << QString::fromLatin1(gate);
}

// Each entry is enabled exactly when the logged user holds its right, and
// follows the next user at once after a switch.
void TestMainWindow::gatesFollowRights()
{
    QFETCH(QString, gate);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QAction *entry = action(name);
    QVERIFY(entry);
    // Both outcomes are tested, so an entry that is wrongly enabled fails as well as one that is
    // wrongly disabled.
    QCOMPARE(entry->isEnabled(), grants(first, gate));

    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) { logInThroughDialog(modal, second.password); });
    // Returns after the login dialog has closed, so the menus can be checked directly below. The
    // numeration entry goes from off to on here, the users entry from on to off, and the stream
    // entry stays off, as neither user may read streams.
    window->changeUser();
    QVERIFY(driver.acted());
    QCOMPARE(action(name)->isEnabled(), grants(second, gate));
}

void TestMainWindow::userSwitchAppliesNewRightsAndClosesTabs()
{
    CountingTableWidget rates(QStringLiteral("rates"));
    CountingTableWidget users(QStringLiteral("users"));
    // A widget without a permission node: no right speaks for it, so it must survive the switch.
    QWidget plain;
    for (QWidget *widget : {static_cast<QWidget *>(&rates), static_cast<QWidget *>(&users), &plain}) {
        // The main window watches its tabs as an event filter, and the caller installs it. It
        // comes before openChild(), so that the opening is seen too.
        widget->installEventFilter(window.get());
        QVERIFY(window->openChild(widget));
    }
    // Attached after the tabs are open, so it holds nothing but what the switch closes.
    QSignalSpy closed(window.get(), &MainWindow::childClosed);

    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) {
        // The connection can be changed from the login at program start but not at a user switch,
        // so its button must be hidden here.
        QVERIFY(!modal->findChild<QPushButton *>(QStringLiteral("connectionSettingsButton"))->isVisible());
        logInThroughDialog(modal, second.password);
    });
    window->findChild<QToolBar *>()->findChild<QPushButton *>()->click();
    QVERIFY(driver.acted());

    QCOMPARE(window->findChild<QToolBar *>()->findChild<QLabel *>()->text(), second.fio);
    // The second user may read rates but not users.
    QCOMPARE(closed.count(), 1);
    // The signal carries the widget and not its subwindow, which lets the closed tab be told by
    // its address.
    QCOMPARE(closed.first().first().value<QWidget *>(), &users);
    QVERIFY(!users.isVisible());
    // Left are the rates, readable by both users, and the plain widget.
    QCOMPARE(area()->subWindowList().size(), 2);
    QVERIFY(rates.isVisible());
    QVERIFY(plain.isVisible());
    QVERIFY(!action(QStringLiteral("users_subaction"))->isEnabled());
    QVERIFY(action(QStringLiteral("numeration_subaction"))->isEnabled());
}

// The server ends the session (its token gone, as after a password change or a
// recovery) while a dialog is open: its OK says so and asks for the password,
// as at a user switch, with the dialog still open; OK again stores the input.
void TestMainWindow::endedSessionAsksForPasswordAndKeepsTheDialog()
{
    QVERIFY(setRight(first.id, QStringLiteral("districts"), true, true));
    // Runs at the end of the case even when a check fails, so the extra right does not reach the
    // next case.
    auto keepRights = qScopeGuard([this] { setRight(first.id, QStringLiteral("districts"), false, false); });
    // The rights were read at login, before the grant above. The widget made next needs the new
    // ones, as it takes its write actions from them.
    AccessManager::instance()->refreshCache();
    DistrictsWidget districts;
    // Removes the login behind the program's back: the client still thinks that the user is logged
    // in, and the next write is refused by the server.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_tokens")));

    MessageRecorder boxes;
    // The answers below only note what they saw. Checking there would leave the lambda early with
    // the dialog still open, and handleAdd() would not return.
    bool askedAsAtSwitch = false;
    bool keptOpen = false;
    QString kept;
    bool closedOnceStored = false;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *name = modal->findChild<QLineEdit *>(QStringLiteral("name"));
        QPushButton *ok = modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        name->setText(QStringLiteral("Заречный"));
        // This write is refused. The login follows from the event loop and not inside this click,
        // which is why its driver can be set up afterwards.
        ok->click();
        // The password is asked for once the refused write has given up.
        ModalDriver login;
        login.onNextModal([&](QWidget *asked) {
            askedAsAtSwitch = qobject_cast<LoginDialog *>(asked)
                              && !asked->findChild<QPushButton *>(QStringLiteral("connectionSettingsButton"))
                                      ->isVisible();
            if (askedAsAtSwitch)
                logInThroughDialog(asked, first.password);
        });
        // Waiting keeps the events running, so the login opens and is answered in the meantime.
        // The loop ends when it was answered, when the driver gave up or after ten seconds.
        QDeadlineTimer deadline(10000);
        while (!login.acted() && !login.timedOut() && !deadline.hasExpired())
            QTest::qWait(20);
        keptOpen = dialog->isVisible();
        kept = name->text();
        // The second OK sends the same input again, now in the new session, and should close the
        // dialog.
        ok->click();
        closedOnceStored = !dialog->isVisible();
        // If the dialog is still open, it is closed here so that the checks below are reached.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Blocks until the dialog has closed; everything in the action above happens during this call.
    districts.handleAdd();
    QVERIFY(driver.acted());

    QVERIFY(askedAsAtSwitch);
    QVERIFY(keptOpen);
    QCOMPARE(kept, QStringLiteral("Заречный"));
    QVERIFY(closedOnceStored);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Сеанс завершён"));
    // One row and not two: the refused attempt must have stored nothing.
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from districts where name = 'Заречный'")).toInt(), 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), first.id);
}

// The registration card is no menu entry: it answers by the persons list that
// opened it, so both go when the new user may not read persons.
void TestMainWindow::personsListClosesWithItsCardOnUserSwitch()
{
    MessageRecorder messages;
    action(QStringLiteral("fl_subaction"))->trigger();
    auto *persons = window->findChild<PersonsWidget *>();
    QVERIFY(persons);
    QCOMPARE(area()->subWindowList().size(), 1);
    QCOMPARE(area()->subWindowList().first()->widget(), persons);
    // The card exists as a child of the list before it is shown; handleAdd() then opens it as a
    // second tab.
    auto *card = persons->findChild<PersonRegistrationCardWindow *>();
    QVERIFY(card);
    persons->handleAdd();
    QCOMPARE(area()->subWindowList().size(), 2);
    QSignalSpy closed(window.get(), &MainWindow::childClosed);

    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) { logInThroughDialog(modal, second.password); });
    window->changeUser();
    QVERIFY(driver.acted());

    // The list closes because the second user may not read persons, and the card closes with it,
    // though it has no right of its own to be judged by.
    QCOMPARE(closed.count(), 2);
    QVERIFY(area()->subWindowList().isEmpty());
    QVERIFY(!card->isVisible());
    // Closing hands the card back to the list that owns it, so it can be opened again and is
    // deleted with it.
    QCOMPARE(card->parentWidget(), persons);
}

// A window over one table is a list window too: it stays open by the read
// right of its table, whatever window or menu entry it came from.
void TestMainWindow::tableWindowsAnswerByTheirTablesOnUserSwitch()
{
    // No permission node is set here: the table name given to the constructor has to serve as the
    // node.
    SqlEditableTableWidget rates(nullptr, QStringLiteral("rates"));
    SqlEditableTableWidget persons(nullptr, QStringLiteral("ph_person"));
    for (QWidget *widget : {static_cast<QWidget *>(&rates), static_cast<QWidget *>(&persons)}) {
        widget->installEventFilter(window.get());
        QVERIFY(window->openChild(widget));
    }
    QSignalSpy closed(window.get(), &MainWindow::childClosed);

    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) { logInThroughDialog(modal, second.password); });
    window->findChild<QToolBar *>()->findChild<QPushButton *>()->click();
    QVERIFY(driver.acted());

    // The second user may read rates but not persons.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().value<QWidget *>(), &persons);
    QVERIFY(!persons.isVisible());
    QCOMPARE(area()->subWindowList().size(), 1);
    QVERIFY(rates.isVisible());
}

void TestMainWindow::refreshReappliesGatesButKeepsTabs()
{
    CountingTableWidget users(QStringLiteral("users"));
    users.installEventFilter(window.get());
    window->openChild(&users);
    // The starting point: without it an entry enabled from the beginning would pass for the work
    // of the refresh.
    QVERIFY(!action(QStringLiteral("numeration_subaction"))->isEnabled());

    // One right is given and one taken away, so the refresh has to switch one entry on and the
    // other off.
    QVERIFY(setRight(first.id, QStringLiteral("numeration"), true, false));
    QVERIFY(setRight(first.id, QStringLiteral("users"), false, false));
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    // The states are kept in variables, so the rights can be put back before the checks: a failed
    // check leaves the function, and the later cases would run with wrong rights.
    const bool numeration = action(QStringLiteral("numeration_subaction"))->isEnabled();
    const bool usersEntry = action(QStringLiteral("users_subaction"))->isEnabled();
    QVERIFY(setRight(first.id, QStringLiteral("numeration"), false, false));
    QVERIFY(setRight(first.id, QStringLiteral("users"), true, false));

    QVERIFY(numeration);
    QVERIFY(!usersEntry);
    // A right taken away while the window is open leaves its tab open.
    QCOMPARE(area()->subWindowList().size(), 1);
    QVERIFY(users.isVisible());
}

// The window is up before the persons of the first legal unit have arrived:
// the list says it is filling, and its rows come while the event loop runs.
void TestMainWindow::personsListFillsOnceTheWindowIsUp()
{
    // The window from init() has already announced a unit and loaded its list, so the start has to
    // be played again from the beginning.
    window.reset();
    // Taken in the order the selector uses; the first is the unit the new window will choose, so
    // the person inserted below has to belong to it.
    const QList<OrganizationInfo> units = Users::instance()->getAffiliatedOrgs(first.id);
    QVERIFY(!units.isEmpty());
    int person = 0;
    {
        const TestDatabase::SystemScope fixture;
        person = TestDatabase::value(
                     QStringLiteral("insert into ph_person (surname, org_id) values ('Первый', :u) returning id"),
                     {{QStringLiteral(":u"), units.first().getId()}})
                     .toInt();
    }
    QVERIFY(person > 0);
    // As in a new process, no unit has been announced yet.
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());

    window = std::make_unique<MainWindow>();
    // From here to the check of the visible sign nothing may run the event loop: the rows would
    // come in and the waiting state could no longer be seen.
    window->showMaximized();
    auto *persons = qobject_cast<PersonsWidget *>(area()->subWindowList().first()->widget());
    QVERIFY(persons);
    const QAbstractItemModel *rows = persons->findChild<QTableView *>(QStringLiteral("primaryTableView"))->model();
    const QList<QLabel *> labels = persons->findChildren<QLabel *>();
    // The sign has to be found by its text, as the list holds other labels too. Once found, the
    // pointer is kept to watch the sign disappear.
    const auto sign = std::find_if(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Загрузка списка…");
    });
    QVERIFY(sign != labels.cend());
    QCOMPARE(rows->rowCount(), 0);
    QVERIFY((*sign)->isVisible());

    // Lets events run until the sign is hidden, which marks the end of the loading.
    QTRY_VERIFY(!(*sign)->isVisible());
    // Looks for the id in column 0, since the list may hold other persons of the unit.
    const QModelIndexList found = rows->match(rows->index(0, 0), Qt::DisplayRole, person, 1, Qt::MatchExactly);
    // Removed after the search but before the check on it, so a failure does not leave the person
    // for later cases.
    TestDatabase::runAsOwner(QStringLiteral("delete from ph_person where id = :id"), {{QStringLiteral(":id"), person}});
    QCOMPARE(found.size(), 1);
}

void TestMainWindow::selectorListsUnitsAndAnnouncesFirst()
{
    window.reset();
    // Has to exist before the window, whose constructor makes the first announcement.
    Announcements announced;
    window = std::make_unique<MainWindow>();

    auto *selector = window->findChild<QToolBar *>()->findChild<QComboBox *>();
    const QList<OrganizationInfo> units = Users::instance()->getAffiliatedOrgs(first.id);
    QCOMPARE(units.size(), firstUnits.size());
    QCOMPARE(selector->count(), units.size());
    for (int i = 0; i < units.size(); ++i) {
        QCOMPARE(selector->itemText(i), units.at(i).getUslName());
        // Each entry carries the unit's id beside its name, which is what tells two units of the
        // same name apart.
        QCOMPARE(selector->itemData(i).toInt(), units.at(i).getId());
    }
    QCOMPARE(selector->currentIndex(), 0);
    // Exactly one announcement: filling the selector must not announce a unit for each entry
    // added.
    QCOMPARE(announced.ids, QList<int>{units.first().getId()});
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), units.first().getId());

    // Every refresh announces the first unit again.
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    QCOMPARE(announced.ids, QList<int>({units.first().getId(), units.first().getId()}));
}

void TestMainWindow::selectorFollowsChosenId()
{
    auto *selector = window->findChild<QToolBar *>()->findChild<QComboBox *>();
    const int same = selector->findText(QStringLiteral("Общежитие"));
    QVERIFY(same >= 0);
    // The two units of the same name must stand next to each other, as the steps below use the row
    // after the first hit for the second unit.
    QCOMPARE(selector->itemText(same + 1), selector->itemText(same));

    Announcements announced;
    QList<int> chosen;
    // Each row differs from the one before, since choosing the current row again would send no
    // signal. The selector starts on row 0, so the shared name must not stand there. Three choices
    // then give three announcements, the first unit twice.
    for (int index : {same, same + 1, same}) {
        selector->setCurrentIndex(index);
        chosen.append(selector->itemData(index).toInt());
        QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), chosen.last());
        QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getUslName(), QStringLiteral("Общежитие"));
    }
    QCOMPARE(announced.ids, chosen);
}

void TestMainWindow::selectorWarnsAboutVanishedUnit()
{
    // Made for this case alone, as the three units from the set-up are needed by the others.
    const int vanishing = createUnit(QStringLiteral("Филиал"));
    QVERIFY(vanishing > 0);
    {
        const TestDatabase::SystemScope fixture; // the logged user may not bind units
        QVERIFY(OrganizationInfos::instance()->bindUser(vanishing, first.id));
    }
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    auto *selector = window->findChild<QToolBar *>()->findChild<QComboBox *>();
    // The selector has just been refilled and stands on row 0. An index above 0 makes the choice
    // below a real change.
    const int index = selector->findData(vanishing);
    QVERIFY(index > 0);
    {
        const TestDatabase::SystemScope fixture; // nor delete them
        QVERIFY(OrganizationInfos::instance()->removeById(vanishing));
    }

    // Remembered to show that a failed choice leaves the unit in force as it was.
    const int current = LoginStateManager::instance()->getOrganizationInfo().getId();
    MessageRecorder recorder;
    // The selector was not refreshed after the removal, so it still offers the unit; only choosing
    // it brings out that the unit is gone.
    selector->setCurrentIndex(index);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.shown().first().kind, Messages::Kind::Warning);
    QCOMPARE(recorder.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(recorder.lastText(), QStringLiteral("Некорректная организация"));
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), current);
}

void TestMainWindow::userWithoutUnitsAnnouncesNothing()
{
    // The first user's unit, which must be a real one for the comparison at the end to mean
    // something.
    const int before = LoginStateManager::instance()->getOrganizationInfo().getId();
    QVERIFY(before > 0);
    Announcements announced;
    ModalDriver driver;
    driver.onNextModal([this](QWidget *modal) { logInThroughDialog(modal, second.password); });
    window->changeUser();
    QVERIFY(driver.acted());

    QCOMPARE(window->findChild<QToolBar *>()->findChild<QComboBox *>()->count(), 0);
    QVERIFY(announced.ids.isEmpty());
    // With no unit to offer, the selector is emptied but the unit chosen before stays in force.
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), before);
}

void TestMainWindow::openChildReusesTab()
{
    QWidget plain;
    QMdiSubWindow *opened = window->openChild(&plain);
    QVERIFY(opened);
    QCOMPARE(opened->widget(), &plain);
    QVERIFY(opened->isMaximized());
    QCOMPARE(area()->subWindowList().size(), 1);

    QWidget other;
    window->openChild(&other);
    QCOMPARE(area()->activeSubWindow()->widget(), &other);
    // Opening a widget that already has a tab gives back the same subwindow and brings it to the
    // front, so the number of tabs stays at two.
    QCOMPARE(window->openChild(&plain), opened);
    QCOMPARE(area()->activeSubWindow(), opened);
    QCOMPARE(area()->subWindowList().size(), 2);
}

void TestMainWindow::closedTabReopensWithFreshLoad()
{
    // Owns the widget, which is given to the subwindow while it is open and must return here when
    // its tab closes.
    QWidget owner;
    auto *rates = new CountingTableWidget(QStringLiteral("rates"), &owner);
    rates->installEventFilter(window.get());
    window->openChild(rates);
    // The first opening loads once. The second call only activates the tab and leaves the count at
    // 1; after the close, opening makes a new tab and loads again, giving 2.
    QCOMPARE(rates->opened, 1);
    window->openChild(rates);
    QCOMPARE(rates->opened, 1);

    window->closeChild(rates);
    QCOMPARE(area()->subWindowList().size(), 0);
    QCOMPARE(rates->parentWidget(), &owner);

    QMdiSubWindow *reopened = window->openChild(rates);
    QCOMPARE(rates->opened, 2);
    QCOMPARE(area()->subWindowList(), QList<QMdiSubWindow *>{reopened});
    QCOMPARE(reopened->widget(), rates);
    QVERIFY(reopened->isMaximized());
    QVERIFY(rates->isVisible());
}

// The path names how the tab is closed, and the test branches on it. Watched tells whether the
// main window filters the widget's events; closeChild() has to work without that as well.
void TestMainWindow::closingPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("watched");

    QTest::newRow("closeChild, watched") << "closeChild" << true;
    QTest::newRow("closeChild, plain") << "closeChild" << false;
    // A null widget stands for the topmost maximized tab, which here is the only one.
    QTest::newRow("closeChild(nullptr)") << "closeTopmost" << true;
    QTest::newRow("tab close button") << "tabButton" << true;
    QTest::newRow("widget's own close") << "widgetClose" << true;
    QTest::newRow("toolbar x") << "toolBarX" << true;
}

// Every way of closing a tab takes the window out of the area once, hidden,
// alive and back with its owner.
void TestMainWindow::closingPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, watched);

    QWidget owner;
    // The guarded pointers turn null when their object is deleted. The widget has to outlive the
    // closing and the subwindow must not.
    QPointer<QWidget> child = new QWidget(&owner);
    if (watched)
        child->installEventFilter(window.get());
    QSignalSpy closed(window.get(), &MainWindow::childClosed);
    QMdiSubWindow *subWindow = window->openChild(child);
    QPointer<QMdiSubWindow> guard = subWindow;

    if (path == QLatin1String("closeChild")) {
        window->closeChild(child);
    } else if (path == QLatin1String("closeTopmost")) {
        window->closeChild(nullptr);
    } else if (path == QLatin1String("tabButton")) {
        // In tabbed view the area keeps its tab bar as an internal child, so it can only be
        // reached by searching for its type.
        auto *tabs = area()->findChild<QTabBar *>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 1);
        // The style decides on which side the close button sits, and this looks for it on the
        // right.
        auto *button = tabs->tabButton(0, QTabBar::RightSide);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (path == QLatin1String("widgetClose")) {
        child->close();
    } else if (path == QLatin1String("toolBarX")) {
        toolBarAction(QStringLiteral("x"))->trigger();
    }
    // The subwindow is deleted later, by an event that ordinary event processing inside a test
    // function may leave waiting. Sending it explicitly lets the null check on the subwindow hold
    // at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(child);
    // Exactly one signal, though a close may pass through both the area and the event filter.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().value<QWidget *>(), child.data());
    QCOMPARE(area()->subWindowList().size(), 0);
    QVERIFY(!guard);
    QCOMPARE(child->parentWidget(), &owner);
    QVERIFY(child->isHidden());
    // The maximized state of the tab must not stick to the widget, or it would come back to its
    // owner still marked as maximized.
    QCOMPARE(child->windowState(), Qt::WindowNoState);

    // The same object comes back as a new tab.
    QMdiSubWindow *again = window->openChild(child);
    QCOMPARE(again->widget(), child.data());
    QVERIFY(child->isVisible());
}

void TestMainWindow::closeChildLeavesOtherWidgetsAlone()
{
    QWidget open;
    QWidget outside;
    window->openChild(&open);
    QSignalSpy closed(window.get(), &MainWindow::childClosed);

    window->closeChild(&outside);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(area()->subWindowList().size(), 1);

    // With no maximized tab left, a null argument has nothing to stand for, so the three calls
    // below must change nothing.
    area()->subWindowList().first()->showNormal();
    window->closeChild(nullptr);
    window->hideChild(nullptr);
    window->restoreChild(nullptr);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(area()->subWindowList().size(), 1);
    QVERIFY(!area()->subWindowList().first()->isMinimized());
}

void TestMainWindow::closeButtonTakesTopmostMaximizedOnly()
{
    QWidget first;
    QWidget second;
    QWidget third;
    for (QWidget *widget : {&first, &second, &third})
        window->openChild(widget);
    // Brings the middle one to the front again, so the tab on top is neither the first nor the
    // last opened.
    window->openChild(&second);

    toolBarAction(QStringLiteral("x"))->trigger();
    QVERIFY(second.isHidden());
    QCOMPARE(area()->subWindowList().size(), 2);
    QVERIFY(first.isVisible());
    QVERIFY(third.isVisible());
}

void TestMainWindow::toolBarActionsFollowMaximizedTabs()
{
    QWidget child;
    child.installEventFilter(window.get());
    // The three actions are shown and hidden together; -1 when they disagree.
    const auto shown = [this] {
        int count = 0;
        for (const QString &text : {QStringLiteral("_"), QStringLiteral("="), QStringLiteral("x")})
            count += toolBarAction(text)->isVisible() ? 1 : 0;
        // Three visible give 1 and none gives 0, while one or two give -1, which equals neither
        // expected value and so fails the comparison.
        return count == 3 ? 1 : count == 0 ? 0 : -1;
    };
    QCOMPARE(shown(), 0);
    window->openChild(&child);
    QCOMPARE(shown(), 1);

    // Restores the tab from maximized to normal size; it is still open, but the three actions must
    // go.
    toolBarAction(QStringLiteral("="))->trigger();
    QVERIFY(!area()->subWindowList().first()->isMaximized());
    QCOMPARE(shown(), 0);

    // Asked of the widget itself, not of its subwindow, which has to follow along with the
    // toolbar.
    child.showMaximized();
    QVERIFY(area()->subWindowList().first()->isMaximized());
    QCOMPARE(shown(), 1);

    window->closeChild(&child);
    QCOMPARE(shown(), 0);
}

void TestMainWindow::minimizedTabRestoresOnActivation()
{
    QWidget first;
    QWidget second;
    first.installEventFilter(window.get());
    second.installEventFilter(window.get());
    QMdiSubWindow *firstWindow = window->openChild(&first);
    window->openChild(&second);

    window->setFocus();
    // The button for minimizing works on the tab in front, which would otherwise be the second
    // one.
    area()->setActiveSubWindow(firstWindow);
    toolBarAction(QStringLiteral("_"))->trigger();
    QVERIFY(firstWindow->isMinimized());

    // Moves away from the minimized tab first, so that activating it below is a real change.
    area()->activateNextSubWindow();
    area()->setActiveSubWindow(firstWindow);
    QVERIFY(!firstWindow->isMinimized());
}

// The entry is the action's object name, the node the table whose right opens it, and the title
// the caption of the window expected.
void TestMainWindow::referenceEntriesOpenTheirWindows_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("title");

    QTest::newRow("districts") << "district_subaction" << "districts" << "Округа";
    QTest::newRow("regions") << "region_subaction" << "regions" << "Регионы";
    QTest::newRow("positions") << "positions_subaction" << "positions" << "Должности";
    QTest::newRow("organizations") << "orgs_subaction" << "orgs" << "Организации";
    QTest::newRow("pay types") << "pay_type_subaction" << "pay_type" << "Вид оплаты";
    QTest::newRow("rooms") << "rooms_subaction" << "rooms" << "Номера";
    QTest::newRow("checkout formulas") << "checkout_formula_subaction" << "count_hour" << "Расчетная формула";
    QTest::newRow("users") << "users_subaction" << "users" << "Пользователи";
    QTest::newRow("own legal units") << "orginfo_subaction" << "org_info" << "Реквизиты Организации";
}

// Read without write: the entry opens its window with the write actions off.
void TestMainWindow::referenceEntriesOpenTheirWindows()
{
    QFETCH(QString, entry);
    QFETCH(QString, node);
    QFETCH(QString, title);

    QVERIFY(setRight(first.id, node, true, false));
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    // Kept for the check below, which comes after the right has been withdrawn.
    const bool enabled = action(entry)->isEnabled();
    action(entry)->trigger();
    QMdiSubWindow *opened = area()->activeSubWindow();
    auto *table = opened ? qobject_cast<EditableTableWidget *>(opened->widget()) : nullptr;
    // The right is withdrawn before the checks, so a failing one does not leave it behind. The
    // window already open keeps the state it took when it was made.
    QVERIFY(setRight(first.id, node, false, false));

    QVERIFY(enabled);
    QVERIFY(table);
    QCOMPARE(table->windowTitle(), title);
    QCOMPARE(table->getPermissionNode(), node);
    // Read alone must leave adding disabled but reloading possible.
    QVERIFY(!table->findChild<QAction *>(QStringLiteral("actionAdd"))->isEnabled());
    QVERIFY(table->findChild<QAction *>(QStringLiteral("actionUpdate"))->isEnabled());
}

// A unit the logged user is bound to in the legal units window is offered by
// the selector once the rights are refreshed.
void TestMainWindow::unitBoundInItsWindowReachesTheSelector()
{
    const int unit = createUnit(QStringLiteral("Новый корпус"));
    QVERIFY(unit > 0);
    QVERIFY(setRight(first.id, QStringLiteral("org_info"), true, true));
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    auto *selector = window->findChild<QToolBar *>()->findChild<QComboBox *>();
    // A unit that is bound to nobody must not be offered, even to a user who may edit the units.
    QCOMPARE(selector->findData(unit), -1);

    action(QStringLiteral("orginfo_subaction"))->trigger();
    QMdiSubWindow *opened = area()->activeSubWindow();
    QVERIFY(opened);
    auto *units = qobject_cast<EditableTableWidget *>(opened->widget());
    QVERIFY(units);
    auto *view = units->findChild<QTableView *>(QStringLiteral("primaryTableView"));
    // Rows are found by the id in column 0, since the order of the list is not fixed by this case.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data().toInt() == unit)
            view->selectRow(row);
    ModalDriver driver;
    // Copied, so the answer needs nothing of the test object.
    const int logged = first.id;
    driver.onNextModal([logged](QWidget *modal) {
        auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 0).data().toInt() == logged)
                table->selectRow(row);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Opens the choice of users for the unit selected above and returns when it has been answered.
    units->handleAssign();
    QVERIFY(driver.acted());
    // The binding is stored, but the selector is filled only on a refresh of the rights, so the
    // unit must still be missing.
    QCOMPARE(selector->findData(unit), -1);

    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    const int offered = selector->findData(unit);
    // Unbound again before the checks, as another case expects exactly the units from the set-up.
    // The unit itself stays in the database, where nobody is offered it.
    QVERIFY(OrganizationInfos::instance()->unbindUser(unit, first.id));
    QVERIFY(setRight(first.id, QStringLiteral("org_info"), false, false));
    QVERIFY(offered >= 0);
    QCOMPARE(selector->itemText(offered), QStringLiteral("Новый корпус"));
}

void TestMainWindow::journalEntriesOpenUngated_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");

    QTest::newRow("receipts") << "receipt_journal_subaction" << "Журнал квитанций";
    QTest::newRow("rentals") << "rent_subaction" << "Журнал проката";
    QTest::newRow("contracts") << "contract_registry_subaction" << "Реестр контрактов";
}

// No right is needed, and none is applied: the journals only read.
void TestMainWindow::journalEntriesOpenUngated()
{
    QFETCH(QString, entry);
    QFETCH(QString, title);

    // This login goes past the window, so the refresh below is needed to bring its menus to the
    // second user.
    logIn(second);
    action(QStringLiteral("refresh_perms_subaction"))->trigger();
    QVERIFY(action(entry)->isEnabled());
    action(entry)->trigger();
    QMdiSubWindow *opened = area()->activeSubWindow();
    QVERIFY(opened);
    QCOMPARE(opened->widget()->windowTitle(), title);
    QVERIFY(opened->widget()->findChild<QAction *>(QStringLiteral("Update"))->isVisible());
}

void TestMainWindow::registryStoresItsRateWhenItsTabCloses()
{
    action(QStringLiteral("contract_registry_subaction"))->trigger();
    QWidget *registry = area()->activeSubWindow()->widget();
    // Sets the value without leaving the field, so the closing of the tab is what has to store it.
    registry->findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"))->setValue(321.5);
    window->closeChild(registry);
    QCOMPARE(TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble(), 321.5);
}

ModalDriver::Action TestMainWindow::connectTo(const QString &database, const QString &password) const
{
    // The strings are copied into the answer, which runs long after this function has returned.
    // The password meant here is that of the database login, not of a program user.
    return [database, password](QWidget *modal) {
        typeConnection(modal, database, password);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
}

// Back where the other tests work, whatever a test left.
void TestMainWindow::openTheSuitesDatabaseAgain()
{
    // Called from scope guards at the end of a case, so it runs after failed checks too, and a
    // failure here counts against that case. The login of a user is left to the next init().
    QVERIFY(TestDatabase::connectProgram());
    QVERIFY(TestDatabase::actAsSystem());
}

// The journals, the rental journal and the registry are open on the first
// database, a forecast rate typed into the registry and not yet stored, when the
// connection moves to another database and its user logs in: the program opens
// as at start, with none of them left showing the first database, and the rate
// typed there goes into no other.
void TestMainWindow::movingToAnotherDatabaseLeavesNothingOfTheFirst()
{
    // Set first, so the way back is in place before anything is changed.
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    for (const char *entry : {"receipt_journal_subaction", "rent_subaction", "contract_registry_subaction"})
        action(QLatin1String(entry))->trigger();
    QCOMPARE(area()->subWindowList().size(), 3);
    // The registry was opened last and is therefore the active tab.
    auto *rate = area()->activeSubWindow()->widget()->findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"));
    rate->selectAll();
    // Typed as keys with a space between thousands and a decimal comma; the value expected from it
    // is 5500.5. Nothing leaves the field afterwards, so the rate is still pending when the move
    // begins.
    QTest::keyClicks(rate, QStringLiteral("5 500,50"));

    // The steps are used in the order the dialogs appear: the connection settings first, then the
    // login in the new database.
    ModalScript script({connectTo(otherDatabase, TestDatabase::password()),
                        [this](QWidget *modal) { logInThroughDialog(modal, otherPassword); }});
    MessageRecorder boxes;
    action(QStringLiteral("connection_subaction"))->trigger();
    // The login may come up only after the trigger has returned, so the count is waited for and
    // not read once.
    QTRY_COMPARE(script.answered, 2);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(SQLDriver::getDB().databaseName(), otherDatabase);

    const QList<QMdiSubWindow *> tabs = area()->subWindowList();
    QCOMPARE(tabs.size(), 1);
    QVERIFY(qobject_cast<PersonsWidget *>(tabs.first()->widget()));
    action(QStringLiteral("contract_registry_subaction"))->trigger();
    // Looked up again, since the registry open now is a window of the other database and the
    // earlier pointer belongs to the one left behind.
    rate = area()->activeSubWindow()->widget()->findChild<QDoubleSpinBox *>(QStringLiteral("rateSpinBox"));
    QCOMPARE(rate->value(), 12.5);
    QFocusEvent focusLeaves(QEvent::FocusOut, Qt::MouseFocusReason); // a click into the table
    // Leaving the field may store its value. The query below shows that the other database keeps
    // its own 12.5 even then.
    QApplication::sendEvent(rate, &focusLeaves);
    QCOMPARE(TestDatabase::value(QStringLiteral("select value from rate_filter_value")).toDouble(), 12.5);
    // Where it was typed, its tab's close stored it.
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select value from rate_filter_value")).toDouble(), 5500.5);
    QCOMPARE(boxes.count(), 0);
}

// Settings whose password the server refuses leave the connection closed and
// say so once. Moving from there to another database says nothing more, and the
// login there opens the program as at start: the persons list on top.
void TestMainWindow::failedThenGoodMoveShowsOneBoxAndOpensAsAtStart()
{
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    MessageRecorder boxes;
    {
        // The database exists, so the password is the only reason for the refusal. The script ends
        // with its block, before the next one takes over the dialogs.
        ModalScript refused({connectTo(TestDatabase::databaseName(), QStringLiteral("not-the-password"))});
        action(QStringLiteral("connection_subaction"))->trigger();
        QTRY_COMPARE(refused.answered, 1);
    }
    QVERIFY(!SQLDriver::currentDB().isOpen());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));

    ModalScript moved({connectTo(otherDatabase, TestDatabase::password()),
                       [this](QWidget *modal) { logInThroughDialog(modal, otherPassword); }});
    action(QStringLiteral("connection_subaction"))->trigger();
    QTRY_COMPARE(moved.answered, 2);
    QCOMPARE(moved.unexpected, 0);
    // Still the box of the first attempt: the successful move must add none.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getFio(), QStringLiteral("Сергеев Сергей Сергеевич"));
    const QList<QMdiSubWindow *> tabs = area()->subWindowList();
    QCOMPARE(tabs.size(), 1);
    QVERIFY(qobject_cast<PersonsWidget *>(tabs.first()->widget()));
    QVERIFY(tabs.first()->isMaximized());
}

// A move whose connection fails: its box comes first, over the main window,
// and the login only once it is closed, never over it.
void TestMainWindow::failedMoveShowsItsBoxBeforeTheLogin()
{
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    QStringList modals; // class, title and parent of each modal, as it came up
    // Notes what came up and rejects it, so that the next modal can follow. Anything that appears
    // over another dialog would show up as a parent other than the main window.
    const auto note = [this, &modals](QWidget *modal) {
        modals << QStringLiteral("%1 %2 %3")
                      .arg(QLatin1String(modal->metaObject()->className()), modal->windowTitle(),
                           modal->parentWidget() == window.get() ? QStringLiteral("over the main window")
                                                                 : QStringLiteral("elsewhere"));
        qobject_cast<QDialog *>(modal)->reject();
    };
    // OK is clicked once the script is ready for the box that follows.
    ModalScript script({[](QWidget *modal) {
                            // No database has this name, so opening the connection must fail.
                            typeConnection(modal, QStringLiteral("tst_mainwindow_nowhere"), TestDatabase::password());
                            QTimer::singleShot(0, modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                               &QPushButton::click);
                        },
                        note, note});
    action(QStringLiteral("connection_subaction"))->trigger();
    QTRY_COMPARE(script.answered, 3);
    QCOMPARE(script.unexpected, 0);
    // The login was rejected too, so nothing has opened the connection again.
    QVERIFY(!SQLDriver::currentDB().isOpen());
    QCOMPARE(modals, (QStringList{"QMessageBox Ошибка over the main window", "LoginDialog Вход в систему elsewhere"}));
}

// After a move to another database the receipt journal starts from an empty
// list with its sign, without the rows or the selection of the database left,
// and then shows the other database's receipts alone.
void TestMainWindow::journalAfterAMoveStartsEmptyWithItsSign()
{
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    // Looks the journal up afresh on each call, because the tab open after the move need not be
    // the same object as before. The two helpers below go through it for the same reason.
    const auto journal = [this] { return qobject_cast<ReceiptJournalWidget *>(area()->activeSubWindow()->widget()); };
    const auto view = [&journal] { return journal()->findChild<QTableView *>(QStringLiteral("tableView")); };
    const auto numbers = [&view] {
        QStringList shown;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            shown << view()->model()->index(row, ReceiptJournalWidget::Number).data().toString();
        return shown;
    };
    action(QStringLiteral("receipt_journal_subaction"))->trigger();
    QVERIFY(journal());
    // The rows are read in the background, so the list is complete only when the journal says that
    // it has finished.
    QTRY_VERIFY(!journal()->isReading());
    QCOMPARE(numbers(), QStringList{"17"});
    // A selection that survived the move would be found by the check further down.
    view()->selectRow(0);

    MessageRecorder boxes;
    ModalScript script({connectTo(otherDatabase, TestDatabase::password()),
                        [this](QWidget *modal) { logInThroughDialog(modal, otherPassword); }});
    action(QStringLiteral("connection_subaction"))->trigger();
    QTRY_COMPARE(script.answered, 2);
    QCOMPARE(SQLDriver::getDB().databaseName(), otherDatabase);

    action(QStringLiteral("receipt_journal_subaction"))->trigger();
    // Between the opening and the end of the reading no event loop may run before the empty list
    // and its sign have been looked at. Do not put a wait in between.
    QVERIFY(journal()->isReading());
    QCOMPARE(numbers(), QStringList());
    QVERIFY(!view()->selectionModel()->hasSelection());
    QStringList signs;
    for (const QLabel *label : journal()->statusBar()->findChildren<QLabel *>()) {
        // Hidden labels are left out, as only what the user can read at this moment counts.
        if (label->isVisible())
            signs << label->text();
    }
    QCOMPARE(signs, QStringList{"Загрузка журнала…"});
    QTRY_VERIFY(!journal()->isReading());
    QCOMPARE(numbers(), QStringList{"4242"});
    QCOMPARE(boxes.count(), 0);
}

// Settings that name the same server and database, their password typed anew
// (a new one of the program's login, say): the connection closes and opens
// again with every window open, showing what it showed, and the user's
// session goes on on it, with nothing to tell.
void TestMainWindow::sameDatabaseKeepsWindowsAndSession()
{
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    action(QStringLiteral("receipt_journal_subaction"))->trigger();
    auto *journal = qobject_cast<ReceiptJournalWidget *>(area()->activeSubWindow()->widget());
    QVERIFY(journal);
    QTRY_VERIFY(!journal->isReading());
    const QAbstractItemModel *rows = journal->findChild<QTableView *>(QStringLiteral("tableView"))->model();
    QCOMPARE(rows->rowCount(), 1);
    // The server gives each connection its own process, so a different number afterwards shows
    // that the connection was really closed and opened anew.
    const int connection = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();

    MessageRecorder boxes;
    // A single step: a login dialog appearing here would be counted as unexpected.
    ModalScript script({connectTo(TestDatabase::databaseName(), TestDatabase::password())});
    action(QStringLiteral("connection_subaction"))->trigger();
    QTRY_COMPARE(script.answered, 1);
    // Gives a queued login or box the chance to appear before the counts are checked, or the case
    // would pass too early.
    QCoreApplication::processEvents(); // what the dialog's OK may have queued
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(boxes.count(), 0);

    QVERIFY(TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt() != connection);
    QCOMPARE(area()->subWindowList().size(), 1);
    QCOMPARE(area()->activeSubWindow()->widget(), journal);
    // The model is the same object as before and still holds its row, so the window was neither
    // rebuilt nor emptied.
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), first.id);
    // Asks the server and not the program who is logged in: the user's session has to be taken up
    // again on the new connection.
    QSqlQuery logged = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    QVERIFY(logged.next());
    QCOMPARE(logged.value(0).toInt(), first.id);
}

// The server ended every session meanwhile (db/office recover does, after the
// program login's password is rotated): the connection opened with the new
// password restores nobody, which the box says at once, and the login asks for
// the user's password, the windows staying open.
void TestMainWindow::sessionEndedMeanwhileIsToldAtOnce()
{
    auto backHome = qScopeGuard([this] { openTheSuitesDatabaseAgain(); });
    action(QStringLiteral("receipt_journal_subaction"))->trigger();
    QWidget *journal = area()->activeSubWindow()->widget();
    // One revocation for each user who holds a token. distinct is needed because a user may have
    // several.
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into session_revocations (user_id) select distinct t.user_id from login_tokens t")));

    MessageRecorder boxes;
    QString toldBeforeTheLogin;
    ModalScript script({connectTo(TestDatabase::databaseName(), TestDatabase::password()),
                        [this, &boxes, &toldBeforeTheLogin](QWidget *modal) {
                            // Noted when the login comes up. If the box came later, this would
                            // still be empty.
                            toldBeforeTheLogin = boxes.lastTitle();
                            logInThroughDialog(modal, first.password);
                        }});
    action(QStringLiteral("connection_subaction"))->trigger();
    QTRY_COMPARE(script.answered, 2);
    QCOMPARE(script.unexpected, 0);
    QCOMPARE(toldBeforeTheLogin, QStringLiteral("Сеанс завершён"));
    QCOMPARE(boxes.count(), 1);
    // No input was being stored, so the box must not speak of an unsaved change.
    QVERIFY(!boxes.lastText().contains(QStringLiteral("Изменение не сохранено")));

    QCOMPARE(area()->subWindowList().size(), 1);
    QCOMPARE(area()->activeSubWindow()->widget(), journal);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), first.id);
    QSqlQuery logged = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    QVERIFY(logged.next());
    QCOMPARE(logged.value(0).toInt(), first.id);
}

void TestMainWindow::exportEntryOpensItsOwnModalWindow()
{
    action(QStringLiteral("export1c_subaction"))->trigger();
    // The trigger returns while the window is still open, so it can be examined here without a
    // driver.
    QWidget *exportWindow = QApplication::activeModalWidget();
    QVERIFY(exportWindow);
    QCOMPARE(exportWindow->windowTitle(), QStringLiteral("Экспорт в 1C"));
    QVERIFY(exportWindow->isWindow());
    QVERIFY(area()->subWindowList().isEmpty());
    exportWindow->close();
    // Closing must also end the modality, or the main window would stay blocked.
    QVERIFY(!QApplication::activeModalWidget());
}

// The window manager's close of the main window (sent as the window system
// sends it) ends the program's event loop, and so the program, though another
// window of its own is still up, minimized where nobody sees it.
void TestMainWindow::programEndsWithItsWindow()
{
    // Without this second window Qt would end the loop by itself as soon as the last visible
    // window closed, and the case would prove nothing.
    QWidget elsewhere;
    elsewhere.showMinimized();
    // Queued now and run when the loop below has started; a close sent before that would come too
    // early to end it.
    QTimer::singleShot(0, window.get(), [this] {
        QCloseEvent closing;
        // Goes to the native window behind the widget, the way a close from the window system
        // arrives, instead of calling close().
        QCoreApplication::sendEvent(window->windowHandle(), &closing);
    });
    // The bound of a hang: a loop left running ends here, failing the case.
    QTimer hang;
    // Ends a loop that does not stop after 30 seconds with code 1, so the comparison with 0 fails
    // instead of the run hanging.
    hang.setSingleShot(true);
    connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang.start(30000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window->isVisible());
}

// A right click on a toolbar, on what it holds or on the menu bar opens no
// menu, so no toolbar (the user-switch bar above all) can be hidden.
void TestMainWindow::toolBarsOfferNoHidingMenu()
{
    for (const char *entry : {"rates_subaction", "receipt_journal_subaction", "audit_subaction"})
        action(QLatin1String(entry))->trigger();
    QCOMPARE(area()->subWindowList().size(), 3);
    QList<QWidget *> clicked{window->menuBar()};
    const QList<QToolBar *> toolBars = window->findChildren<QToolBar *>();
    // One toolbar of the main window and at least one for each of the three open windows. Fewer
    // would mean that the clicks below miss some.
    QVERIFY(toolBars.size() >= 4); // the main window's and each open window's
    // A window's second toolbar is hidden while it holds no tool.
    QList<bool> hidden;
    // Remembered by position, to be compared with the same list after the clicks.
    for (QToolBar *toolBar : toolBars)
        hidden << toolBar->isHidden();
    QVERIFY(hidden.count(false) >= 4);
    for (QToolBar *toolBar : toolBars) {
        clicked << toolBar;
        // The children are clicked as well, because a context-menu event that a child ignores is
        // passed on to the toolbar.
        for (QWidget *child : toolBar->findChildren<QWidget *>()) {
            if (qobject_cast<QLabel *>(child) || qobject_cast<QAbstractButton *>(child))
                clicked << child;
        }
    }

    // A menu that opens is noted and closed, whether it runs a loop of its own or not.
    QStringList opened;
    // Used in two ways: by the timer, for a menu whose own loop keeps sendEvent() from returning,
    // and directly after the click, for a menu that is merely shown.
    const auto closeMenu = [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened << popup->metaObject()->className();
            popup->close();
        }
    };
    QTimer guard;
    connect(&guard, &QTimer::timeout, closeMenu);
    guard.start(20);
    for (QWidget *widget : qAsConst(clicked)) {
        const QPoint inside = widget->rect().center();
        // Carries the position both in the widget and on the screen, as a real right click does.
        QContextMenuEvent click(QContextMenuEvent::Mouse, inside, widget->mapToGlobal(inside));
        QApplication::sendEvent(widget, &click);
        QApplication::processEvents();
        closeMenu();
    }
    guard.stop();

    QCOMPARE(opened, QStringList());
    // Catches a toolbar that was hidden or shown without a menu having been seen.
    for (int i = 0; i < toolBars.size(); ++i)
        QCOMPARE(toolBars.at(i)->isHidden(), hidden.at(i));
}

// Not maximized, as the main window opens, once the persons list is in and no
// longer says it is filling.
PersonsWidget *TestMainWindow::openAtDefaultSize()
{
    // Replaces the maximized window from init(). The result is null when the window does not
    // appear, the first tab is not the list or the loading does not end in time.
    window.reset();
    window = std::make_unique<MainWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    const QList<QMdiSubWindow *> tabs = area()->subWindowList();
    auto *persons = tabs.size() == 1 ? qobject_cast<PersonsWidget *>(tabs.first()->widget()) : nullptr;
    if (!persons)
        return nullptr;
    auto *statusBar = persons->findChild<QStatusBar *>(QStringLiteral("statusbar"));
    // Looks at the label's own hidden flag and not at whether it can be seen, so the answer does
    // not depend on the state of the windows around it.
    const auto filling = [statusBar] {
        for (const QLabel *label : statusBar->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Загрузка списка…") && !label->isHidden())
                return true;
        }
        return false;
    };
    // Checks every 20 milliseconds for up to 20 seconds, with events running so that the rows can
    // come in.
    QDeadlineTimer deadline(20000);
    while (filling() && !deadline.hasExpired())
        QTest::qWait(20);
    // Lets the layout settle after the sign has gone, since the callers measure widths next.
    QApplication::processEvents();
    return filling() ? nullptr : persons;
}

namespace {

// A widget shows whole when it is as wide as it asks to be; a line edit when its text fits inside its frame.
QStringList cutShort(const QWidget *root)
{
    // One entry per widget that is too narrow, so a failed comparison names them; an empty list
    // means that everything fits. A label 80 wide that asks for 95 gives its name and "80 of 95".
    QStringList cut;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // Asks whether the widget would show if the root did, which skips hidden parts such as
        // pages not in front.
        if (!widget->isVisibleTo(root))
            continue;
        // Stays 0 for kinds of widget not named below, which therefore cannot count as cut.
        int needed = 0;
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
            // The line edit inside a spin box or a combo box belongs to that box, whose own width
            // is compared further down.
            if (qobject_cast<const QAbstractSpinBox *>(edit->parentWidget()) || qobject_cast<const QComboBox *>(edit->parentWidget()))
                continue; // measured with its box
            QStyleOptionFrame frame;
            frame.initFrom(edit);
            frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
            // The width left for text: the contents area of the style, less the margins set on the
            // field and two pixels on each side. A contents area of 120 without margins leaves
            // 116, so a text 117 wide is reported.
            const int inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width()
                               - edit->textMargins().left() - edit->textMargins().right() - 2 * 2; // Qt's own margin
            if (edit->fontMetrics().horizontalAdvance(edit->text()) > inside)
                cut << QStringLiteral("%1 \"%2\" in %3").arg(edit->objectName(), edit->text()).arg(inside);
            continue;
        }
        if (qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
            || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
            needed = widget->sizeHint().width();
        if (widget->width() < needed)
            cut << QStringLiteral("%1 %2 of %3").arg(widget->objectName()).arg(widget->width()).arg(needed);
    }
    return cut;
}

} // namespace

// The persons list shows its search field, its filters and its legend at the
// main window's default size: the filters go on in a second row if need be.
void TestMainWindow::defaultSizeShowsThePersonsListWhole()
{
    PersonsWidget *persons = openAtDefaultSize();
    QVERIFY(persons);
    // The measurements below hold for this size, so a changed default is reported here first.
    QCOMPARE(window->size(), QSize(1200, 720));
    auto *toolBar = persons->findChild<QToolBar *>(QStringLiteral("toolBar"));
    // The search field with its clear button, after the actions, not in the toolbar's extension.
    for (const char *name : {"searchEdit", "clearButton"}) {
        const QWidget *shown = toolBar->findChild<QWidget *>(QLatin1String(name));
        // The geometry is given in the coordinates of the parent, so this holds for widgets that
        // sit directly in the toolbar. One pushed into the extension is not visible or lies
        // outside.
        QVERIFY2(shown->isVisible() && toolBar->rect().contains(shown->geometry()), name);
    }
    // The day, the info button and the year, in the window, none cut.
    auto *filters = persons->findChild<QToolBar *>(QStringLiteral("tailBar"));
    const QRect inWindow = persons->rect();
    int shown = 0;
    for (QWidget *filter : filters->findChildren<QWidget *>()) {
        if (!filter->isVisible() || !(qobject_cast<QLabel *>(filter) || qobject_cast<QAbstractButton *>(filter)
                                      || qobject_cast<QComboBox *>(filter) || qobject_cast<QDateEdit *>(filter)))
            continue;
        ++shown;
        // Brought into the coordinates of the list window, because the filter may be nested deeper
        // than one level.
        const QRect place(filter->mapTo(persons, QPoint(0, 0)), filter->size());
        QVERIFY2(inWindow.contains(place), qPrintable(filter->metaObject()->className()));
    }
    // The loop skips hidden widgets, so without this count a filter that had disappeared would go
    // unnoticed.
    QCOMPARE(shown, 7); // "Дата", its box, the day, "Инфо", "Год", its box, the year
    QCOMPARE(cutShort(filters), QStringList());
    // The legend on one line: its text as wide as it runs unwrapped.
    auto *legend = persons->findChild<QStatusBar *>(QStringLiteral("statusbar"))->findChild<QTextEdit *>();
    // Works on a copy, so the legend on the screen is not laid out again. A text width of -1
    // switches off wrapping and gives the full length of the line.
    const std::unique_ptr<QTextDocument> unwrapped(legend->document()->clone());
    unwrapped->setTextWidth(-1);
    QVERIFY2(unwrapped->size().width() <= legend->viewport()->width(),
             qPrintable(QStringLiteral("%1 of %2").arg(unwrapped->size().width()).arg(legend->viewport()->width())));
}

// At the main window's default size the registration card shows every label,
// choice and field whole: a phone number of eleven digits too.
void TestMainWindow::defaultSizeShowsTheCardWhole()
{
    PersonsWidget *persons = openAtDefaultSize();
    QVERIFY(persons);
    // Opens the card as a tab, so it has the room that the main window's default size leaves it.
    persons->handleAdd();
    auto *card = window->findChild<PersonRegistrationCardWindow *>();
    QVERIFY(card && card->isVisible());
    // The texts are set to give the fields something to measure: an empty field would fit at
    // whatever width.
    card->findChild<QLineEdit *>(QStringLiteral("phoneLineEdit"))->setText(QStringLiteral("89001234567"));
    card->findChild<QLineEdit *>(QStringLiteral("fioLineEdit"))->setText(QStringLiteral("Иванов Иван Иванович"));
    // Applies pending layout changes before the widths are read.
    QApplication::processEvents();
    QCOMPARE(cutShort(card), QStringList());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

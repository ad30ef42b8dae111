#include "data/organizationinfos.h"
#include "data/users.h"
#include "editors/organizationinfodialog.h"
#include "editors/organizationinfowidget.h"
#include "editors/userstablemodel.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

class Window : public OrganizationInfoWidget
{
public:
    using OrganizationInfoWidget::OrganizationInfoWidget;
    QTableView *view() const { return primaryView(); }
    QTableView *pane() const { return findChild<QTableView *>(QStringLiteral("secondaryTableView")); }
    QPushButton *assign() const { return findChild<QPushButton *>(QStringLiteral("assignButton")); }
    QPushButton *unassign() const { return findChild<QPushButton *>(QStringLiteral("unassignButton")); }
    OrganizationInfoDialog *editor() const { return static_cast<OrganizationInfoDialog *>(dialog); }
};

// The field names in the order of the table's columns 1 to 9.
const char *const fieldNames[] = {"fullNameLineEdit", "nameLineEdit", "uslNameLineEdit", "addr1LineEdit",
                                  "addr2LineEdit", "innLineEdit", "kppLineEdit", "commentLineEdit",
                                  "contactLineEdit"};

QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void pressOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

QList<int> idsIn(const QAbstractItemModel *model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int> boundUsers(int unitId)
{
    QList<int> ids;
    QSqlQuery query = TestDatabase::run(QStringLiteral("select user_id from user_org_mappings where org_id = :id "
                                                       "order by user_id"),
                                        {{":id", unitId}});
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

int count(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

} // namespace

// The own legal units window, its dialog and its users pane on the real server.
class TestOrganizationInfoWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settings();
    void dialogRoundTripsARow();
    void dialogDefaultsAndValidation_data();
    void dialogDefaultsAndValidation();
    void editKeepsTheIdAndStoresEveryText();
    void copyStoresAUnitWithoutUsers();
    void severalUsersBoundAndUnboundAtOnce();
    void bindingsNeedTheWriteRight();
    void afterReloadHandlersDoNothing();

private:
    OrganizationInfo newUnit(const QString &uslName) const;
    void selectUnit(int id) const;
    // Runs the bind or unbind picker, picking every row it offers; gives the offered ids.
    QList<int> pickAll(bool bind, bool *acted = nullptr) const;

    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<Window> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<MessageRecorder> boxes;
    QList<int> staff;
};

void TestOrganizationInfoWidget::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>(QStringLiteral("units-suite"));
    QVERIFY(user->isLoggedIn());
    for (const char *name : {"Алексеева Мария", "Борисов Глеб", "Васильева Нина"}) {
        const User created = TestUsers::create(QString::fromUtf8(name), QString::fromUtf8(name) + QStringLiteral("-pass"));
        QVERIFY(created.getId() > 0);
        staff.append(created.getId());
    }
}

void TestOrganizationInfoWidget::init()
{
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
    QVERIFY(user->grant(QStringLiteral("org_info"), true, true));
    window = std::make_unique<Window>();
    tester = checkModel(window->getModel());
    window->handlePermissionUpdate();
    window->handleUpdate();
}

void TestOrganizationInfoWidget::cleanup()
{
    tester.reset();
    window.reset();
}

OrganizationInfo TestOrganizationInfoWidget::newUnit(const QString &uslName) const
{
    OrganizationInfo unit(QStringLiteral("ООО ") + uslName, QStringLiteral("Москва, ул. Лесная, 1"),
                          QStringLiteral("Москва, ул. Лесная, 3"), QStringLiteral("7701234567"),
                          QStringLiteral("770101001"), QStringLiteral("Комментарий ") + uslName,
                          QStringLiteral("Общество ") + uslName, QStringLiteral("Контакт ") + uslName, uslName, -1);
    if (!OrganizationInfos::instance()->create(unit))
        qFatal("cannot store a legal unit");
    window->handleUpdate();
    return unit;
}

void TestOrganizationInfoWidget::selectUnit(int id) const
{
    const QAbstractItemModel *rows = window->view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            window->view()->selectRow(row);
}

QList<int> TestOrganizationInfoWidget::pickAll(bool bind, bool *acted) const
{
    QList<int> offered;
    ModalDriver driver;
    driver.onNextModal(
        [&offered](QWidget *modal) {
            auto *table = modal->findChild<QTableView *>(QStringLiteral("tableView"));
            offered = idsIn(table->model());
            for (int column : {2, 4, 5, 6})
                QVERIFY(table->isColumnHidden(column));
            table->setSelectionMode(QAbstractItemView::MultiSelection);
            table->selectAll();
            pressOk(modal);
        },
        acted ? 300 : 5000);
    bind ? window->handleAssign() : window->handleUnassign();
    if (acted)
        *acted = driver.acted();
    return offered;
}

void TestOrganizationInfoWidget::settings()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Реквизиты Организации"));
    QCOMPARE(window->getPermissionNode(), QStringLiteral("org_info"));
    QCOMPARE(window->assign()->text(), QStringLiteral("Привязать пользователя"));
    QCOMPARE(window->unassign()->text(), QStringLiteral("Отвязать пользователя"));
    // Before any selection the buttons are on; they do nothing without a unit.
    QVERIFY(window->assign()->isEnabled() && window->unassign()->isEnabled());
    bool acted = true;
    pickAll(true, &acted);
    QVERIFY(!acted);

    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус А"));
    selectUnit(unit.getId());
    QVERIFY(window->assign()->isEnabled());
    window->view()->clearSelection();
    QVERIFY(!window->assign()->isEnabled() && !window->unassign()->isEnabled());
    QCOMPARE(window->pane()->model()->rowCount(), 0);

    for (bool write : {false, true}) {
        QVERIFY(user->grant(QStringLiteral("org_info"), true, write));
        window->handlePermissionUpdate();
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete", "actionCopy"})
            QCOMPARE(window->findChild<QAction *>(QLatin1String(name))->isEnabled(), write);
    }
}

void TestOrganizationInfoWidget::dialogRoundTripsARow()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус Б"));
    selectUnit(unit.getId());
    const QModelIndex row = window->view()->selectionModel()->selectedRows(1).first();
    OrganizationInfoDialog *dialog = window->editor();
    dialog->fetch();
    dialog->fromIndex(row);
    for (int column = 1; column <= 9; ++column)
        QCOMPARE(field(dialog, fieldNames[column - 1])->text(), row.siblingAtColumn(column).data().toString());
    QCOMPARE(field(dialog, "commentLineEdit")->text(), unit.getComment());
    QCOMPARE(field(dialog, "contactLineEdit")->text(), unit.getContact());

    const OrganizationInfo read = dialog->toEntity();
    QCOMPARE(read.getId(), -1);
    QCOMPARE(read.toString(), OrganizationInfo(unit.getName(), unit.getAddr1(), unit.getAddr2(), unit.getInn(),
                                               unit.getKpp(), unit.getComment(), unit.getFullName(),
                                               unit.getContact(), unit.getUslName(), -1)
                                  .toString());

    // Filled from an entity after a row, each field shows the entity's own value.
    OrganizationInfo other(QStringLiteral("Краткое"), QString(), QStringLiteral("Адрес"), QString(), QString(),
                           QString(), QString(), QString(), QStringLiteral("Условное"), 7);
    dialog->fromEntity(other);
    QCOMPARE(dialog->toEntity().toString(), OrganizationInfo(other.getName(), QString(), QStringLiteral("Адрес"),
                                                             QString(), QString(), QString(), QString(), QString(),
                                                             QStringLiteral("Условное"), -1)
                                                .toString());
}

void TestOrganizationInfoWidget::dialogDefaultsAndValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uslName");
    QTest::addColumn<bool>("valid");

    QTest::newRow("both filled") << "Краткое" << "Условное" << true;
    QTest::newRow("blanks count as filled") << " " << " " << true;
    QTest::newRow("no short name") << "" << "Условное" << false;
    QTest::newRow("no conventional name") << "Краткое" << "" << false;
}

void TestOrganizationInfoWidget::dialogDefaultsAndValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, uslName);
    QFETCH(bool, valid);

    OrganizationInfoDialog *dialog = window->editor();
    for (const char *fieldName : fieldNames)
        field(dialog, fieldName)->setText(QStringLiteral("прежнее"));
    dialog->clear();
    for (const char *fieldName : fieldNames)
        QVERIFY(field(dialog, fieldName)->text().isEmpty());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));

    // The INN and KPP fields hold at most 10 and 9 characters, letters too.
    QTest::keyClicks(field(dialog, "innLineEdit"), QStringLiteral("12345abcdefXYZ"));
    QTest::keyClicks(field(dialog, "kppLineEdit"), QStringLiteral("KPP123456789"));
    QCOMPARE(field(dialog, "innLineEdit")->text(), QStringLiteral("12345abcde"));
    QCOMPARE(field(dialog, "kppLineEdit")->text(), QStringLiteral("KPP123456"));

    field(dialog, "nameLineEdit")->setText(name);
    field(dialog, "uslNameLineEdit")->setText(uslName);
    QCOMPARE(dialog->validate(), valid);
    QCOMPARE(dialog->validationError(), QStringLiteral("Краткое имя и условное имя должны быть заполнены!"));
}

void TestOrganizationInfoWidget::editKeepsTheIdAndStoresEveryText()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус В"));
    const int units = count(QStringLiteral("select count(*) from org_info"));
    selectUnit(unit.getId());
    const QModelIndex row = window->view()->selectionModel()->selectedRows(3).first();

    // A refused run keeps the dialog open with what was typed.
    ModalDriver driver;
    QString kept;
    driver.onNextModal([&kept](QWidget *modal) {
        field(modal, "uslNameLineEdit")->clear();
        field(modal, "fullNameLineEdit")->setText(QStringLiteral("Набрано"));
        pressOk(modal);
        kept = modal->isVisible() ? field(modal, "fullNameLineEdit")->text() : QString();
        field(modal, "uslNameLineEdit")->setText(QStringLiteral("Корпус Г"));
        field(modal, "fullNameLineEdit")->clear();
        field(modal, "addr1LineEdit")->clear();
        field(modal, "innLineEdit")->clear();
        pressOk(modal);
    });
    QVERIFY(window->handleEdit(row));
    QCOMPARE(kept, QStringLiteral("Набрано"));
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("Ошибка"));

    const std::optional<OrganizationInfo> stored = OrganizationInfos::instance()->byId(unit.getId(), false);
    QVERIFY(stored);
    QCOMPARE(stored->getUslName(), QStringLiteral("Корпус Г"));
    QVERIFY(stored->getFullName().isEmpty() && stored->getAddr1().isEmpty() && stored->getInn().isEmpty());
    QCOMPARE(stored->getKpp(), unit.getKpp());
    QCOMPARE(stored->getContact(), unit.getContact());
    QCOMPARE(count(QStringLiteral("select count(*) from org_info")), units);
    QCOMPARE(TestDatabase::value(QStringLiteral("select wher from audit order by id desc limit 1")).toString(),
             QStringLiteral("OrganizationInfo"));
}

void TestOrganizationInfoWidget::copyStoresAUnitWithoutUsers()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус Д"));
    QVERIFY(OrganizationInfos::instance()->bindUser(unit.getId(), staff.first()));
    selectUnit(unit.getId());
    const QModelIndex row = window->view()->selectionModel()->selectedRows(1).first();
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        field(modal, "uslNameLineEdit")->setText(QStringLiteral("Корпус Д-2"));
        pressOk(modal);
    });
    QVERIFY(window->handleDuplicate(row));
    const int copy = TestDatabase::value(QStringLiteral("select id from org_info where usl_name = 'Корпус Д-2'")).toInt();
    QVERIFY(copy > 0 && copy != unit.getId());
    const std::optional<OrganizationInfo> stored = OrganizationInfos::instance()->byId(copy, false);
    QCOMPARE(stored->getFullName(), unit.getFullName());
    QCOMPARE(stored->getComment(), unit.getComment());
    QVERIFY(boundUsers(copy).isEmpty());
    QCOMPARE(boundUsers(unit.getId()), QList<int>{staff.first()});
    QVERIFY(TestDatabase::value(QStringLiteral("select what from audit order by id desc limit 1"))
                .toString()
                .startsWith(QStringLiteral("Дубликат: ")));
}

void TestOrganizationInfoWidget::severalUsersBoundAndUnboundAtOnce()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус Е"));
    // The reserved user bound in the database is never offered nor shown.
    TestDatabase::runAsOwner(QStringLiteral("insert into user_org_mappings values (:unit, 0)"), {{":unit", unit.getId()}});
    QVERIFY(OrganizationInfos::instance()->bindUser(unit.getId(), staff.at(0)));
    selectUnit(unit.getId());
    QCOMPARE(idsIn(window->pane()->model()), QList<int>{staff.at(0)});
    for (int column : {2, 4, 5, 6})
        QVERIFY(window->pane()->isColumnHidden(column));

    const QList<int> offered = pickAll(true);
    QVERIFY(!offered.contains(0));
    QVERIFY(!offered.contains(staff.at(0)));
    QVERIFY(offered.contains(staff.at(1)) && offered.contains(staff.at(2)) && offered.contains(user->id()));
    QList<int> expected = offered;
    expected.append(staff.at(0));
    expected.append(0);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(boundUsers(unit.getId()), expected);
    expected.removeOne(0);
    QCOMPARE(idsIn(window->pane()->model()), expected);

    // The unbind picker offers exactly the bound users, never user 0.
    QCOMPARE(pickAll(false), expected);
    QCOMPARE(boundUsers(unit.getId()), QList<int>{0});
    QCOMPARE(window->pane()->model()->rowCount(), 0);
    QCOMPARE(boxes->count(), 0);
}

void TestOrganizationInfoWidget::bindingsNeedTheWriteRight()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус Ж"));
    QVERIFY(user->grant(QStringLiteral("org_info"), true, false));
    window->handlePermissionUpdate();
    QVERIFY(!window->assign()->isEnabled() && !window->unassign()->isEnabled());
    selectUnit(unit.getId());
    QVERIFY(window->getSelectedOrganizationId());
    QVERIFY(!window->assign()->isEnabled() && !window->unassign()->isEnabled());

    bool acted = true;
    pickAll(true, &acted);
    QVERIFY(!acted);
    QVERIFY(boundUsers(unit.getId()).isEmpty());

    QVERIFY(user->grant(QStringLiteral("org_info"), true, true));
    window->handlePermissionUpdate();
    QVERIFY(window->assign()->isEnabled() && window->unassign()->isEnabled());
}

void TestOrganizationInfoWidget::afterReloadHandlersDoNothing()
{
    const OrganizationInfo unit = newUnit(QStringLiteral("Корпус З"));
    QVERIFY(OrganizationInfos::instance()->bindUser(unit.getId(), staff.at(1)));
    selectUnit(unit.getId());
    QCOMPARE(window->pane()->model()->rowCount(), 1);

    window->handleUpdate();
    QVERIFY(!window->getSelectedOrganizationId());
    QCOMPARE(window->pane()->model()->rowCount(), 1);
    QVERIFY(window->assign()->isEnabled());
    bool acted = true;
    pickAll(false, &acted);
    QVERIFY(!acted);
    QCOMPARE(boundUsers(unit.getId()), QList<int>{staff.at(1)});
}

QTEST_MAIN(TestOrganizationInfoWidget)
#include "tst_organizationinfowidget.moc"

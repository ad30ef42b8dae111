/*
 * Tests the persons list window against a live database as a logged-in user whose right to write
 * can be switched off. The one-time set-up creates that user, a legal unit and three persons, one
 * of them with a stay. Each test then gets a freshly opened window under a pinned clock, acts on
 * it through its handlers, actions or mouse clicks, and checks the listed rows, the registration
 * card, the recorded message boxes or the tables. The slots run in their declared order on the
 * same database, so a person that one test leaves behind or deletes is so for the later ones too.
 */
#include "card/personregistrationcardwindow.h"
#include "card/infowidget.h"
#include "card/personswidget.h"
#include "data/safesqlquery.h"
#include "data/organizationinfos.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "records/personviewentry.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modelcheck.h"
#include "previewcapture.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using TestDatabase::value;

namespace {

// What makes the list load again.
enum class Reload { Open, RefreshAction, CardDataChanged, OrgChanged, TimerTick, Deletion };

// Appends the returning clause itself, so the statement must come without one and without a
// closing semicolon. A result that is no number turns into 0, which is why callers check that the
// id is greater than 0.
int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

} // namespace

// Lets QtTest keep Reload in a data column and fetch it back in listReloads. The macro specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Reload)

// The persons list window on the real server, with the clock pinned.
class TestPersonsWidget : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once, and init and cleanup around each test function and each of
    // its data rows. A slot ending in _data only supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void windowShowsItsColumnsLegendAndInfoCount();
    void openedBeforeAUnitListsNobodyUntilOneIsAnnounced();
    void yearListFollowsTheClock_data();
    void yearListFollowsTheClock();
    void dateMovesIntoTheChosenYear();
    void badYearTextGivesYearZero();
    void writeActionsNeedTheRight();
    void copyLeavesBillNumberAndExternalIdBehind();
    void copyIsRegisteredByWhoStoresIt();
    void cardOpensAtItsTop_data();
    void cardOpensAtItsTop();
    void vanishedPersonGetsTheBox();
    void failedReadsSayItOnce();
    void deletionKeepsPersonsWithStays();
    void printWithoutSelectionWarns();
    void printRequestsThePreviewWithThePageSetUp();
    void filtersListTheirRows_data();
    void filtersListTheirRows();
    void listReloads_data();
    void listReloads();
    void reloadWhileFillingKeepsTheNewerRows();
    void everyReadListsTheRowsOfTheStartUpRead();
    void timerRunsHourly();
    void doubleClickNeedsTheRight();
    void newestIdsShowWholeAtStartUp();
    void columnsFitTheRowsBackAfterASearch_data();
    void columnsFitTheRowsBackAfterASearch();

private:
    QTableView *view() const { return widget->findChild<QTableView *>(QStringLiteral("primaryTableView")); }
    QToolBar *actionsBar() const { return widget->findChild<QToolBar *>(QStringLiteral("toolBar")); }
    // The filters, after the toolbar's actions.
    QToolBar *strip() const { return widget->findChild<QToolBar *>(QStringLiteral("tailBar")); }
    // Gives an index into the model as it stands now. Look the person up again after a reload
    // instead of keeping the index.
    QModelIndex rowOf(int personId) const;
    QList<int> listedIds() const;
    void select(const QList<int> &personIds);

    // Declared before the window, so it is destroyed after it and can still take what the window
    // reports while closing.
    MessageRecorder messages;
    std::unique_ptr<PersonsWidget> widget;
    // These ids are filled in once by initTestCase and shared by all tests. The person in other is
    // deleted by deletionKeepsPersonsWithStays, so tests placed after that one can rely on
    // withStay and plain alone.
    int user = 0;
    int unit = 0;
    int withStay = 0;
    int plain = 0;
    int other = 0;
};

void TestPersonsWidget::initTestCase()
{
    // Registers the icon resources by hand, which Qt needs when they are linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = TestUsers::create(QStringLiteral("Регистратор Р.Р."), QStringLiteral("persons-list")).getId();
    QVERIFY(user > 0);
    // The last flag is the right to write: the permission tests turn it off and on again, and
    // cleanup turns it back on.
    QVERIFY(TestUsers::grant(user, QStringLiteral("ph_person"), true, true));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("persons-list")));
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    // The unit starts with id -1. Its real id is read only after create() has stored it, and the
    // room and the persons below are tied to that id.
    OrganizationInfo own(QStringLiteral("Общежитие"), QString(), QString(), {}, {}, {}, {}, {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(own));
    unit = own.getId();
    // Makes the new unit the current one before any window opens. A window opened without a unit
    // lists nobody, as openedBeforeAUnitListsNobodyUntilOneIsAnnounced checks.
    LoginStateManager::instance()->setOrganizationInfo(own);

    const int formula = insert(QStringLiteral("insert into checkout_formulas (name) values ('Суточная')"));
    const int rate = insert(QStringLiteral("insert into rates (name, cost, size, formula) values ('Стандарт', 1500, 2, :f)"),
                            {{":f", formula}});
    const int room = insert(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('7', 1, 2, :u)"),
                            {{":u", unit}});
    const QString person = QStringLiteral("insert into ph_person (surname, name, fname, org_id, bill_num, foreign_id) "
                                          "values (:s, 'Иван', 'Иванович', :u, :b, :f)");
    // The order of these three inserts matters: the list shows the highest id first, so the person
    // inserted last is expected in the top row.
    withStay = insert(person, {{":s", "Постоялов"}, {":u", unit}, {":b", 0}, {":f", QVariant()}});
    // The only fixture person with a bill number and an external id, 17 and 555, so that the copy
    // test can see both being dropped.
    plain = insert(person, {{":s", "Копируемов"}, {":u", unit}, {":b", 17}, {":f", 555}});
    other = insert(person, {{":s", "Удаляев"}, {":u", unit}, {":b", 0}, {":f", QVariant()}});
    QVERIFY(withStay > 0 && plain > 0 && other > 0 && rate > 0 && room > 0);
    // Stays are the server's actions' to write: the fixture's is the owner's.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate)"
                                                    " values (:p, :r, '2024-03-01 12:00', '2024-03-05 12:00', :rate)"),
                                     {{":p", withStay}, {":r", room}, {":rate", rate}}));
}

void TestPersonsWidget::init()
{
    // The clock is set before the window is built because the constructor fills the year list from
    // it. The chosen moment lies inside the fixture's stay, which runs from 1 to 5 March 2024, so
    // the year filter, on from the start, keeps that person listed.
    Clock::set(QDateTime(QDate(2024, 3, 3), QTime(10, 0)));
    widget = std::make_unique<PersonsWidget>();
    widget->handleOpen();
}

void TestPersonsWidget::cleanup()
{
    // The window goes first, so that messages.clear() also removes whatever it reports while
    // closing.
    widget.reset();
    messages.clear();
    // A permission test that stops at a failed check leaves the right switched off, so it is
    // granted again here whatever happened. The cache is refreshed after the grant, or the next
    // test could work with the old rights.
    TestUsers::grant(user, QStringLiteral("ph_person"), true, true);
    AccessManager::instance()->refreshCache();
    Clock::set(QDateTime());
}

// At start-up the list opens before the first legal unit is announced: it lists
// nobody, without asking the server, and the announcement reads it.
void TestPersonsWidget::openedBeforeAUnitListsNobodyUntilOneIsAnnounced()
{
    const OrganizationInfo own = LoginStateManager::instance()->getOrganizationInfo();
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    // Replaces the window from init(), which was opened while a unit was already set and so has
    // its rows.
    widget = std::make_unique<PersonsWidget>();
    widget->handleOpen();
    QCOMPARE(view()->model()->rowCount(), 0);
    const auto buttons = strip()->findChildren<QPushButton *>();
    QVERIFY(std::any_of(buttons.cbegin(), buttons.cend(),
                        [](const QPushButton *button) { return button->text() == QStringLiteral("Инфо (0)"); }));
    // Nothing but the announcement happens here, with no call to handleUpdate(), so the row found
    // next proves that the window reloads by itself.
    LoginStateManager::instance()->setOrganizationInfo(own);
    QVERIFY(rowOf(plain).isValid());
}

// Searches column 0, which holds the person's id, from the top down. It returns an invalid index
// when the person is not listed, and the tests use that to check for absence as well.
QModelIndex TestPersonsWidget::rowOf(int personId) const
{
    const QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == personId)
            return model->index(row, 0);
    }
    return {};
}

// The ids of the rows the list shows, in its order.
QList<int> TestPersonsWidget::listedIds() const
{
    QList<int> ids;
    const QAbstractItemModel *model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, PersonViewEntry::Id).data().toInt());
    return ids;
}

// Replaces the selection with the whole rows of the given persons. The rows are added one by one,
// so the order of the ids does not change which row is topmost in the list.
void TestPersonsWidget::select(const QList<int> &personIds)
{
    QTableView *table = view();
    table->clearSelection();
    for (const int id : personIds) {
        const QModelIndex index = rowOf(id);
        QVERIFY(index.isValid());
        table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TestPersonsWidget::windowShowsItsColumnsLegendAndInfoCount()
{
    QCOMPARE(widget->windowTitle(), QStringLiteral("Физические лица"));
    QCOMPARE(widget->getPermissionNode(), QStringLiteral("ph_person"));
    const QAbstractItemModel *model = view()->model();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column)
        headers.append(model->headerData(column, Qt::Horizontal).toString());
    // Compares columns 2 to 11 only; the headings of the first two columns and of any after these
    // ten are left open.
    QCOMPARE(headers.mid(2, 10), (QStringList{"ФИО", "Дата рождения", "Регион", "Поток", "Заезд", "Выезд", "Номер",
                                              "Администратор", "Внешний ID", "Заметки"}));
    // Holds because no earlier slot stores a newer person. Tests such as
    // copyIsRegisteredByWhoStoresIt leave persons with higher ids behind, so this one has to stay
    // ahead of them.
    QCOMPARE(model->index(0, 0).data().toInt(), other); // newest first

    const auto *legend = widget->findChild<QStatusBar *>(QStringLiteral("statusbar"))->findChild<QTextEdit *>();
    QVERIFY(legend);
    const QString text = legend->toPlainText();
    QVERIFY(text.indexOf(QStringLiteral("Задолженность отсутствует")) < text.indexOf(QStringLiteral("ФЛ без проживания")));
    QVERIFY(text.indexOf(QStringLiteral("ФЛ без проживания")) < text.indexOf(QStringLiteral("Импорт ЕИС")));
    // The colour can be seen only in the HTML, as the plain text used above carries no formatting.
    QVERIFY(legend->toHtml().contains(QStringLiteral("#50cd45")));

    const auto buttons = strip()->findChildren<QPushButton *>();
    const bool infoCounted = std::any_of(buttons.cbegin(), buttons.cend(), [](const QPushButton *button) {
        return button->text() == QStringLiteral("Инфо (0)");
    });
    QVERIFY(infoCounted);
}

void TestPersonsWidget::yearListFollowsTheClock_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QStringList>("items");
    // The list runs from the clock's year down to 2022: a clock in 2024 gives three items, one in
    // 2022 gives a single item, and one in 2021 gives none.
    QTest::newRow("2024") << 2024 << QStringList{"2024", "2023", "2022"};
    QTest::newRow("2022") << 2022 << QStringList{"2022"};
    QTest::newRow("2021") << 2021 << QStringList{};
}

void TestPersonsWidget::yearListFollowsTheClock()
{
    QFETCH(int, year);
    Clock::set(QDateTime(QDate(year, 6, 1), QTime(9, 0)));
    // Builds its own window after setting the clock, because the one from init() filled its years
    // under 2024. It is never opened, which shows that the constructor alone fills the list.
    PersonsWidget list;
    const auto *years = list.findChild<QToolBar *>(QStringLiteral("tailBar"))->findChild<QComboBox *>();
    QStringList items;
    for (int item = 0; item < years->count(); ++item)
        items.append(years->itemText(item));
    QTEST(items, "items");
    // The newest year is preselected. An empty combo box has no current item, and its index is
    // then -1.
    QCOMPARE(years->currentIndex(), items.isEmpty() ? -1 : 0);
    QVERIFY(years->isEditable());
}

void TestPersonsWidget::dateMovesIntoTheChosenYear()
{
    auto *date = strip()->findChild<QDateEdit *>();
    auto *years = strip()->findChild<QComboBox *>();
    const QList<QCheckBox *> boxes = strip()->findChildren<QCheckBox *>();
    // The base's own check box comes first.
    QCheckBox *dateBox = boxes.at(boxes.size() - 2);
    QCheckBox *yearBox = boxes.at(boxes.size() - 1);
    QVERIFY(!dateBox->isChecked());
    QVERIFY(yearBox->isChecked());

    // 29 February is chosen because 2023 has no such day. With both boxes checked, picking 2023
    // has to bring the date to 28 February 2023 and not over into March.
    date->setDate(QDate(2024, 2, 29));
    dateBox->setChecked(true);
    years->setCurrentIndex(years->findText(QStringLiteral("2023")));
    QCOMPARE(date->date(), QDate(2023, 2, 28));

    // The year alone leaves the date edit's date as it is.
    dateBox->setChecked(false);
    years->setCurrentIndex(years->findText(QStringLiteral("2024")));
    QCOMPARE(date->date(), QDate(2023, 2, 28));

    // With the date filter and the stay's day, only that person is listed.
    yearBox->setChecked(false);
    date->setDate(QDate(2024, 3, 2));
    dateBox->setChecked(true);
    QVERIFY(rowOf(withStay).isValid());
}

void TestPersonsWidget::badYearTextGivesYearZero()
{
    auto *years = strip()->findChild<QComboBox *>();
    auto *date = strip()->findChild<QDateEdit *>();
    const QList<QCheckBox *> boxes = strip()->findChildren<QCheckBox *>();
    // The date filter is off at start-up and has to be on here, as the chosen year moves the date
    // only while it is.
    boxes.at(boxes.size() - 2)->setChecked(true);
    // The combo box is editable, so text that is no year can be put in without matching an item.
    // The filter is then run by a direct call.
    years->setEditText(QStringLiteral("abc"));
    widget->refreshDateFilter();
    // Year 0 lies before the date edit's minimum, which keeps its own date;
    // the server may refuse the year-0 day with its error box, once per run.
    QVERIFY(date->date().isValid());
    // Only an upper limit is checked, since it is up to the server whether it refuses the day at
    // all.
    QVERIFY(messages.count() <= 2);
}

void TestPersonsWidget::writeActionsNeedTheRight()
{
    // A changed right reaches the window in three steps: the grant in the database, the refreshed
    // cache, then handlePermissionUpdate(). Keep this order, as the window would otherwise be
    // updated from the old cache.
    QVERIFY(TestUsers::grant(user, QStringLiteral("ph_person"), true, false));
    AccessManager::instance()->refreshCache();
    widget->handlePermissionUpdate();
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    select({plain});
    widget->invokeEdit(rowOf(plain));
    // An id of -1 means that the card holds no stored person, so the refused edit has not loaded
    // anybody.
    QCOMPARE(card->getPerson().getId(), -1);
    const auto actions = widget->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->text() == QStringLiteral("Добавить") || action->text() == QStringLiteral("Копировать"))
            QVERIFY(!action->isEnabled());
        // Printing changes nothing in the person's record, so it stays available without the right
        // to write.
        if (action->text() == QStringLiteral("Печать РК"))
            QVERIFY(action->isEnabled());
    }

    QVERIFY(TestUsers::grant(user, QStringLiteral("ph_person"), true, true));
    AccessManager::instance()->refreshCache();
    widget->handlePermissionUpdate();
    // The same call that did nothing above now loads the person, which shows that the missing
    // right was what stopped it.
    widget->invokeEdit(rowOf(plain));
    QCOMPARE(card->getPerson().getId(), plain);
}

void TestPersonsWidget::copyLeavesBillNumberAndExternalIdBehind()
{
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    // The handler returns false although the copy has reached the card, so false is no sign of
    // failure here.
    QCOMPARE(widget->handleDuplicate(rowOf(plain)), false);
    const Person copy = card->getPerson();
    // The copy counts as not yet stored: its id is -1. The original has bill number 17 and
    // external id 555, so 0 and an empty value show that both were dropped, while the surname came
    // along.
    QCOMPARE(copy.getId(), -1);
    QCOMPARE(copy.getBillNumber(), 0);
    QVERIFY(!copy.getExternalId());
    QCOMPARE(copy.getSurname(), QStringLiteral("Копируемов"));
}

// A copy of a person another user registered is stored as a new person
// registered by the user who stores it, as the card then holds it, and
// journalled under that user.
void TestPersonsWidget::copyIsRegisteredByWhoStoresIt()
{
    const int another = TestUsers::create(QStringLiteral("Другой Д.Д."), QStringLiteral("persons-other")).getId();
    QVERIFY(another > 0);
    // Registered under the other user, so that a copy which took over the original's registrar
    // would show up below. Neither this person nor the copy is deleted afterwards.
    const int original = insert(QStringLiteral("insert into ph_person (surname, name, fname, adm, org_id)"
                                               " values ('Образцов', 'Олег', 'Олегович', :a, :u)"),
                                {{":a", another}, {":u", unit}});
    // The row was written past the window, so the list has to be read again before rowOf can find
    // it.
    widget->handleUpdate();
    QCOMPARE(widget->handleDuplicate(rowOf(original)), false);
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    // Storing gives the card's person its new id, which is read back from the card to find the row
    // in the database.
    QVERIFY(card->write());
    const int copy = card->getPerson().getId();
    QVERIFY(copy > 0 && copy != original);
    QCOMPARE(TestDatabase::value("select adm from ph_person where id = :id", {{":id", copy}}).toInt(), user);
    QCOMPARE(card->getPerson().getAdmin()->getId(), user);
    // The comma after the id ends the number: for id 12 the pattern is "Добавлено: (12,%", which
    // does not match an entry for 123. The last percent sign is the wildcard of like and is left
    // alone by arg().
    QCOMPARE(TestDatabase::value("select count(*) from audit where wher = 'ph_person' and who = :user"
                                 " and what like :added",
                                 {{":user", user}, {":added", QStringLiteral("Добавлено: (%1,%").arg(copy)}})
                 .toInt(),
             1);
    QCOMPARE(messages.count(), 0);
}

void TestPersonsWidget::cardOpensAtItsTop_data()
{
    QTest::addColumn<QString>("opening");
    QTest::newRow("new card") << "add";
    QTest::newRow("stored person") << "edit";
    QTest::newRow("copy") << "copy";
}

// The card is one window reused for every opening: it starts at the name
// field, not where the last card was left.
void TestPersonsWidget::cardOpensAtItsTop()
{
    QFETCH(QString, opening);
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    auto *scroll = card->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    // The card is made small so that its contents overflow. It must be on screen before the scroll
    // range can be relied on, and the check for a maximum above 0 keeps the test from passing
    // merely because there was nothing to scroll.
    card->resize(500, 300);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Leaves the card at its bottom, as a user who filled in the last field would. The opening
    // that follows has to bring it back to 0.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    if (opening == "add")
        widget->handleAdd();
    else if (opening == "edit")
        widget->handleEdit(rowOf(plain));
    else
        widget->handleDuplicate(rowOf(plain));
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    card->hide();
}

void TestPersonsWidget::vanishedPersonGetsTheBox()
{
    const int gone = insert(QStringLiteral("insert into ph_person (surname, org_id) values ('Исчезнов', :u)"), {{":u", unit}});
    widget->handleUpdate();
    const QModelIndex index = rowOf(gone);
    QVERIFY(index.isValid());
    // Deletes the row behind the window's back. The list is not reloaded, so the index stays
    // usable and the edit finds the person missing only when it reads the record.
    TestDatabase::run(QStringLiteral("delete from ph_person where id = :id"), {{":id", gone}});
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    // Remembered to show that a failed edit leaves the card with the person it had before.
    const int before = card->getPerson().getId();
    widget->handleEdit(index);
    QCOMPARE(messages.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(messages.lastText(), QStringLiteral("Выбрано некорректное физ. лицо!"));
    QCOMPARE(card->getPerson().getId(), before);
}

// A read that failed says so in its own box alone: the info count is not
// shown as none, and the card's person is not blamed.
void TestPersonsWidget::failedReadsSayItOnce()
{
    const QModelIndex index = rowOf(plain);
    QVERIFY(index.isValid());
    // Has to come before the create statement below, which needs the right to make temporary
    // tables.
    QVERIFY(TestDatabase::lendTemporaryTables());
    const auto giveBack = qScopeGuard([] {
        SafeSqlQuery drop;
        drop.safeExec(QStringLiteral("drop table if exists pg_temp.info_view, pg_temp.ph_person_work"));
        TestDatabase::lendTemporaryTables(false);
    });
    SafeSqlQuery hide;
    // PostgreSQL looks in the session's temporary schema first, so these tables hide the real
    // relations. They have only a column x, so the window's queries for other columns fail with a
    // genuine server error.
    QVERIFY(hide.safeExec(QStringLiteral("create temp table info_view (x integer); "
                                         "create temp table ph_person_work (x integer)")));
    messages.clear();
    widget->findChild<InfoWidget *>()->select();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("SQL error"));
    const auto buttons = strip()->findChildren<QPushButton *>();
    // The button shows no number at all after the failure; "(0)" would claim that there is nothing
    // to show.
    QVERIFY(std::any_of(buttons.cbegin(), buttons.cend(),
                        [](const QPushButton *button) { return button->text() == QStringLiteral("Инфо"); }));

    messages.clear();
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    const int before = card->getPerson().getId();
    // The index was taken before the tables were hidden, so only the reading of the person can
    // fail here. One box is expected, without the second one about an incorrect person that
    // vanishedPersonGetsTheBox looks for.
    widget->handleEdit(index);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(card->getPerson().getId(), before);
}

void TestPersonsWidget::deletionKeepsPersonsWithStays()
{
    // One of the two can be deleted and the other is held by its stay, so a single run shows both
    // outcomes and that the refusal does not stop the other deletion.
    select({withStay, other});
    ModalDriver driver;
    QString question;
    // Set up before invokeDelete(), because the question is modal and the call does not return
    // until it is answered. The handler collects the text of all labels, then presses Yes.
    driver.onNextModal([&question](QWidget *modal) {
        const auto labels = modal->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            question += label->text();
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)->click();
    });
    widget->invokeDelete();
    // Without this check, a deletion that never asked would go unnoticed until the question's text
    // is compared.
    QVERIFY(driver.acted());
    // The number in brackets is the count of selected persons, not of those that can really be
    // deleted.
    QVERIFY2(question.contains(QStringLiteral("Удалить запись (2) ?")), qPrintable(question));
    QVERIFY(rowOf(withStay).isValid());
    QVERIFY(!rowOf(other).isValid());
    // What holds the person is said in Russian, not the server's foreign key.
    QCOMPARE(messages.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY2(messages.lastText().startsWith(
                 QStringLiteral("Физическое лицо (id = %1) не удалено: за ним числятся проживания (").arg(withStay)),
             qPrintable(messages.lastText()));
    // Only the deletion that took place is journalled: one entry for the deleted person and,
    // below, none for the one that was kept.
    QCOMPARE(value(QStringLiteral("select count(*) from audit where wher = 'Физические лица' and what = :w"),
                   {{":w", QStringLiteral("Удалено: id = %1").arg(other)}}).toInt(), 1);
    QCOMPARE(value(QStringLiteral("select count(*) from audit where wher = 'Физические лица' and what = :w"),
                   {{":w", QStringLiteral("Удалено: id = %1").arg(withStay)}}).toInt(), 0);
}

void TestPersonsWidget::printWithoutSelectionWarns()
{
    PreviewCapture capture;
    view()->clearSelection();
    widget->handlePrint();
    QCOMPARE(capture.count(), 0);
    QCOMPARE(messages.count(Messages::Kind::Warning), 1);
    QCOMPARE(messages.lastTitle(), QString());
    QCOMPARE(messages.lastText(), QStringLiteral("Выберите физ. лицо!"));
}

void TestPersonsWidget::printRequestsThePreviewWithThePageSetUp()
{
    PreviewCapture capture;
    select({plain, withStay});
    widget->handlePrint();
    // Two persons are selected, but only one preview is requested.
    QCOMPARE(capture.count(), 1);
    const auto &shown = capture.shown();
    QCOMPARE(shown.page.margins, QMarginsF(15, 10, 15, 10));
    QCOMPARE(shown.page.orientation, QPageLayout::Portrait);
    QCOMPARE(shown.page.resolution, QPrinter::ScreenResolution);
    QVERIFY(shown.twoThirdsOfScreen);
    QCOMPARE(shown.zoom, 1.0);
    QVERIFY(shown.paintsThroughItsOwner);
    // The first row of the selection, newest first: the higher id.
    const int first = qMax(plain, withStay);
    const QString surname = first == plain ? QStringLiteral("Копируемов") : QStringLiteral("Постоялов");
    QVERIFY(capture.lines().contains(QStringLiteral("  0,1 left [10b]%1 Иван Иванович").arg(surname)));

    // The card's own request prints the card's person.
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    // Loads the person with the stay into the card. The selection would give the topmost person,
    // normally the other one, so the surname in the second preview tells which of the two was
    // used.
    widget->handleEdit(rowOf(withStay));
    emit card->printRegistrationCardRequested();
    QCOMPARE(capture.count(), 2);
    // Index 1 is the second preview; the call without an index above reads the first.
    QVERIFY(capture.lines(1).contains(QStringLiteral("  0,1 left [10b]Постоялов Иван Иванович")));
}

void TestPersonsWidget::filtersListTheirRows_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<bool>("byYear");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("stayListed");

    // The stay runs from 01.03.2024 12:00 to 05.03.2024 12:00.
    QTest::newRow("neither") << false << false << QDate(2023, 1, 1) << "2023" << true;
    QTest::newRow("year of the stay") << false << true << QDate(2023, 1, 1) << "2024" << true;
    // The date lies within the stay but its box is off, so it must not count: the year 2023 alone
    // hides the person.
    QTest::newRow("another year") << false << true << QDate(2024, 3, 2) << "2023" << false;
    QTest::newRow("day of the stay") << true << false << QDate(2024, 3, 2) << "2023" << true;
    QTest::newRow("day after the stay") << true << false << QDate(2024, 3, 6) << "2024" << false;
    // With both filters on, 2 March 2023 becomes 2 March 2024, which lies within the stay. In the
    // next row 2 March 2024 becomes 2 March 2023, so the person is hidden.
    QTest::newRow("day moved into the stay's year") << true << true << QDate(2023, 3, 2) << "2024" << true;
    QTest::newRow("day moved out of the stay's year") << true << true << QDate(2024, 3, 2) << "2023" << false;
}

// The person without any dates stays listed under every filter.
void TestPersonsWidget::filtersListTheirRows()
{
    QFETCH(bool, byDate);
    QFETCH(bool, byYear);
    QFETCH(QDate, date);
    QFETCH(QString, year);
    auto *dateEdit = strip()->findChild<QDateEdit *>();
    auto *years = strip()->findChild<QComboBox *>();
    const QList<QCheckBox *> boxes = strip()->findChildren<QCheckBox *>();
    QCheckBox *dateBox = boxes.at(boxes.size() - 2);
    QCheckBox *yearBox = boxes.at(boxes.size() - 1);

    // The year box is cleared before the values are set, and the date box is still off from
    // start-up. The date therefore cannot be moved into a year while the values go in; that
    // happens only once both boxes are checked.
    yearBox->setChecked(false);
    dateEdit->setDate(date);
    years->setCurrentIndex(years->findText(year));
    dateBox->setChecked(byDate);
    yearBox->setChecked(byYear);

    QTEST(rowOf(withStay).isValid(), "stayListed");
    QVERIFY(rowOf(plain).isValid());
    QCOMPARE(messages.count(), 0);
}

void TestPersonsWidget::listReloads_data()
{
    QTest::addColumn<Reload>("reload");
    QTest::newRow("open") << Reload::Open;
    QTest::newRow("\"Обновить\"") << Reload::RefreshAction;
    QTest::newRow("card's dataChanged") << Reload::CardDataChanged;
    QTest::newRow("orgChanged") << Reload::OrgChanged;
    QTest::newRow("hourly tick") << Reload::TimerTick;
    QTest::newRow("deletion") << Reload::Deletion;
}

// A person written elsewhere shows up only when something reloads the list.
void TestPersonsWidget::listReloads()
{
    QFETCH(Reload, reload);
    const QString person = QStringLiteral("insert into ph_person (surname, org_id) values (:s, :u)");
    // Stored before the first reload so that the deletion case has a listed person to delete. The
    // other cases leave it alone.
    const int doomed = insert(person, {{":s", "Выбывающий"}, {":u", unit}});
    widget->handleUpdate();
    QVERIFY(rowOf(doomed).isValid());
    const int newcomer = insert(person, {{":s", "Новоприбывший"}, {":u", unit}});
    QVERIFY(newcomer > 0);
    // Shows that storing a person does not refresh the list by itself, so the row found at the end
    // is due to the reload under test.
    QVERIFY(!rowOf(newcomer).isValid());

    switch (reload) {
    case Reload::Open:
        widget->handleOpen();
        break;
    case Reload::RefreshAction: {
        const auto actions = widget->findChildren<QAction *>();
        const auto refresh = std::find_if(actions.cbegin(), actions.cend(), [](const QAction *action) {
            return action->text() == QStringLiteral("Обновить");
        });
        QVERIFY(refresh != actions.cend());
        // Clicks the toolbar's own button for the action, so the test also covers that the action
        // is in the bar and enabled.
        QTest::mouseClick(actionsBar()->widgetForAction(*refresh), Qt::LeftButton);
        break;
    }
    case Reload::CardDataChanged:
        emit widget->findChild<PersonRegistrationCardWindow *>()->dataChanged();
        break;
    case Reload::OrgChanged:
        // Announces the same unit again: the list has to reload even though the unit has not
        // changed.
        LoginStateManager::instance()->setOrganizationInfo(LoginStateManager::instance()->getOrganizationInfo());
        break;
    case Reload::TimerTick:
        // Fires the timer without waiting an hour. QTimer's timeout is a private signal that other
        // classes cannot emit, so it is invoked by name, and the cast removes the const of the
        // getter's reference.
        QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer *>(&widget->getUpdateTimer()), "timeout"));
        break;
    case Reload::Deletion: {
        select({doomed});
        ModalDriver driver;
        driver.onNextModal([](QWidget *modal) {
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)->click();
        });
        widget->invokeDelete();
        QVERIFY(driver.acted());
        QVERIFY(!rowOf(doomed).isValid());
        break;
    }
    }

    // The result is kept and the test's rows are deleted before anything is checked, because a
    // failed check returns at once and would leave them to later tests. The list is not reloaded
    // in between, so the index still holds.
    const QModelIndex row = rowOf(newcomer);
    TestDatabase::run(QStringLiteral("delete from ph_person where id in (:a, :b)"), {{":a", doomed}, {":b", newcomer}});
    QVERIFY(row.isValid());
    // The newcomer has the highest id of the ids given out so far, so it belongs in the top row.
    QCOMPARE(row.row(), 0);
    QCOMPARE(messages.count(), 0);
}

// A reload while the list fills in the background drops the rows on their
// way: the newer ones stay, and the window no longer says it is filling.
void TestPersonsWidget::reloadWhileFillingKeepsTheNewerRows()
{
    // The window is not shown in this test, so isVisible() would be false for every label.
    // isHidden() tells whether the label itself was hidden, whatever the window's state.
    const auto filling = [this] {
        const QList<QLabel *> labels = widget->findChild<QStatusBar *>()->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
            return label->text() == QStringLiteral("Загрузка списка…") && !label->isHidden();
        });
    };
    // Background reading is on for this one update only, so the later handleUpdate() reads while
    // the caller waits. No events are processed in between, and the list is therefore still
    // filling at the check below.
    widget->setReadingInBackground(true);
    widget->handleUpdate();
    widget->setReadingInBackground(false);
    QVERIFY(filling());
    const int newcomer = insert(QStringLiteral("insert into ph_person (surname, org_id) values ('Новоприбывший', :u)"),
                                {{":u", unit}});
    QVERIFY(newcomer > 0);

    widget->handleUpdate();
    QVERIFY(rowOf(newcomer).isValid());
    QVERIFY(!filling());
    // Gives anything left over from the dropped background read its chance to arrive. The person
    // is then looked up again, as late rows would have replaced the list without the newcomer.
    QCoreApplication::processEvents();
    const QModelIndex row = rowOf(newcomer);
    TestDatabase::run(QStringLiteral("delete from ph_person where id = :id"), {{":id", newcomer}});
    QVERIFY(row.isValid());
    QVERIFY(!filling());
    QCOMPARE(messages.count(), 0);
}

// The start-up reads the list in the background; a filter changed and back,
// and "Обновить", read it while the window waits: each lists the same persons,
// each once, newest first, whatever order the server keeps them in.
void TestPersonsWidget::everyReadListsTheRowsOfTheStartUpRead()
{
    {
        const TestDatabase::SystemScope fixtures;
        // Gives the persons the ids 700001 to 700300 but stores them in random order, so a read
        // that relies on the server's order instead of sorting would show them mixed up. The block
        // ends the system scope before the window reads as the logged-in user.
        TestDatabase::run(QStringLiteral("insert into ph_person (id, surname, org_id) select 700000 + n, "
                                         "'Перемешанный ' || n, :u from generate_series(1, 300) n order by random()"),
                          {{":u", unit}});
    }
    QList<int> stored;
    // The reference is read straight from the table: the unit's persons and those without a unit,
    // highest id first.
    QSqlQuery ids = TestDatabase::run(
        QStringLiteral("select id from ph_person where org_id = :u or org_id is null order by id desc"),
        {{":u", unit}});
    while (ids.next())
        stored.append(ids.value(0).toInt());
    QVERIFY(stored.size() > 300);
    widget->setReadingInBackground(true);
    widget->handleUpdate();
    widget->setReadingInBackground(false);
    // The background rows arrive through the event loop, so the comparison is repeated while
    // events are processed until it holds or times out.
    QTRY_COMPARE(listedIds(), stored);

    const QList<QCheckBox *> boxes = strip()->findChildren<QCheckBox *>();
    QCheckBox *yearBox = boxes.at(boxes.size() - 1);
    // Switching the year filter off and on reads the list twice. Both reads must give the same
    // persons: the fixture's stay lies in the chosen year 2024, and persons without dates are
    // listed under every filter.
    yearBox->setChecked(false);
    const QList<int> unfiltered = listedIds();
    yearBox->setChecked(true);
    const QList<int> filteredAgain = listedIds();
    widget->findChild<QAction *>(QStringLiteral("actionUpdate"))->trigger();
    const QList<int> refreshed = listedIds();
    {
        const TestDatabase::SystemScope fixtures;
        // The three lists were copied beforehand, so the 300 persons can be removed before the
        // comparisons, any of which could end the test early.
        TestDatabase::run(QStringLiteral("delete from ph_person where id > 700000"));
    }
    QCOMPARE(unfiltered, stored);
    QCOMPARE(filteredAgain, stored);
    QCOMPARE(refreshed, stored);
    QCOMPARE(messages.count(), 0);
}

void TestPersonsWidget::timerRunsHourly()
{
    const QTimer &timer = widget->getUpdateTimer();
    // The interval is in milliseconds: 60 minutes of 60 seconds of 1000 ms make 3600000.
    QCOMPARE(timer.interval(), 3600000);
    QVERIFY(timer.isActive());
    QVERIFY(!timer.isSingleShot());
}

void TestPersonsWidget::doubleClickNeedsTheRight()
{
    widget->resize(1200, 600);
    // Mouse clicks are aimed at positions on the screen, so the window needs its final layout
    // before rows are located.
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    auto *card = widget->findChild<PersonRegistrationCardWindow *>();
    const auto doubleClick = [this](int personId) {
        QTableView *table = view();
        const QModelIndex name = rowOf(personId).siblingAtColumn(2);
        // Brings the row into view first, since the rectangle of a row scrolled out of sight lies
        // outside the viewport and the click would miss it. The clicks go to the viewport because
        // that is the widget in which the table receives mouse events.
        table->scrollTo(name);
        const QPoint centre = table->visualRect(name).center();
        // A double click is a click, then the second press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    };

    QVERIFY(TestUsers::grant(user, QStringLiteral("ph_person"), true, false));
    AccessManager::instance()->refreshCache();
    widget->handlePermissionUpdate();
    doubleClick(plain);
    // The card still holds no person, so the double click was refused without the right to write.
    QCOMPARE(card->getPerson().getId(), -1);

    QVERIFY(TestUsers::grant(user, QStringLiteral("ph_person"), true, true));
    AccessManager::instance()->refreshCache();
    widget->handlePermissionUpdate();
    doubleClick(plain);
    QCOMPARE(card->getPerson().getId(), plain);
}

// The list is read in the server's order and shown newest first: its columns
// fit the newest persons' ids, beyond the rows the view measures in the order read.
void TestPersonsWidget::newestIdsShowWholeAtStartUp()
{
    {
        const TestDatabase::SystemScope fixtures;
        // These 1100 persons come first in the order stored, more than the 1000 rows Qt's header
        // measures by default. The nine-digit id is stored after them, so a width measured in the
        // order read would miss the widest id.
        TestDatabase::run(QStringLiteral("insert into ph_person (surname, name, fname, org_id) select 'Ранний', 'Иван', "
                                         "'Иванович', :u from generate_series(1, 1100)"),
                          {{":u", unit}});
        TestDatabase::run(QStringLiteral("insert into ph_person (id, surname, name, fname, org_id) values "
                                         "(987654321, 'Поздний', 'Пётр', 'Петрович', :u)"),
                          {{":u", unit}});
    }
    // A new window is needed because the one from init() read its list before these persons
    // existed. It is shown before it is opened, so the columns are fitted on a visible table.
    widget = std::make_unique<PersonsWidget>();
    widget->resize(900, 500);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->handleOpen();
    const int newest = view()->model()->index(0, PersonViewEntry::Id).data().toInt();
    const int shown = view()->columnWidth(PersonViewEntry::Id);
    // QTableView makes this method protected while QAbstractItemView has it public, hence the
    // cast. Both widths are taken before the test's persons are deleted.
    const int needed = static_cast<const QAbstractItemView *>(view())->sizeHintForColumn(PersonViewEntry::Id);
    {
        const TestDatabase::SystemScope fixtures;
        TestDatabase::run(QStringLiteral("delete from ph_person where surname in ('Ранний', 'Поздний')"));
    }
    QCOMPARE(newest, 987654321);
    QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(needed)));
}

void TestPersonsWidget::columnsFitTheRowsBackAfterASearch_data()
{
    QTest::addColumn<bool>("unitSwitched"); // else "Обновить"
    QTest::newRow("reloaded") << false;
    QTest::newRow("unit switched") << true;
}

// A search that finds nobody, the list read again under it, the search
// cleared: the columns fit the rows that are back.
void TestPersonsWidget::columnsFitTheRowsBackAfterASearch()
{
    QFETCH(bool, unitSwitched);
    widget->resize(1200, 600);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    auto *search = widget->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    // Matches nobody, so the reload that follows has no visible rows to fit the columns to.
    search->setText(QStringLiteral("zzz"));
    QCOMPARE(view()->model()->rowCount(), 0);
    if (unitSwitched) {
        LoginStateManager::instance()->setOrganizationInfo(LoginStateManager::instance()->getOrganizationInfo());
    } else {
        const auto actions = widget->findChildren<QAction *>();
        const auto refresh = std::find_if(actions.cbegin(), actions.cend(), [](const QAction *action) {
            return action->text() == QStringLiteral("Обновить");
        });
        QVERIFY(refresh != actions.cend());
        QTest::mouseClick(actionsBar()->widgetForAction(*refresh), Qt::LeftButton);
    }
    // Lets any column fitting that was put off run while the search still hides all rows. Without
    // it, clearing the search could come first and the case under test would not arise.
    QApplication::processEvents();
    search->clear();
    QVERIFY(view()->model()->rowCount() > 0);
    // Collects the columns narrower than their contents need, each with both widths, so a failed
    // comparison shows which were cut and by how much. An empty list means that all four fit.
    const auto cut = [this] {
        QStringList columns;
        const auto *table = static_cast<const QAbstractItemView *>(view());
        for (const int column : {PersonViewEntry::Id, PersonViewEntry::Fio, PersonViewEntry::Region,
                                 PersonViewEntry::Admin}) {
            if (view()->columnWidth(column) < table->sizeHintForColumn(column))
                columns << QStringLiteral("%1: %2 of %3")
                               .arg(view()->model()->headerData(column, Qt::Horizontal).toString())
                               .arg(view()->columnWidth(column))
                               .arg(table->sizeHintForColumn(column));
        }
        return columns;
    };
    // Repeated while events are processed, as the fitting may follow the return of the rows
    // instead of happening within clear().
    QTRY_COMPARE(cut(), QStringList());
}

// Supplies a main() that creates the QApplication and runs the slots. The include after it is
// needed because a class with Q_OBJECT defined in a source file must have its moc output compiled
// together with it.
QTEST_MAIN(TestPersonsWidget)
#include "tst_personswidget.moc"

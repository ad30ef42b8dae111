/*
 * Takes the program through one registration with simulated keys and mouse clicks, on a database
 * filled from the demo script, and then checks what it left in the tables, the persons list and
 * the bill. Qt Test runs the slots in declaration order, and they depend on each other: window,
 * list, person id and panel amounts are handed on in members, so a step that needs an earlier
 * result checks it first. A modal dialog blocks the click that opens it, so its answers are
 * registered with a ModalDriver beforehand. The program's clock is fixed during set-up, which lets
 * dates be compared for equality.
 */
#include "card/accommodationwidget.h"
#include "card/personregistrationcardwindow.h"
#include "card/personswidget.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "platform/previewdialog.h"
#include "platform/settings.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "previewcapture.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <memory>

using TestDatabase::value;

namespace {

// The database check joins surname, name and fname with single spaces and expects exactly this
// text back, so keep single spaces between the parts.
const QString newcomer = QStringLiteral("Новосёлов Пётр Семёнович");
// Must match an entry of the room box exactly; the same text is expected from the stored stay and
// in column 8 of the persons list.
const QString room = QStringLiteral("201");
// The stored rate is checked for a cost of 1800, so choosing another rate here needs another
// figure in databaseHoldsTheRegistration().
const QString rate = QStringLiteral("Стандарт 1800/100");
// Looked up exactly in column 1 of the picker's table and later compared with the name in
// pay_type.
const QString payType = QStringLiteral("Наличные");
// Kept as text because it is typed key by key. The bill check appends ".00" to it, so it has to be
// a whole number.
const QString paid = QStringLiteral("1000");

// Types the text as a person would, one key at a time; QTest's own keyClicks
// passes Latin-1 only.
void type(QWidget *widget, const QString &text)
{
    // The key code says nothing here; the line edit inserts the text carried by the event. One
    // event goes out per UTF-16 unit, which is one per letter for Cyrillic.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// A failed check in this helper returns from the helper alone: the test is marked as failed, but
// the caller carries on. A disabled widget would swallow the click without a trace, so it is
// reported by its object name instead.
void click(QWidget *widget)
{
    QVERIFY(widget);
    QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Rejects the dialog when its action leaves it open, failed checks included,
// so that no test waits on it.
auto closingAtEnd(QWidget *modal)
{
    // The guard fires when the caller's scope ends, an early return from a failed QVERIFY
    // included. Keep it in a named variable, since a discarded guard would fire at once. A dialog
    // closed by its own OK is no longer visible and is left alone.
    return qScopeGuard([modal] {
        if (modal->isVisible())
            qobject_cast<QDialog *>(modal)->reject();
    });
}

// Serves the registration card in its tab as well as the modal dialogs: it needs a child button
// box named "buttonBox" that has an OK button.
void clickOk(QWidget *dialog)
{
    click(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok));
}

// Steps a combo box with the arrow keys until it shows the text.
bool choose(QComboBox *box, const QString &text)
{
    // The lookup is by whole text and gives -1 when the box does not offer it, which the caller
    // sees as false before a key is sent.
    const int target = box->findText(text);
    if (target < 0)
        return false;
    // The bound ends the loop when the box ignores the keys. It is wide enough for the longest
    // way: from no selection (-1) to the last of n entries takes n presses of Down.
    for (int step = 0; step < box->count() && box->currentIndex() != target; ++step)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    // The loop may also have ended at its bound, so the result is tested again.
    return box->currentIndex() == target;
}

// The figures of an amount, whatever its decimal separator.
QString figures(QString amount)
{
    // Works on its own copy: "1 800,50" becomes "1800.50". Results are compared as text, so the
    // number of decimals matters: "1800.5" would not equal "1800.50".
    return amount.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
}

} // namespace

// The main road as a new user takes it: log in, open the persons list, register
// a person through the card with a stay and a payment, print the bill and find
// the person in the list, on the demo data and the real server. In a real
// display (./run smoke) every station also leaves a screenshot.
class TestMainRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void logsInThroughTheDialog();
    void menuEntryOpensThePersonsList();
    void registersAPersonWithStayAndPayment();
    void databaseHoldsTheRegistration();
    void listShowsTheNewPersonFirst();
    void billNamesThePersonAndThePanelsAmounts();

private:
    // Leaves "NN-<station>.png" of the whole screen in the smoke folder; true
    // when there is no such folder.
    bool station(const QString &name);
    // Both helpers return only when their dialog has closed. A failed check inside them does not
    // stop the calling test, which goes on to check the row counts of the panel's tables.
    void addStay(AccommodationWidget *panel);
    void addPayment(AccommodationWidget *panel);
    // Needs the main window, which logsInThroughTheDialog() creates.
    QMdiArea *area() const { return window->findChild<QMdiArea *>(); }

    // Records from the construction of the test object on, so the count of 0 at the end of the
    // registration covers the login and the list as well.
    MessageRecorder messages;
    // Made before the main window and released after it; both the registration and the bill test
    // expect exactly one captured bill.
    std::unique_ptr<PreviewCapture> capture;
    std::unique_ptr<MainWindow> window;
    // Borrowed, not owned. It is taken from the first tab and used long after that tab was closed,
    // since the menu entry is expected to bring back the same object.
    PersonsWidget *persons = nullptr;
    // Empty when no screenshots are wanted, which also keeps the real preview from being opened.
    QString smokeFolder;
    // Counts the screenshots taken, so that the files sort in the order of the run:
    // 01-persons-list.png, 02-card.png, 03-bill-preview.png.
    int stations = 0;
    int admin = 0;
    int unit = 0;
    // Stays 0 until the card has stored its person; the later tests take a positive value as proof
    // that the registration got that far.
    int person = 0;
    // The label texts as the panel showed them after the payment, kept because the card is closed
    // by the time the bill is compared.
    QString panelTotal;
    QString panelLeft;
};

void TestMainRoad::initTestCase()
{
    // Registers the icons explicitly, which Qt asks for when a resource is linked in from a static
    // library.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // The path is joined at compile time, so the macro has to expand to a quoted string.
    QFile demo(DIVIVORED_SOURCE_DIR "/db/demo.sql");
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QVERIFY(TestDatabase::runAsOwner(QString::fromUtf8(demo.readAll())));
    admin = value(QStringLiteral("select id from users where fio = 'Администратор'")).toInt();
    unit = value(QStringLiteral("select id from org_info")).toInt();
    // A query without a result turns into 0, so this catches demo data that lacks the user or the
    // unit.
    QVERIFY(admin > 0 && unit > 0);
    // As ./run leaves it: no update server to ask.
    Settings::open(Settings::Store::Velm)->setValue(QStringLiteral("updateUrl"), QString());
    // Mid-month in the demo data's year, so that a few days later stays in the month; never
    // past today, as the payment it takes is dated by it.
    const QDate today = value(QStringLiteral("select current_date")).toDate();
    // On the 25th the program's day becomes the 10th, on the 3rd it stays the 3rd. A check-out
    // three days later is thus the 13th at the latest, a day that exists in each month.
    Clock::set(QDateTime(QDate(today.year(), today.month(), std::min(today.day(), 10)), QTime(10, 0)));
    capture = std::make_unique<PreviewCapture>();
    smokeFolder = qEnvironmentVariable("DIVIVORED_SMOKE_DIR");
}

void TestMainRoad::cleanupTestCase()
{
    // The window goes first, while the capture and the fixed clock it worked with are still in
    // place.
    window.reset();
    capture.reset();
    Clock::set(QDateTime());
}

bool TestMainRoad::station(const QString &name)
{
    if (smokeFolder.isEmpty())
        return true;
    // Lets the display draw what the last steps changed.
    QTest::qWait(500);
    // The number is padded with zeros to two places. It is counted up here, past the early return,
    // so runs without a folder leave the counter at 0.
    const QString file =
        QStringLiteral("%1/%2-%3.png").arg(smokeFolder).arg(++stations, 2, 10, QLatin1Char('0')).arg(name);
    // Blocks until the screenshot tool ends. A tool that cannot be started gives a negative
    // status, and a missing file has size 0, so both count as failures.
    const int status = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return status == 0 && QFileInfo(file).size() > 0;
}

void TestMainRoad::logsInThroughTheDialog()
{
    LoginDialog login;
    ModalDriver driver;
    // Registered before exec(), which does not return until the dialog is closed. If the login is
    // refused, the guard rejects the dialog and the result below differs from Accepted instead of
    // the test hanging.
    driver.onNextModal([](QWidget *modal) {
        const auto closing = closingAtEnd(modal);
        auto *password = modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"));
        QTest::keyClicks(password, QStringLiteral("demo"));
        click(modal->findChild<QPushButton *>(QStringLiteral("loginPushButton")));
    });
    QCOMPARE(login.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), admin);

    window = std::make_unique<MainWindow>();
    window->showMaximized();
    // Without a window manager nothing maximizes: the window takes the screen itself.
    window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // By now the main window has picked the legal unit; the person's org_id is later compared with
    // the same id.
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), unit);
}

void TestMainRoad::menuEntryOpensThePersonsList()
{
    QVERIFY(window);
    // Start-up opened the list as the first tab; the menu entry brings it back once closed.
    const QList<QMdiSubWindow *> tabs = area()->subWindowList();
    QCOMPARE(tabs.size(), 1);
    persons = qobject_cast<PersonsWidget *>(tabs.first()->widget());
    QVERIFY(persons);
    window->closeChild(persons);
    QVERIFY(area()->subWindowList().isEmpty());

    QMenuBar *menuBar = window->menuBar();
    auto *menu = window->findChild<QMenu *>(QStringLiteral("menu_registration"));
    auto *entry = window->findChild<QAction *>(QStringLiteral("fl_subaction"));
    QVERIFY(menu && entry && entry->isEnabled());
    // The position is the middle of the menu's title in the coordinates of the menu bar, so the
    // menu opens the way a user opens it and not by triggering its action.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(menu->menuAction()).center());
    // The entry is clicked by its place in the menu, so the menu has to be on the screen first.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());

    QCOMPARE(area()->subWindowList().size(), 1);
    // The same object must come back, as the persons pointer is used on by the later tests.
    QCOMPARE(area()->subWindowList().first()->widget(), persons);
    QCOMPARE(persons->windowTitle(), QStringLiteral("Физические лица"));
    const auto *view = persons->findChild<QTableView *>(QStringLiteral("primaryTableView"));
    // The demo persons of the year are listed.
    QVERIFY(view->model()->rowCount() > 0);
    QVERIFY(station(QStringLiteral("persons-list")));
}

void TestMainRoad::addStay(AccommodationWidget *panel)
{
    ModalDriver driver;
    // Stays invalid unless the answers below get as far as reading the check-out time, so it shows
    // whether the dialog was really filled in.
    QDateTime checkOut;
    driver.onNextModal([&checkOut](QWidget *modal) {
        const auto closing = closingAtEnd(modal);
        auto *rooms = modal->findChild<QComboBox *>(QStringLiteral("numberComboBox"));
        auto *rates = modal->findChild<QComboBox *>(QStringLiteral("rateComboBox"));
        auto *dateOut = modal->findChild<QDateEdit *>(QStringLiteral("dateOut"));
        QVERIFY(choose(rooms, room));
        QVERIFY2(choose(rates, rate), qPrintable(rates->currentText()));
        // Three nights: the day section goes up by three.
        const QDate leaving = Clock::today().addDays(3);
        // Stops at the wanted day or after 31 presses, whichever comes first. A date that starts
        // beyond the wanted day is not moved, and the comparison below reports it.
        for (int step = 0; step < 31 && dateOut->date() < leaving; ++step)
            QTest::keyClick(dateOut, Qt::Key_Up);
        QCOMPARE(dateOut->date(), leaving);
        checkOut = QDateTime(leaving, modal->findChild<QTimeEdit *>(QStringLiteral("timeOut"))->time());
        clickOk(modal);
    });
    click(panel->findChild<QPushButton *>(QStringLiteral("accommodationAddButton")));
    QVERIFY(driver.acted());
    // A check that fails in the lambda ends only the lambda; this one ends the helper too.
    QVERIFY(checkOut.isValid());
}

void TestMainRoad::addPayment(AccommodationWidget *panel)
{
    ModalDriver driver;
    bool picked = false;
    driver.onNextModal([&picked](QWidget *modal) {
        const auto closing = closingAtEnd(modal);
        auto *amount = modal->findChild<QLineEdit *>(QStringLiteral("amountLineEdit"));
        // The typed figures replace whatever the field was filled with instead of being added to
        // it.
        amount->selectAll();
        QTest::keyClicks(amount, paid);

        // The pay type through the field's picker.
        auto *field = modal->findChild<QWidget *>(QStringLiteral("payTypeSelector"));
        // A second driver, since the picker opens while the payment dialog is still up and its own
        // driver is in the middle of its action.
        ModalDriver pickerDriver;
        pickerDriver.onNextModal([&picked, modal](QWidget *picker) {
            const auto closing = closingAtEnd(picker);
            QVERIFY(picker != modal);
            auto *table = picker->findChild<QTableView *>(QStringLiteral("tableView"));
            // Searches column 1 from the first row for one exact hit. The list is empty when the
            // type is missing, and the size check then stops before first() is used.
            const QModelIndexList found =
                table->model()->match(table->model()->index(0, 1), Qt::DisplayRole, payType, 1, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // The click goes to a place in the viewport, so the row has to be scrolled into it
            // before its rectangle is taken.
            table->scrollTo(found.first());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(found.first()).center());
            // Read before OK, while the picker is still open, and checked after both dialogs have
            // closed.
            picked = table->selectionModel()->isRowSelected(found.first().row(), {});
            clickOk(picker);
        });
        click(field->findChild<QPushButton *>(QStringLiteral("selectButton")));
        QVERIFY(pickerDriver.acted());
        clickOk(modal);
    });
    click(panel->findChild<QPushButton *>(QStringLiteral("paymentAddButton")));
    QVERIFY(driver.acted());
    QVERIFY(picked);
}

void TestMainRoad::registersAPersonWithStayAndPayment()
{
    QVERIFY(persons);
    const auto actions = persons->findChildren<QAction *>();
    // The action is found by its visible text, then clicked through the tool button that shows it.
    const auto add = std::find_if(actions.cbegin(), actions.cend(),
                                  [](const QAction *action) { return action->text() == QStringLiteral("Добавить"); });
    QVERIFY(add != actions.cend());
    click(persons->findChild<QToolBar *>(QStringLiteral("toolBar"))->widgetForAction(*add));

    // The card opens as the current tab.
    QCOMPARE(area()->subWindowList().size(), 2);
    auto *card = qobject_cast<PersonRegistrationCardWindow *>(area()->currentSubWindow()->widget());
    QVERIFY(card);
    auto *fio = card->findChild<QLineEdit *>(QStringLiteral("fioLineEdit"));
    fio->setFocus();
    type(fio, newcomer);
    QCOMPARE(fio->text(), newcomer);

    auto *panel = card->findChild<AccommodationWidget *>(QStringLiteral("accommodationInfoWidget"));
    addStay(panel);
    // The card has not been confirmed yet, but adding a stay must already have stored its person,
    // so the id is read here.
    person = card->getPerson().getId();
    QVERIFY(person > 0);
    QCOMPARE(panel->findChild<QTableView *>(QStringLiteral("accommodationTableView"))->model()->rowCount(), 1);

    addPayment(panel);
    QCOMPARE(panel->findChild<QTableView *>(QStringLiteral("paymentsTableView"))->model()->rowCount(), 1);
    // Read after the payment, so that the remaining amount takes it into account.
    panelTotal = panel->findChild<QLabel *>(QStringLiteral("totalLabel"))->text();
    panelLeft = panel->findChild<QLabel *>(QStringLiteral("leftLabel"))->text();
    QVERIFY(station(QStringLiteral("card")));

    // In a real display the real preview opens over the card, is shot and closed.
    bool previewShot = false;
    if (!smokeFolder.isEmpty()) {
        // The capture calls this while the bill is being shown. It opens the real preview on the
        // same content, with a driver set up first to take the picture and close it.
        capture->setOnShow([this, &previewShot](const PrintPreview::Preview &preview) {
            ModalDriver closer;
            closer.onNextModal([this, &previewShot](QWidget *modal) {
                const auto closing = closingAtEnd(modal);
                QVERIFY(qobject_cast<PreviewDialog *>(modal));
                QVERIFY(QTest::qWaitForWindowExposed(modal));
                previewShot = station(QStringLiteral("bill-preview"));
            });
            PrintPreview::runDialog(preview);
            QVERIFY(closer.acted());
        });
    }
    click(panel->findChild<QPushButton *>(QStringLiteral("paymentBillButton")));
    // The callback refers to a local variable of this test, so it must be gone before the test
    // returns.
    capture->setOnShow(nullptr);
    QCOMPARE(capture->count(), 1);
    QVERIFY(smokeFolder.isEmpty() || previewShot);

    clickOk(card);
    QVERIFY(!card->isVisible());
    QCOMPARE(area()->subWindowList().size(), 1);
    QCOMPARE(area()->subWindowList().first()->widget(), persons);
    QCOMPARE(messages.count(), 0);
}

void TestMainRoad::databaseHoldsTheRegistration()
{
    QVERIFY(person > 0);
    const QVariantMap id{{QStringLiteral(":id"), person}};
    // The bill number only has to be positive here; the bill test compares it with the printed
    // one.
    QSqlQuery stored = TestDatabase::run(
        QStringLiteral("select concat_ws(' ', surname, name, fname), adm, org_id, bill_num from ph_person where id = :id"), id);
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), newcomer);
    QCOMPARE(stored.value(1).toInt(), admin);
    QCOMPARE(stored.value(2).toInt(), unit);
    QVERIFY(stored.value(3).toInt() > 0);

    // Reads the stored amount next to what the server's own function works out for the same row,
    // so the two are compared without repeating the formula here.
    QSqlQuery stay = TestDatabase::run(
        QStringLiteral("select r.num, a.dat_in, a.dat_out, a.summ, calc_accommodation_summ(a.*), rt.cost, a.adm "
                       "from accommodation a join rooms r on r.id = a.room join rates rt on rt.id = a.rate "
                       "where a.whom = :id"),
        id);
    QVERIFY(stay.next());
    QCOMPARE(stay.value(0).toString(), room);
    // Equality to the second is possible because the program's clock stands still.
    QCOMPARE(stay.value(1).toDateTime(), Clock::now());
    QCOMPARE(stay.value(2).toDate(), Clock::today().addDays(3));
    QVERIFY(stay.value(3).toDouble() > 0);
    QCOMPARE(stay.value(3).toDouble(), stay.value(4).toDouble());
    QCOMPARE(stay.value(5).toDouble(), 1800.0);
    QCOMPARE(stay.value(6).toInt(), admin);
    // Exactly one stay: a second row would mean that OK stored it twice.
    QVERIFY(!stay.next());

    QSqlQuery payment = TestDatabase::run(
        QStringLiteral("select p.summ, p.cassir, t.name from payments p join pay_type t on t.id = p.pay_type "
                       "where p.whom = :id"),
        id);
    QVERIFY(payment.next());
    QCOMPARE(payment.value(0).toDouble(), paid.toDouble());
    QCOMPARE(payment.value(1).toInt(), admin);
    QCOMPARE(payment.value(2).toString(), payType);
    QVERIFY(!payment.next());

    // The panel journals its additions under its own locations, the triggers under the tables'.
    const auto entries = [this](const QString &where, const QString &what) {
        return value(QStringLiteral("select count(*) from audit where wher = :where and what like :what and who = :who"),
                     {{QStringLiteral(":where"), where}, {QStringLiteral(":what"), what}, {QStringLiteral(":who"), admin}})
            .toInt();
    };
    QCOMPARE(entries(QStringLiteral("Проживание"), QStringLiteral("Добавлена запись о проживании:%")), 1);
    QCOMPARE(entries(QStringLiteral("Проживание (Оплата)"), QStringLiteral("Добавлена запись об оплате:%")), 1);
    // Only %1 and %2 are filled in; the bare percent signs stay as wildcards of the SQL pattern.
    // Person 57 gives "Добавлено: (%,57(" followed by the full name and ")%".
    const QString ofPerson = QStringLiteral("Добавлено: (%,%1(%2)%").arg(person).arg(newcomer);
    QCOMPARE(entries(QStringLiteral("accommodation"), ofPerson), 1);
    QCOMPARE(entries(QStringLiteral("payments"), ofPerson), 1);
}

// Reads the list as it stands, without refreshing it, so the new row must have come in through the
// registration itself.
void TestMainRoad::listShowsTheNewPersonFirst()
{
    QVERIFY(persons && person > 0);
    const QAbstractItemModel *model = persons->findChild<QTableView *>(QStringLiteral("primaryTableView"))->model();
    QCOMPARE(model->index(0, 0).data().toInt(), person);
    QCOMPARE(model->index(0, 2).data().toString(), newcomer);
    QCOMPARE(model->index(0, 8).data().toString(), room);
    QCOMPARE(model->index(0, 9).data().toString(), QStringLiteral("Администратор"));
}

void TestMainRoad::billNamesThePersonAndThePanelsAmounts()
{
    QCOMPARE(capture->count(), 1);
    const QStringList lines = capture->lines();
    const QString text = lines.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral(": ") + newcomer), qPrintable(text));
    // Padded with zeros to four places, as on the bill: 7 gives "0007", while a longer number is
    // kept whole.
    const QString billNumber =
        QStringLiteral("%1").arg(value(QStringLiteral("select bill_num from ph_person where id = :id"),
                                       {{QStringLiteral(":id"), person}})
                                     .toInt(),
                                 4, 10, QLatin1Char('0'));
    QVERIFY2(text.contains(QStringLiteral("СЧЕТ № ") + billNumber), qPrintable(text));

    // Takes the text after the label up to the next space, from the first line that has the label.
    // "Оплачено: 1000,00 x" gives "1000.00". The label must end with its space, or the part taken
    // would be empty.
    const auto amountAfter = [&lines](const QString &label) {
        for (const QString &line : lines) {
            const int at = line.indexOf(label);
            if (at >= 0)
                return figures(line.mid(at + label.size()).section(QLatin1Char(' '), 0, 0));
        }
        return QString();
    };
    // A label missing from the bill gives an empty string, which would equal an empty panel text;
    // this rules that out for the total.
    QVERIFY(!panelTotal.isEmpty());
    QCOMPARE(amountAfter(QStringLiteral("Сумма счета: ")), figures(panelTotal));
    QCOMPARE(amountAfter(QStringLiteral("Оплачено: ")), figures(paid + QStringLiteral(".00")));
    QCOMPARE(amountAfter(QStringLiteral("К оплате: ")), figures(panelLeft));
}

QTEST_MAIN(TestMainRoad)
#include "tst_mainroad.moc"

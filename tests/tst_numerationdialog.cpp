/*
 * Drives the receipt numbering dialog against the database's real counter. Each test goes through
 * run(), which types into the field and presses the buttons while exec() blocks; the tests then
 * look at the number shown, the number stored and the recorded boxes. init() puts the counter at
 * 100 and grants the write right again before every test and data row, so the expected numbers
 * start from there. One dialog object serves all the runs.
 */
#include "editors/receiptsnumerationdialog.h"
#include "finance/receipts.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

// The receipt numbering dialog on the real counter: it stores a changed number
// with the right only, and never over a change made from another workstation.
class TestNumerationDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void changedNumberIsTheNextDrawn();
    void nothingWritten_data();
    void nothingWritten();
    void changeElsewhereIsReportedNotOverwritten();
    void emptyFieldKeepsTheDialogOpen();
    void numberIsReadAfreshAtEveryRun();
    void unreadNumberIsNeverShown_data();
    void unreadNumberIsNeverShown();

private:
    // Runs the dialog; `act` gets the field, then OK is pressed; a second OK
    // (or Cancel when the dialog is still open) follows through `after`.
    int run(const std::function<void(QLineEdit *)> &act, const std::function<void(QDialog *)> &after = {});

    std::unique_ptr<LoggedUser> user;
    ReceiptsNumerationDialog dialog;
    MessageRecorder boxes;
};

namespace {
// Another workstation's change, as only the server's functions (here its owner) make it.
void setElsewhere(int number)
{
    // A failed QVERIFY here leaves only this helper: the test is marked failed, but the caller
    // goes on.
    QVERIFY(TestDatabase::runAsOwner("update receipt_num set num = :num", {{":num", number}}));
}

// The row version of the counter: it changes with every write, even of the same value.
QString counterVersion()
{
    // Asked over the second connection, so it sees only what has been committed.
    QSqlQuery query(QSqlDatabase::database("elsewhere"));
    // An empty string means that the read failed or the counter has no row. nothingWritten rules
    // it out first, as two failed reads would compare equal.
    return query.exec("select xmin::text from receipt_num") && query.next() ? query.value(0).toString() : QString();
}

QPushButton *button(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}
} // namespace

void TestNumerationDialog::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::openSecondConnection("elsewhere"));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
}

void TestNumerationDialog::init()
{
    boxes.clear();
    setElsewhere(100);
    QVERIFY(user->grant(QStringLiteral("numeration"), true, true));
}

int TestNumerationDialog::run(const std::function<void(QLineEdit *)> &act, const std::function<void(QDialog *)> &after)
{
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        auto *dialog = static_cast<QDialog *>(modal);
        act(modal->findChild<QLineEdit *>(QStringLiteral("numberLineEdit")));
        button(dialog, QDialogButtonBox::Ok)->click();
        if (after && dialog->isVisible())
            after(dialog);
        // exec() would not return while the dialog stays open.
        if (dialog->isVisible())
            button(dialog, QDialogButtonBox::Cancel)->click();
    });
    const int result = dialog.exec();
    // -1 is neither Accepted (1) nor Rejected (0): it tells that no dialog opened at all.
    if (!driver.acted())
        return -1;
    return result;
}

void TestNumerationDialog::changedNumberIsTheNextDrawn()
{
    QString shownAtStart;
    bool enabled = false;
    const int result = run([&](QLineEdit *field) {
        shownAtStart = field->text();
        enabled = field->isEnabled();
        field->setText(QStringLiteral("4321"));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(shownAtStart, QStringLiteral("100"));
    QVERIFY(enabled);
    QCOMPARE(boxes.count(), 0);

    // A number is drawn by a user who writes receipts.
    QVERIFY(user->grant("ph_person", true, true));
    Receipt receipt;
    QVERIFY(Receipts::instance()->assignNumber(receipt));
    // The counter holds the next number to give out, not the last one given: 4321 was stored and
    // 4321 is drawn.
    QCOMPARE(receipt.getNumber(), 4321);
}

void TestNumerationDialog::nothingWritten_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("typed");

    QTest::newRow("unchanged, with the right") << true << "100";
    QTest::newRow("changed, without the right") << false << "555";
    QTest::newRow("unchanged, without the right") << false << "100";
}

void TestNumerationDialog::nothingWritten()
{
    QFETCH(bool, write);
    QFETCH(QString, typed);
    QVERIFY(user->grant(QStringLiteral("numeration"), true, write));
    const QString before = counterVersion();
    QVERIFY(!before.isEmpty());

    // Starts as the opposite of what is expected, so the comparison below fails if the callback
    // never ran.
    bool enabled = !write;
    const int result = run([&](QLineEdit *field) {
        enabled = field->isEnabled();
        // setText works on a disabled field too, so without the right 555 does stand in it when OK
        // is pressed.
        field->setText(typed);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(enabled, write);
    // Comparing row versions catches what the number alone cannot: 100 written over 100.
    QCOMPARE(counterVersion(), before);
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 100);
    QCOMPARE(boxes.count(), 0);
}

void TestNumerationDialog::changeElsewhereIsReportedNotOverwritten()
{
    QString shownAfterBox;
    // The dialog has read 100, the user types 700, and the counter moves to 900 before OK is
    // pressed. The write is refused with one box naming 900, the field changes to 900, and run()
    // then cancels, hence Rejected.
    const int result = run(
        [](QLineEdit *field) {
            field->setText(QStringLiteral("700"));
            setElsewhere(900);
        },
        [&](QDialog *open) { shownAfterBox = open->findChild<QLineEdit *>()->text(); });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QVERIFY(boxes.lastText().contains(QStringLiteral("900")));
    QCOMPARE(shownAfterBox, QStringLiteral("900"));
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 900);

    // OK again over the number now shown stores the user's new choice.
    const int second = run([](QLineEdit *field) { field->setText(QStringLiteral("950")); });
    QCOMPARE(second, int(QDialog::Accepted));
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 950);
}

void TestNumerationDialog::emptyFieldKeepsTheDialogOpen()
{
    bool stayedOpen = false;
    const int result = run([](QLineEdit *field) { field->clear(); },
                           [&](QDialog *open) { stayedOpen = open->isVisible(); });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Номер должен быть заполнен!"));
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 100);
}

void TestNumerationDialog::numberIsReadAfreshAtEveryRun()
{
    // Stores 123 through the same dialog object first: had it kept its last number, the second run
    // would show 123 instead of 2000.
    QCOMPARE(run([](QLineEdit *field) { field->setText(QStringLiteral("123")); },
                 [](QDialog *) {}),
             int(QDialog::Accepted));
    setElsewhere(2000);
    QString shown;
    run([&](QLineEdit *field) { shown = field->text(); });
    QCOMPARE(shown, QStringLiteral("2000"));
}

void TestNumerationDialog::unreadNumberIsNeverShown_data()
{
    QTest::addColumn<QString>("fault");
    // Undoes the fault. It is empty where nothing needs undoing, which also marks the one row in
    // which the dialog may open after all.
    QTest::addColumn<QString>("repair");
    QTest::newRow("no counter") << "delete from receipt_num" << "insert into receipt_num values (100)";
    QTest::newRow("read refused") << "revoke select on receipt_num from divivored_app"
                                  << "grant select on receipt_num to divivored_app";
    // %1 becomes the session's process id. The second argument makes the call wait up to 5000 ms
    // for that process to end, so the dialog starts after the connection is lost.
    QTest::newRow("connection ended, as by a restart") << "select pg_terminate_backend(%1, 5000)" << "";
}

// A number the dialog could not read is never shown as 0 nor stored over: a box
// says why and the dialog does not open. (A connection the program opens again
// at once shows the stored number instead.)
void TestNumerationDialog::unreadNumberIsNeverShown()
{
    QFETCH(QString, fault);
    QFETCH(QString, repair);
    const QString session = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toString();
    QVERIFY(TestDatabase::runAsOwner(fault.contains(QLatin1String("%1")) ? fault.arg(session) : fault));
    bool opened = false;
    QString shown;
    const int result = run([&](QLineEdit *field) {
        opened = true;
        shown = field->text();
        field->setText(QStringLiteral("555"));
    });
    // The repair comes before the checks, since a failing one returns at once and would leave the
    // counter missing or unreadable for the next row.
    if (!repair.isEmpty())
        QVERIFY(TestDatabase::runAsOwner(repair));

    // Only the row with the ended connection may get here, once the connection is opened again.
    // The dialog must then show the stored 100 and accept 555, which init() sets back.
    if (opened) {
        QVERIFY(repair.isEmpty());
        QCOMPARE(shown, QStringLiteral("100"));
        QCOMPARE(result, int(QDialog::Accepted));
        return;
    }
    QCOMPARE(result, -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QVERIFY(!boxes.lastText().isEmpty());
    QCOMPARE(Receipts::instance()->getAvailableNumber().value_or(-1), 100);
}

QTEST_MAIN(TestNumerationDialog)
#include "tst_numerationdialog.moc"

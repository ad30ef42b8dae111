/*
 * Tests logging in and re-entering the password against a test database, with the real dialogs run
 * modally. initTestCase creates the users once, and the tests share them together with the one
 * login state of the process, so a test that depends on who is logged in first logs that user in
 * or notes who it is. A ModalDriver action is registered before exec, because exec returns only
 * when the dialog closes; it types, clicks and closes the dialog from inside. MessageRecorder and
 * Announcements then show which boxes and signals the action caused. One test also stops a server
 * process with a signal to see how an unanswered check is told.
 */
#include "data/sqldriver.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "ownersession.h"
#include "login/accessmanager.h"
#include "shell/connectionsettingsdialog.h"
#include "shell/logindialog.h"
#include "login/loginstatemanager.h"
#include "framework/loginverificationdialog.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlQuery>
#include <QtTest>

#include <signal.h>

namespace {

// The user the server knows for the program's connection.
int loggedOnServer()
{
    // Asks the database itself rather than the program's login state, so the two can be compared.
    // A result without a row gives -1, which is no created user's id.
    QSqlQuery query = TestDatabase::runAsLoggedUser(QStringLiteral("select logged_user_id()"));
    return query.next() ? query.value(0).toInt() : -1;
}

// What one modal run left behind. The result is 1 for an accepted dialog and 0 for a rejected one,
// as QDialog numbers them; -1 means that exec has not returned yet.
struct Outcome
{
    int result = -1;
    QString fieldAfterClick;
};

// Runs the dialog modally: types the password and presses the login button;
// a dialog that stays open is then cancelled.
Outcome typePassword(QDialog &dialog, const QString &password)
{
    Outcome outcome;
    ModalDriver driver;
    // Registered before exec, which blocks this function until the dialog is closed.
    driver.onNextModal([&](QWidget *modal) {
        auto *field = modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"));
        auto *button = modal->findChild<QPushButton *>(QStringLiteral("loginPushButton"));
        // A dialog without the expected widgets is closed at once; otherwise exec would go on
        // waiting. The text in the outcome then stays null.
        if (!field || !button)
            return static_cast<QDialog *>(modal)->reject();
        field->setText(password);
        QTest::mouseClick(button, Qt::LeftButton);
        // Read before the dialog is closed, so that it shows what the user would find in the field
        // after a refusal.
        outcome.fieldAfterClick = field->text();
        // A successful login has already closed the dialog with its own result. Rejecting only a
        // visible one keeps that result from being overwritten.
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
    outcome.result = dialog.exec();
    return outcome;
}

// Counts the login state's announcements while it lives.
class Announcements
{
public:
    Announcements()
    {
        auto *state = LoginStateManager::instance();
        // These lambdas are connected without a context object, so Qt does not drop the
        // connections when this object goes. The handles are kept for the destructor, without
        // which a later signal would write into destroyed lists.
        users = QObject::connect(state, &LoginStateManager::userChanged,
                                 [this](const User &user) { userIds.append(user.getId()); });
        units = QObject::connect(state, &LoginStateManager::orgChanged,
                                 [this](const OrganizationInfo &unit) { unitIds.append(unit.getId()); });
    }
    ~Announcements()
    {
        QObject::disconnect(users);
        QObject::disconnect(units);
    }

    QList<int> userIds;
    QList<int> unitIds;

private:
    QMetaObject::Connection users;
    QMetaObject::Connection units;
};

// Stops (SIGSTOP) the checks' server process of the next password check once
// it waits for the table of failed checks, which this session holds, and lets
// the table go: the process, stopped, never answers. It goes on when the case
// lets it, or after the bound of a hang, so that a case fails rather than hangs.
class CheckStopper : public OwnerSession
{
public:
    // Zero until a process has really been stopped. The value is written by the session's thread
    // and read by the test's, hence the acquire here and the release where it is stored.
    int stopped() const { return pid.loadAcquire(); }
    void goOn() { release.release(); }

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        // Share mode conflicts with the lock that an insert, update or delete takes, so a check
        // that writes to this table has to wait.
        query.exec(QStringLiteral("lock table login_failures in share mode"));
        // Announced only after the lock is held: the test waits for this, and a check begun
        // earlier could pass without stopping.
        holdingNow();
        // Read from the locks, which are live: the activity this transaction
        // saw first holds no process that began after it.
        const QString waiting = QStringLiteral("select coalesce(max(pid), 0) from pg_locks"
                                               " where not granted and relation = 'login_failures'::regclass");
        // The query gives 0 while nobody waits for the table and a process number once somebody
        // does; the number is then read in a second call.
        if (waitFor(query, waiting, true)) {
            const int waiter = firstValue(query, waiting);
            // The signal reaches only a process on this same machine that the test's user may
            // signal. The number is stored only when the signal was sent.
            if (::kill(waiter, SIGSTOP) == 0)
                pid.storeRelease(waiter);
        }
        // The order matters: if the lock went before the stop, the check could finish and answer.
        // Now it is granted the table while it stands still.
        query.exec(QStringLiteral("rollback"));
        // Waits for goOn, at most 60 seconds. The stopped process is continued afterwards in
        // either case.
        release.tryAcquire(1, 60000);
        if (stopped() > 0)
            ::kill(stopped(), SIGCONT);
    }

private:
    QAtomicInt pid;
    QSemaphore release;
};

} // namespace

// Logging in by password, re-entering it, and the session's user for the audit triggers.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginDialog_data();
    void loginDialog();
    void cacheHearsOfUserFirst();
    void sameUserAgainAnnouncesAgain();
    void verificationDialog_data();
    void verificationDialog();
    void uncheckedPasswordIsNoRefusal_data();
    void uncheckedPasswordIsNoRefusal();
    void changeUserMode();
    void escapeKeepsPreviousUser();
    void settingsButtonRunsSettingsDialog();
    void legalUnitAnnouncedEveryTime();
    void formsAsDesigned();

private:
    // Filled once in initTestCase and only read afterwards. Both hold ids and passwords the rows
    // rely on: admin-pass and clerk-pass.
    User admin;
    User clerk;
};

void TestLogin::initTestCase()
{
    // Registers the icon resources by hand, which is needed when they are linked in from a static
    // library. formsAsDesigned expects the settings button to have an icon.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // Has to come before the first login of the process: -1 is the id of nobody, and later tests
    // leave a user logged in.
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), -1);
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), -1);

    admin = TestUsers::create(QStringLiteral("Администратор"), QStringLiteral("admin-pass"));
    clerk = TestUsers::create(QStringLiteral("Кассир"), QStringLiteral("clerk-pass"));
    const User first = TestUsers::create(QStringLiteral("Первый"), QStringLiteral("first-pass"));
    const User second = TestUsers::create(QStringLiteral("Второй"), QStringLiteral("second-pass"));
    const User noRights = TestUsers::create(QStringLiteral("Без прав"), QStringLiteral("no-rows-pass"));
    QVERIFY(admin.getId() > 0 && clerk.getId() > 0 && first.getId() > 0 && second.getId() > 0
            && noRights.getId() > 0);
    // The two users get different tables, audit and ph_person, so canRead tells whose rights are
    // in force.
    QVERIFY(TestUsers::grant(admin.getId(), QStringLiteral("audit"), true, false));
    QVERIFY(TestUsers::grant(clerk.getId(), QStringLiteral("ph_person"), true, false));

    // States the program itself refuses to make, as the owner could leave them;
    // a password held by two users the server refuses even to the owner.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select store_password(%1, 'shared-pass')").arg(first.getId())));
    // Has to precede the call that causes the warning. Qt Test also fails the test if the expected
    // message does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Этот пароль уже используется")));
    QVERIFY(!TestDatabase::runAsOwner(QStringLiteral("select store_password(%1, 'shared-pass')").arg(second.getId())));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select store_password(0, 'zero-pass')")));
    // Leaves this user with a password but not a single permission row, for the row of loginDialog
    // that logs in with no-rows-pass.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from permissions where usr = %1").arg(noRights.getId())));
}

void TestLogin::loginDialog_data()
{
    // An empty box means that no message is expected, and a null loggedFio that the logged user
    // must not change.
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("loggedFio");

    const QString nobody;
    const QString failed = QStringLiteral("Не удалось войти!");
    QTest::newRow("empty") << "" << 0 << "Пароль должен быть заполнен!" << nobody;
    QTest::newRow("wrong") << "admin-pas" << 0 << failed << nobody;
    QTest::newRow("other case") << "ADMIN-PASS" << 0 << failed << nobody;
    // The leading space counts as part of the password; the dialog is not expected to trim it.
    QTest::newRow("padded") << " admin-pass" << 0 << failed << nobody;
    // initTestCase gave this password to the first user, and the server refused it to the second,
    // so only the first can be logged in by it.
    QTest::newRow("given to two users, held by the first") << "shared-pass" << 1 << "" << "Первый";
    QTest::newRow("reserved user 0") << "zero-pass" << 0 << failed << nobody;
    QTest::newRow("user without permission rows") << "no-rows-pass" << 1 << "" << "Без прав";
    // Pasted into an SQL condition as it stands, this text would make the condition true. It has
    // to be compared as an ordinary wrong password.
    QTest::newRow("quote in password") << "x' or '1'='1" << 0 << failed << nobody;
    QTest::newRow("right") << "clerk-pass" << 1 << "" << "Кассир";
}

void TestLogin::loginDialog()
{
    QFETCH(QString, password);
    QFETCH(QString, box);
    QFETCH(QString, loggedFio);

    // The login state outlives a row: after shared-pass the first user is still logged in when
    // zero-pass is tried. A refusal is therefore compared with the user before it, not with -1.
    const User before = LoginStateManager::instance()->getLoggedUser();
    // Listens only from here on, so announcements from earlier rows and tests are not counted.
    const Announcements announced;
    MessageRecorder boxes;
    LoginDialog dialog;
    const Outcome outcome = typePassword(dialog, password);

    // QTEST compares with the row's own "result" column, which is why that column is not fetched
    // above.
    QTEST(outcome.result, "result");
    QCOMPARE(boxes.count(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
        QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
        QCOMPARE(boxes.lastText(), box);
        QCOMPARE(outcome.fieldAfterClick, password); // the typed text stays for a correction
    }
    const User logged = LoginStateManager::instance()->getLoggedUser();
    if (loggedFio.isEmpty()) {
        QCOMPARE(logged.getId(), before.getId());
        QVERIFY(announced.userIds.isEmpty());
    } else {
        QCOMPARE(logged.getFio(), loggedFio);
        // The list must hold this one id and nothing more, so a login announced twice would fail
        // as well.
        QCOMPARE(announced.userIds, QList<int>{logged.getId()});
        // The login state is not to carry the password along with the user.
        QVERIFY(logged.getPassword().isEmpty());
        // A user without permission rows logs in and is granted nothing.
        const bool granted = loggedFio == QStringLiteral("Кассир");
        // Only the cashier was granted ph_person. For the first user and the one without rows
        // canRead has to be false, even though their logins succeed.
        QCOMPARE(AccessManager::instance()->canRead(QStringLiteral("ph_person")), granted);
    }
}

void TestLogin::cacheHearsOfUserFirst()
{
    bool cacheReady = false;
    // The question is asked from inside the signal, so the flag turns true only if the new user's
    // rights are already in place when listeners hear of the login. Asking after login returned
    // would not show that order.
    const auto connection = connect(LoginStateManager::instance(), &LoginStateManager::userChanged, this,
                                    [&cacheReady] { cacheReady = AccessManager::instance()->canRead(QStringLiteral("audit")); });
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    // The lambda refers to a local variable while its context object, the test, lives on; left
    // connected, it would write to a dead variable at the next login.
    disconnect(connection);
    QVERIFY(cacheReady);

    // The server knows the user for the connection; its audit triggers journal under it.
    QCOMPARE(loggedOnServer(), admin.getId());

    // The second login has to replace the rights of the first, not add to them: audit was granted
    // to the administrator alone.
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("clerk-pass")));
    QVERIFY(!AccessManager::instance()->canRead(QStringLiteral("audit")));
    QCOMPARE(loggedOnServer(), clerk.getId());

    // New connection settings reopen the session; it still names the logged user.
    SQLDriver::getDB().close();
    // The closed connection took its server session along, and the new one knows no user until the
    // program names one again.
    SQLDriver::reconnect();
    QCOMPARE(loggedOnServer(), clerk.getId());
}

void TestLogin::sameUserAgainAnnouncesAgain()
{
    // Makes the administrator the current user before the counting starts, so the list below holds
    // the repeated login alone.
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    const Announcements announced;
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    QCOMPARE(announced.userIds, QList<int>{admin.getId()});
}

void TestLogin::verificationDialog_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");

    QTest::newRow("empty") << "" << 0 << "Пароль должен быть заполнен!";
    QTest::newRow("wrong") << "admin" << 0 << "Неверный пароль!";
    // A valid password, but not of the user who is logged in. The re-check is tied to that user,
    // unlike the login, which finds the user by the password.
    QTest::newRow("another user's") << "clerk-pass" << 0 << "Неверный пароль!";
    QTest::newRow("right") << "admin-pass" << 1 << "";
}

void TestLogin::verificationDialog()
{
    QFETCH(QString, password);
    QFETCH(QString, box);
    // Each row starts from the same user, and the login is made before the announcements are
    // counted.
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));

    const Announcements announced;
    MessageRecorder boxes;
    LoginVerificationDialog dialog;
    const Outcome outcome = typePassword(dialog, password);

    QTEST(outcome.result, "result");
    QCOMPARE(boxes.lastText(), box);
    QCOMPARE(boxes.count(), box.isEmpty() ? 0 : 1);
    // A re-check confirms the present user. It must not announce a login, whichever way it ends.
    QVERIFY(announced.userIds.isEmpty());
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), admin.getId());
}

void TestLogin::uncheckedPasswordIsNoRefusal_data()
{
    QTest::addColumn<bool>("verifying"); // the re-check of the password, or the login
    QTest::newRow("login") << false;
    QTest::newRow("re-check") << true;
}

// The checks' server process stops under a password's check: the server gives
// the check up within its bound and says so, and the dialog says nothing more
// (no refusal of a password the server never checked) and stays. The same
// password pressed again at once is checked by the server, by a process of its
// own, while the stopped one is still stopped, and passes.
void TestLogin::uncheckedPasswordIsNoRefusal()
{
    QFETCH(bool, verifying);
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    // The login is tried with the other user's password, so success shows as a change from
    // administrator to cashier. The re-check has to use the administrator's own.
    const QString password = verifying ? QStringLiteral("admin-pass") : QStringLiteral("clerk-pass");
    CheckStopper stopper;
    stopper.start();
    // The lock has to be held before a password is sent, or the first check could finish without
    // being stopped.
    QVERIFY(stopper.waitUntilHolding());
    // Runs on early returns from failed checks too, and before the stopper is destroyed. It
    // continues the process, releases the session's thread and waits for it to end. A second
    // SIGCONT from that thread does no harm to a running process.
    const auto goOn = qScopeGuard([&stopper] {
        if (stopper.stopped() > 0)
            ::kill(stopper.stopped(), SIGCONT);
        stopper.goOn();
        stopper.wait();
    });
    MessageRecorder boxes;
    LoginDialog login;
    LoginVerificationDialog verification;
    // Both dialogs are built, but only the chosen one is run; the action below finds the same
    // object names in either.
    QDialog &dialog = verifying ? static_cast<QDialog &>(verification) : login;
    int boxesAfterFirst = -1;
    bool openAfterFirst = false;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(password);
        auto *button = modal->findChild<QPushButton *>(QStringLiteral("loginPushButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click returns only after the check has been given up, so the count and the
        // visibility describe the first attempt alone. Both are noted before the second press can
        // change them.
        boxesAfterFirst = boxes.count();
        openAfterFirst = modal->isVisible();
        if (modal->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        // Still open here means that the second attempt failed. The dialog is closed so that exec
        // returns 0 and the comparison below reports it.
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
    const int result = dialog.exec();

    QVERIFY(stopper.stopped() > 0);
    QCOMPARE(boxesAfterFirst, 1);
    QVERIFY2(boxes.shown().first().text.contains(QStringLiteral("не ответил за 8 с: пароль не проверен")),
             qPrintable(boxes.shown().first().text));
    QVERIFY(openAfterFirst);
    // Still the one box of the first attempt: the second passed without adding any.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(result, 1);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), verifying ? admin.getId() : clerk.getId());
}

void TestLogin::changeUserMode()
{
    LoginDialog dialog;
    auto *settings = dialog.findChild<QPushButton *>(QStringLiteral("connectionSettingsButton"));
    QVERIFY(settings);

    dialog.setChangingUser(true);
    // The dialog is never shown here, so isVisible would be false in both modes. isHidden tells
    // whether the button itself was hidden explicitly.
    QVERIFY(settings->isHidden());
    QVERIFY(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // Switching back has to undo the first call on the same dialog object, flags included.
    dialog.setChangingUser(false);
    QVERIFY(!settings->isHidden());
    QVERIFY(!dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
}

void TestLogin::escapeKeepsPreviousUser()
{
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("admin-pass")));
    MessageRecorder boxes;
    LoginDialog dialog;
    dialog.setChangingUser(true);
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        // The typed password is a valid one of another user, so if Escape logged in with the
        // field's text, the user compared at the end would differ.
        modal->findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->setText(QStringLiteral("clerk-pass"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(LoginStateManager::instance()->getLoggedUser().getId(), admin.getId());
}

void TestLogin::settingsButtonRunsSettingsDialog()
{
    LoginDialog dialog;
    auto *settingsDialog = dialog.findChild<ConnectionSettingsDialog *>();
    QVERIFY(settingsDialog);

    bool ranSettings = false;
    ModalDriver outer;
    ModalDriver inner;
    outer.onNextModal([&](QWidget *modal) {
        // Armed before the click, because the click opens the settings in an event loop of their
        // own and returns only when they are closed. One driver serves each of the two nested
        // dialogs.
        inner.onNextModal([&](QWidget *settingsModal) {
            // Compares with the dialog's own child, so another modal window opened by the button
            // does not count. Closing it lets the click below return.
            ranSettings = settingsModal == settingsDialog;
            settingsDialog->reject();
        });
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("connectionSettingsButton")),
                          Qt::LeftButton);
        static_cast<QDialog *>(modal)->reject();
    });
    QCOMPARE(dialog.exec(), 0);
    QVERIFY(ranSettings);
}

void TestLogin::legalUnitAnnouncedEveryTime()
{
    const Announcements announced;
    // Only two of the values are read back below: the fourth argument by getInn and the last, 4,
    // by getId.
    const OrganizationInfo unit(QStringLiteral("Север"), {}, {}, QStringLiteral("123"), {}, {}, {}, {},
                                QStringLiteral("С"), 4);
    LoginStateManager::instance()->setOrganizationInfo(unit);
    LoginStateManager::instance()->setOrganizationInfo(unit);
    // Setting an equal unit again is announced again, so the listener hears of it twice. The
    // parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(announced.unitIds, (QList<int>{4, 4}));
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getId(), 4);
    QCOMPARE(LoginStateManager::instance()->getOrganizationInfo().getInn(), QStringLiteral("123"));
}

void TestLogin::formsAsDesigned()
{
    LoginDialog login;
    // These names and labels are a contract: the tests above find the field and the buttons by
    // object name, and a renamed widget would give them a null pointer.
    QCOMPARE(login.objectName(), QStringLiteral("LoginDialog"));
    QCOMPARE(login.windowTitle(), QStringLiteral("Вход в систему"));
    QCOMPARE(login.findChild<QPushButton *>(QStringLiteral("loginPushButton"))->text(), QStringLiteral("Вход"));
    QCOMPARE(login.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->echoMode(), QLineEdit::Password);
    const auto *settings = login.findChild<QPushButton *>(QStringLiteral("connectionSettingsButton"));
    // The settings button has no text, so without its icon it would be blank.
    QVERIFY(settings->text().isEmpty());
    QVERIFY(!settings->icon().isNull());

    LoginVerificationDialog verification;
    QCOMPARE(verification.objectName(), QStringLiteral("LoginVerificationDialog"));
    QCOMPARE(verification.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(verification.findChild<QPushButton *>(QStringLiteral("loginPushButton"))->text(),
             QStringLiteral("Войти"));
    QCOMPARE(verification.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"))->echoMode(),
             QLineEdit::Password);
}

// Starts a full QApplication, which the dialogs need as widgets.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"

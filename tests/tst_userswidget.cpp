/*
 * Drives the users window as an operator would, through its list, its modal dialog and its rights
 * pane, and compares what it shows with the tables and the journal on the server. One login serves
 * the whole run, while each case gets a new window, a new box recorder and full rights on users.
 * Cases store users past the dialog, reload the list, then call one of the window's hooks while a
 * driver types into the dialog that the hook opens. Journal marks and counts are taken after that
 * preparation, so the differences belong to the hook alone.
 */
#include "data/users.h"
#include "editors/usersdialog.h"
#include "editors/userswidget.h"
#include "editors/userstablemodel.h"
#include "login/permissionstablemodel.h"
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
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Opens up what the window keeps to its subclasses and finds the other parts by object name. A
// renamed widget or action would make these lookups return null.
class Window : public UsersWidget
{
public:
    using UsersWidget::UsersWidget;
    QTableView *view() const { return primaryView(); }
    QTableView *pane() const { return findChild<QTableView *>(QStringLiteral("secondaryTableView")); }
    QAction *assign() const { return findChild<QAction *>(QStringLiteral("assignAction")); }
    QAction *unassign() const { return findChild<QAction *>(QStringLiteral("unassignAction")); }
    UsersDialog *editor() const { return usersDialog; }
};

// What one run of the dialog types; an empty text leaves the field as the run found it.
struct Typed
{
    QString fio;
    QString password;
    QString position;
};

// Looks the line edit up by object name. Callers use the result unchecked, so the name has to
// match the dialog's form exactly.
QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// The test is isNull, not isEmpty: QString() leaves a field alone, while an empty but non-null
// text clears it. passwordCases depends on this difference when it types an empty password.
void type(QWidget *dialog, const Typed &typed)
{
    if (!typed.fio.isNull())
        field(dialog, "fioLineEdit")->setText(typed.fio);
    if (!typed.password.isNull())
        field(dialog, "passwordLineEdit")->setText(typed.password);
    if (!typed.position.isNull())
        field(dialog, "positionLineEdit")->setText(typed.position);
}

// Clicks the real button, so the dialog's own handling of OK runs, with its validation. click()
// returns after that handling, which lets the caller look at once whether the dialog is still
// visible.
void pressOk(QWidget *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Keeps null apart from 0, which a bare toInt() would merge. The column is put into the text of
// the statement because SQL cannot bind a column name.
std::optional<int> storedNumber(int userId, const QString &column)
{
    const QVariant value =
        TestDatabase::value(QStringLiteral("select %1 from users where id = :id").arg(column), {{":id", userId}});
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// A null result reads as 0, so callers that look up an id this way check that it is greater than
// 0.
int count(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::value(statement, bindings).toInt();
}

// The window's own journal entries: none, as the server journals each change of
// a user itself, and the password checks, under locations of its own.
const QString windowEntries = QStringLiteral("select count(*) from audit where wher = 'Пользователи'");

// Gives the mark for entriesAfter; with an empty journal it is 0, and the ids that follow are then
// greater.
int lastEntry()
{
    return count(QStringLiteral("select coalesce(max(id), 0) from audit"));
}

// The journal's entries after the mark, each as "location: text", as the owner reads them.
QStringList entriesAfter(int mark)
{
    QStringList entries;
    // Reads through the owner's connection, as the journal's own text is wanted and not what the
    // logged in user may see of it.
    QSqlQuery server(TestDatabase::ownerConnection());
    server.exec(QStringLiteral("select wher || ': ' || what from audit where id > %1 order by id").arg(mark));
    while (server.next())
        entries << server.value(0).toString();
    return entries;
}

// The password checks the server counts toward slowing guesses down.
int countedChecks()
{
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from login_failures")).toInt();
}

// Whether the text has the shape: its parts between "…" in order, anything in place of each "…".
bool hasShape(const QString &text, const QString &shape)
{
    // For example "(…,***,…)" becomes the pattern ^\(.*,\*\*\*,.*\)$. The fixed parts are escaped
    // because brackets and stars would otherwise act as pattern signs. The dot does not match a
    // line break, so the gaps stay within one line.
    QStringList parts = shape.split(QStringLiteral("…"));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*")) + QStringLiteral("$"))
        .match(text)
        .hasMatch();
}

} // namespace

// The users window, its dialog and its rights pane on the real server.
class TestUsersWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init before and cleanup after each case, and does so for each data row as
    // well.
    void init();
    void cleanup();

    void settingsAndListing();
    void dialogStartsEmptyWithHiddenPassword();
    void newUserGetsARightsRowPerNode();
    void passwordCases_data();
    void passwordCases();
    void endedSessionShowsItsOneBox();
    void editAfterEditShowsEachRowsOwnValues();
    void numbersKeptOnEditAbsentOnCopy();
    void typedNumbers_data();
    void typedNumbers();
    void rightsStoredOnlyWithWrite();
    void paneFollowsTheSelection();

private:
    User newUser(const QString &fio, const QString &password, std::optional<int> rv = std::nullopt,
                 std::optional<int> rv0 = std::nullopt, std::optional<int> tu = std::nullopt) const;
    int rowOf(int id) const;
    QModelIndex cell(int id, int column) const;
    void selectUser(int id) const;
    // The ids of the rows selected in the list.
    QList<int> selectedIds() const;
    // Runs the dialog through the window's hook, typing and pressing OK; when
    // the dialog is still open after OK, the texts of its boxes are kept and
    // it is cancelled.
    bool runDialog(const std::function<bool()> &hook, const Typed &typed, bool *stayedOpen = nullptr);

    // Logged in once for the whole run; the three members below are made anew by init().
    std::unique_ptr<LoggedUser> user;
    std::unique_ptr<Window> window;
    // Declared after the window whose model it watches, so it is also destroyed before it, in the
    // same order as in cleanup().
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<MessageRecorder> boxes;
};

void TestUsersWidget::initTestCase()
{
    // Registers the icons by hand, since the linker may drop a resource that sits in a static
    // library and is not referred to.
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    // The same text serves as the password when endedSessionShowsItsOneBox logs in again.
    user = std::make_unique<LoggedUser>(QStringLiteral("users-suite"));
    QVERIFY(user->isLoggedIn());
}

void TestUsersWidget::init()
{
    // Each case starts with no password checks counted: every question whether a
    // password is free counts as a guess, and the slowing down of guesses is the
    // server rights suite's.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("delete from login_failures; delete from failure_minutes")));
    // The old recorder goes first; a plain assignment would build the new one while the old one
    // still exists.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
    // Some cases take the write right away, so it is given back here before the window is built.
    QVERIFY(user->grant(QStringLiteral("users"), true, true));
    window = std::make_unique<Window>();
    // Attached before the first load, so that the model's signals during that load are checked
    // too.
    tester = checkModel(window->getModel());
    window->handlePermissionUpdate();
    window->handleUpdate();
}

// The tester watches a model that belongs to the window and therefore goes first. The recorder
// stays until the next init.
void TestUsersWidget::cleanup()
{
    tester.reset();
    window.reset();
}

// Stores a user through the repository, without the dialog. The position is fixed, and later cases
// expect to find it in the dialog and in copies.
User TestUsersWidget::newUser(const QString &fio, const QString &password, std::optional<int> rv,
                              std::optional<int> rv0, std::optional<int> tu) const
{
    User created(fio, password, QStringLiteral("Администратор"), rv, rv0, tu, -1);
    // The checking macros return no value and cannot be used in a function that returns a user, so
    // a failure ends the run.
    if (!Users::instance()->create(created))
        qFatal("cannot store a user");
    // Without the reload the new row would be missing from the list and rowOf would give -1.
    window->handleUpdate();
    return created;
}

// Searches the view's own model, so the row is the one on screen whatever the order of the list.
// An id that is not listed gives -1.
int TestUsersWidget::rowOf(int id) const
{
    const QAbstractItemModel *rows = window->view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            return row;
    return -1;
}

// Fetch a cell shortly before using it: a plain QModelIndex must not be kept across changes of the
// model, and newUser reloads the list.
QModelIndex TestUsersWidget::cell(int id, int column) const
{
    return window->view()->model()->index(rowOf(id), column);
}

// Selects the whole row and also makes it current, so that selection and current cell agree as
// after a mouse click.
void TestUsersWidget::selectUser(int id) const
{
    window->view()->selectionModel()->select(cell(id, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->view()->setCurrentIndex(cell(id, 0));
}

// The hook blocks while the dialog is open, so the typing is registered first and runs inside that
// call. The captured references stay valid because typed and open outlive it.
bool TestUsersWidget::runDialog(const std::function<bool()> &hook, const Typed &typed, bool *stayedOpen)
{
    ModalDriver driver;
    bool open = false;
    driver.onNextModal([&typed, &open](QWidget *modal) {
        type(modal, typed);
        pressOk(modal);
        // An accepted dialog is hidden by now; one that is still visible has refused the input.
        open = modal->isVisible();
        if (open)
            static_cast<QDialog *>(modal)->reject();
    });
    const bool result = hook();
    // A hook that opens no dialog gets a warning in the log, as its result alone would not tell
    // why the case fails.
    if (!driver.acted())
        qWarning("the dialog did not open");
    if (stayedOpen)
        *stayedOpen = open;
    return result;
}

void TestUsersWidget::settingsAndListing()
{
    // Just the first number is set, so that one filled and one empty number can be compared in the
    // list.
    const User listed = newUser(QStringLiteral("Смирнова Ольга"), QStringLiteral("olga-pass"), 5);
    QCOMPARE(window->windowTitle(), QStringLiteral("Пользователи"));
    QCOMPARE(window->getPermissionNode(), QStringLiteral("users"));
    QVERIFY(!window->assign()->isVisible() && !window->unassign()->isVisible());
    QCOMPARE(window->view()->selectionMode(), QAbstractItemView::SingleSelection);
    // Column 2 holds the password's stars; the view hides it, but the model still supplies it, as
    // the check below on the same column shows.
    QVERIFY(window->view()->isColumnHidden(2));

    // The reserved user is never listed; a set password shows as stars only.
    QVERIFY(TestDatabase::value(QStringLiteral("select count(*) from users where id = 0")).toInt() == 1);
    QCOMPARE(rowOf(0), -1);
    QVERIFY(rowOf(listed.getId()) >= 0);
    QCOMPARE(cell(listed.getId(), 2).data().toString(), QStringLiteral("***"));
    QCOMPARE(cell(listed.getId(), 4).data().toInt(), 5);
    // Column 4 shows the 5 given above, while the unset number in column 5 must show nothing
    // rather than 0.
    QVERIFY(!cell(listed.getId(), 5).data().isValid());
    QCOMPARE(window->getModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("C/э"));

    // Goes from no write right to write right, so the four actions are seen both disabled and
    // enabled. The window is told of each change through handlePermissionUpdate.
    for (bool write : {false, true}) {
        QVERIFY(user->grant(QStringLiteral("users"), true, write));
        window->handlePermissionUpdate();
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete", "actionCopy"})
            QCOMPARE(window->findChild<QAction *>(QLatin1String(name))->isEnabled(), write);
    }
}

// Uses the dialog object directly, without opening it, to check clear(), validate() and toEntity()
// on their own.
void TestUsersWidget::dialogStartsEmptyWithHiddenPassword()
{
    UsersDialog *dialog = window->editor();
    // The fields are filled first, or clear() would have nothing to remove and the check would
    // pass in vain.
    type(dialog, {QStringLiteral("Кто-то"), QStringLiteral("typed"), QStringLiteral("Кто-то")});
    dialog->clear();
    for (const char *name : {"fioLineEdit", "passwordLineEdit", "positionLineEdit"})
        QVERIFY(field(dialog, name)->text().isEmpty());
    QCOMPARE(field(dialog, "passwordLineEdit")->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog->validate());
    QCOMPARE(dialog->getValidationError(), QStringLiteral("Имя и пароль должны быть заполнены!"));
    // Blanks count as filled.
    type(dialog, {QStringLiteral(" "), QStringLiteral(" "), QString()});
    QVERIFY(dialog->validate());
    const User typed = dialog->toEntity();
    // The id -1 and the missing numbers mean that the dialog describes a new user, with nothing
    // left over from an earlier edit.
    QCOMPARE(typed.getId(), -1);
    QVERIFY(!typed.getRv() && !typed.getRv0() && !typed.getTu());
}

void TestUsersWidget::newUserGetsARightsRowPerNode()
{
    // Taken right before the dialog runs, so that the entries read later come from this one
    // addition.
    const int mark = lastEntry();
    QVERIFY(runDialog([this] { return window->handleAdd(); },
                      {QStringLiteral("Новиков Пётр"), QStringLiteral("fresh-secret"), QStringLiteral("Кассир")}));
    // The row is found by name, which works because no other case here stores a user of this name.
    const int id = count(QStringLiteral("select id from users where fio = 'Новиков Пётр'"));
    QVERIFY(id > 0);
    QVERIFY(rowOf(id) >= 0);
    QCOMPARE(count(QStringLiteral("select count(*) from permissions where usr = :id"), {{":id", id}}),
             count(QStringLiteral("select count(*) from permission_nodes")));
    QVERIFY(TestUsers::holdsPassword(id, QStringLiteral("fresh-secret")));

    // One entry, the server's: it names the new user and hides the password.
    const QStringList entries = entriesAfter(mark);
    // The count is checked before first() is called, which must not be used on an empty list.
    QCOMPARE(entries.size(), 1);
    QVERIFY2(hasShape(entries.first(), QStringLiteral("users: Добавлено: (…Новиков Пётр…,***,Кассир,…)")),
             qPrintable(entries.first()));
    QVERIFY(!entries.first().contains(QStringLiteral("fresh-secret")));
    QCOMPARE(boxes->count(), 0);
}

void TestUsersWidget::passwordCases_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("password");
    // Stands for both the result of the hook and the closing of the dialog: a refusal returns
    // false and leaves it open.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("error");
    // Given as "own", or as the plain text itself; empty where no user is stored whose password
    // could be tried.
    QTest::addColumn<QString>("validPassword");
    QTest::addColumn<QString>("entry"); // the journal's one entry of the OK, its shape; empty: none
    QTest::addColumn<int>("checks");    // the password checks it counts toward slowing guesses down

    const QString names = QStringLiteral("Имя и пароль должны быть заполнены!");
    const QString taken = QStringLiteral("Этот пароль уже используется, введите другой!");
    // "own" is the edited user's password, "other" another user's.
    // The password shows as "***" in the row either way: a change says so.
    const QString added = QStringLiteral("users: Добавлено: (…,***,…)");
    const QString edited = QStringLiteral("users: Изменено: (…,***,…) -> (…,***,…)");
    // A refused password leaves the server's count of the question alone.
    const QString asked = QStringLiteral("login: Проверка, не занят ли пароль другим пользователем (…)");
    // An empty password on a new user fails in the dialog itself, so the server is not asked: no
    // entry and no check counted.
    QTest::newRow("add without password") << "add" << "" << false << names << "" << "" << 0;
    QTest::newRow("add with another user's password") << "add" << "other" << false << taken << "" << asked << 1;
    QTest::newRow("add with a free password") << "add" << "brand-new" << true << "" << "brand-new" << added << 1;
    // On an edit an empty password is allowed and means no change, so the row is written without a
    // password check.
    QTest::newRow("edit without password keeps it") << "edit" << "" << true << "" << "own" << edited << 0;
    QTest::newRow("edit with a new password")
        << "edit" << "changed" << true << "" << "changed" << edited + "; пароль изменён" << 1;
    // The user's own password is asked about like another one and counts as a check, but the entry
    // does not speak of a changed password.
    QTest::newRow("edit with its own password") << "edit" << "own" << true << "" << "own" << edited << 1;
    QTest::newRow("edit with another user's password") << "edit" << "other" << false << taken << "own" << asked << 1;
    QTest::newRow("copy without password") << "copy" << "" << false << names << "" << "" << 0;
    // The copy is a user of its own, so the source counts as another holder and its password is
    // refused.
    QTest::newRow("copy with the source's password") << "copy" << "own" << false << taken << "" << asked << 1;
    QTest::newRow("copy with a free password") << "copy" << "copied" << true << "" << "copied" << added << 1;
}

// One OK is one journal entry, and its password is checked once.
void TestUsersWidget::passwordCases()
{
    QFETCH(QString, operation);
    QFETCH(QString, password);
    QFETCH(bool, stored);
    QFETCH(QString, error);
    QFETCH(QString, validPassword);
    QFETCH(QString, entry);
    QFETCH(int, checks);

    // The row's name becomes part of names and passwords, as in "own-copy-without-password". Users
    // of earlier rows stay stored, so fixed passwords would collide.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString own = QStringLiteral("own-") + tag;
    const QString other = QStringLiteral("other-") + tag;
    const User edited = newUser(QStringLiteral("Правимый ") + tag, own);
    const User holder = newUser(QStringLiteral("Другой ") + tag, other);
    // Turns the words "own" and "other" into this row's real passwords; another text, such as
    // "changed", is typed as it stands.
    const auto actual = [&](const QString &text) {
        return text == QLatin1String("own") ? own : text == QLatin1String("other") ? other : text;
    };
    // Must be empty but not null, or type() would skip the field instead of clearing it.
    const QString typedPassword = password.isEmpty() ? QString(QLatin1String("")) : actual(password);
    const QString fio = QStringLiteral("Записанный ") + tag;
    // The three starting values are read after both users are stored, since storing them may
    // itself add entries and checks.
    const int users = count(QStringLiteral("select count(*) from users"));
    const int mark = lastEntry();
    const int checked = countedChecks();

    bool stayedOpen = false;
    const QModelIndex index = cell(edited.getId(), 1);
    // Each lambda has a type of its own, so the branches are wrapped in std::function to give the
    // conditional one common type.
    const std::function<bool()> hook = operation == QLatin1String("add") ? std::function<bool()>([this] {
        return window->handleAdd();
    })
        : operation == QLatin1String("edit") ? std::function<bool()>([this, index] { return window->handleEdit(index); })
                                             : std::function<bool()>([this, index] { return window->handleDuplicate(index); });
    // The position is passed as null and thus left alone: empty for an addition, the source's own
    // for an edit or a copy.
    QCOMPARE(runDialog(hook, {fio, typedPassword, QString()}, &stayedOpen), stored);

    // A refused dialog stays open so that the input can be corrected.
    QCOMPARE(stayedOpen, !stored);
    QCOMPARE(boxes->count(), error.isEmpty() ? 0 : 1);
    QCOMPARE(boxes->lastText(), error);
    // An edit keeps its id. Otherwise the row is looked up by its new name, and -1 says that none
    // was stored.
    const int storedId = operation == QLatin1String("edit")
        ? edited.getId()
        : count(QStringLiteral("select coalesce(max(id), -1) from users where fio = :fio"), {{":fio", fio}});
    if (operation == QLatin1String("edit")) {
        QCOMPARE(count(QStringLiteral("select count(*) from users")), users);
        // After a refused edit the old name must still be there, so the write did not go through
        // in part.
        QCOMPARE(TestDatabase::value(QStringLiteral("select fio from users where id = :id"), {{":id", storedId}})
                     .toString(),
                 stored ? fio : edited.getFio());
    } else {
        QCOMPARE(count(QStringLiteral("select count(*) from users")), users + (stored ? 1 : 0));
        QCOMPARE(storedId > 0, stored);
    }
    // For a refused edit this tries the old password, which must still work.
    if (!validPassword.isEmpty())
        QVERIFY(TestUsers::holdsPassword(storedId, actual(validPassword)));
    const QStringList entries = entriesAfter(mark);
    QCOMPARE(entries.size(), entry.isEmpty() ? 0 : 1);
    if (!entry.isEmpty()) {
        QVERIFY2(hasShape(entries.first(), entry), qPrintable(entries.first()));
        // A stored user is named in the entry; a mere password question is not required to name
        // one. The typed password must appear in neither.
        QVERIFY2(!stored || entries.first().contains(fio), qPrintable(entries.first()));
        QVERIFY2(typedPassword.isEmpty() || !entries.first().contains(typedPassword), qPrintable(entries.first()));
    }
    QCOMPARE(countedChecks() - checked, checks);
    // The other user's password stays theirs alone.
    QVERIFY(TestUsers::holdsPassword(holder.getId(), other));
    // Asks the opposite question: not whether this user holds the password, but who does.
    QCOMPARE(TestUsers::holderOf(other), holder.getId());
}

// A session the server ended while a user is being stored (a recovery of the
// server revokes every session) fails the OK with its one box, never a refusal
// of the password behind it. The dialog keeps what was typed; logged in again,
// the same OK stores the user with that password, its password checked once.
void TestUsersWidget::endedSessionShowsItsOneBox()
{
    const int checked = countedChecks();
    bool keptOpen = false;
    QString keptPassword;
    bool closedOnceStored = false;
    ModalDriver driver;
    // The handler runs inside handleAdd and presses OK twice. What it sees goes into the outer
    // variables, because a failed check inside the lambda leaves just the lambda and not the test.
    driver.onNextModal([&](QWidget *modal) {
        type(modal, {QStringLiteral("Сеансов Конец"), QStringLiteral("after-recovery"), QStringLiteral("Кассир")});
        // The session is revoked after typing, so it was alive when the dialog opened and is dead
        // at the first OK.
        QVERIFY(TestDatabase::runAsOwner(QStringLiteral(
            "insert into session_revocations (user_id) select distinct t.user_id from login_tokens t")));
        pressOk(modal);
        // The box comes once the refused write has given up.
        QTRY_COMPARE(boxes->count(), 1);
        // Read before the second OK, which closes the dialog when it succeeds.
        keptOpen = modal->isVisible();
        keptPassword = field(modal, "passwordLineEdit")->text();
        // Logs in anew while the dialog stays open, so the second OK works with a fresh session
        // and the same input.
        QVERIFY(LoginStateManager::instance()->login(QStringLiteral("users-suite")));
        pressOk(modal);
        closedOnceStored = !modal->isVisible();
        // If the second OK fails as well, cancelling lets handleAdd return so that the checks
        // below can report it.
        if (modal->isVisible())
            static_cast<QDialog *>(modal)->reject();
    });
    QVERIFY(window->handleAdd());
    QVERIFY(driver.acted());

    QVERIFY(keptOpen);
    QCOMPARE(keptPassword, QStringLiteral("after-recovery"));
    QVERIFY(closedOnceStored);
    // Still one box after two OKs: the second attempt adds none.
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("Сеанс завершён"));
    const int id = count(QStringLiteral("select id from users where fio = 'Сеансов Конец'"));
    QVERIFY(id > 0);
    QVERIFY(TestUsers::holdsPassword(id, QStringLiteral("after-recovery")));
    // Two OKs but one check: the attempt on the ended session must not be counted.
    QCOMPARE(countedChecks() - checked, 1);
}

void TestUsersWidget::editAfterEditShowsEachRowsOwnValues()
{
    const User first = newUser(QStringLiteral("Первая Анна"), QStringLiteral("anna-pass"), 1, 2, 3);
    const User second = newUser(QStringLiteral("Второй Борис"), QStringLiteral("boris-pass"));
    // The name is left alone, while password and position change, so the dialog has been used for
    // the first user before the second one opens.
    QVERIFY(runDialog([this, &first] { return window->handleEdit(cell(first.getId(), 1)); },
                      {QString(), QStringLiteral("anna-new"), QStringLiteral("Кассир")}));

    QString fio;
    QString password;
    QString position;
    ModalDriver driver;
    // Types nothing: it notes what the dialog shows for the second user and then saves it
    // unchanged.
    driver.onNextModal([&](QWidget *modal) {
        fio = field(modal, "fioLineEdit")->text();
        password = field(modal, "passwordLineEdit")->text();
        position = field(modal, "positionLineEdit")->text();
        pressOk(modal);
    });
    QVERIFY(window->handleEdit(cell(second.getId(), 1)));
    QCOMPARE(fio, second.getFio());
    // The password typed for the first user must be gone, or this OK would give it to the second.
    QVERIFY(password.isEmpty());
    QCOMPARE(position, QStringLiteral("Администратор"));
    // The second user got none of the first one's values.
    QVERIFY(TestUsers::holdsPassword(second.getId(), QStringLiteral("boris-pass")));
    // The first user has 1, 2 and 3 as numbers and the second none, so a value carried over would
    // show up here.
    QVERIFY(!storedNumber(second.getId(), QStringLiteral("rv")));
    QCOMPARE(storedNumber(first.getId(), QStringLiteral("tu")), std::optional<int>(3));
}

// An edit writes the whole user, so numbers that were not typed have to survive it. A copy takes
// over the position but starts without numbers.
void TestUsersWidget::numbersKeptOnEditAbsentOnCopy()
{
    const User numbered = newUser(QStringLiteral("Числов Иван"), QStringLiteral("ivan-pass"), 11, 12, 13);
    QVERIFY(runDialog([this, &numbered] { return window->handleEdit(cell(numbered.getId(), 1)); },
                      {QStringLiteral("Числов Иван Петрович"), QString(), QString()}));
    QCOMPARE(storedNumber(numbered.getId(), QStringLiteral("rv")), std::optional<int>(11));
    QCOMPARE(storedNumber(numbered.getId(), QStringLiteral("rv_0")), std::optional<int>(12));
    QCOMPARE(storedNumber(numbered.getId(), QStringLiteral("tu")), std::optional<int>(13));

    // Both name and password are typed, since a copy cannot share the source's password.
    QVERIFY(runDialog([this, &numbered] { return window->handleDuplicate(cell(numbered.getId(), 1)); },
                      {QStringLiteral("Копия Ивана"), QStringLiteral("copy-pass"), QString()}));
    const int copy = count(QStringLiteral("select id from users where fio = 'Копия Ивана'"));
    QVERIFY(copy > 0);
    for (const char *column : {"rv", "rv_0", "tu"})
        QVERIFY(!storedNumber(copy, QLatin1String(column)));
    QCOMPARE(TestDatabase::value(QStringLiteral("select position from users where id = :id"), {{":id", copy}})
                 .toString(),
             QStringLiteral("Администратор"));
    // A copy gets its rows of rights just like an added user, one count for the whole node table.
    QCOMPARE(count(QStringLiteral("select count(*) from permissions where usr = :id"), {{":id", copy}}),
             count(QStringLiteral("select count(*) from permission_nodes")));
}

void TestUsersWidget::typedNumbers_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys"); // "<del>" presses Delete
    QTest::addColumn<bool>("editorOpens");
    QTest::addColumn<QVariant>("stored"); // what the column holds afterwards

    QTest::newRow("digits") << true << 4 << "42" << true << QVariant(42);
    // Text that is not a number is stored as 0, in contrast to Delete, which stores null.
    QTest::newRow("text reads 0") << true << 5 << "abc" << true << QVariant(0);
    QTest::newRow("replaces the old value") << true << 6 << "7" << true << QVariant(7);
    QTest::newRow("delete empties") << true << 5 << "<del>" << false << QVariant();
    QTest::newRow("no editor on the name") << true << 1 << "x" << false << QVariant(QStringLiteral("Набор Клавиш"));
    QTest::newRow("delete on the name") << true << 1 << "<del>" << false << QVariant(QStringLiteral("Набор Клавиш"));
    // Without the write right the old values stay: the user starts with 1, 2 and 3 in columns 4, 5
    // and 6, hence 1 here and 2 in the next row.
    QTest::newRow("digits without write") << false << 4 << "42" << false << QVariant(1);
    QTest::newRow("delete without write") << false << 5 << "<del>" << false << QVariant(2);
}

// Presses real keys on the shown window, then compares the database with the cell, both as text
// because their variant types may differ.
void TestUsersWidget::typedNumbers()
{
    QFETCH(bool, write);
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(bool, editorOpens);
    QFETCH(QVariant, stored);

    const User typedOn = newUser(QStringLiteral("Набор Клавиш"), QStringLiteral("keys-") + QString::fromLatin1(QTest::currentDataTag()),
                                 1, 2, 3);
    QVERIFY(user->grant(QStringLiteral("users"), true, write));
    window->handlePermissionUpdate();
    window->show();
    // Focus and key presses need a window that is really on screen, so the case waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const int audited = count(windowEntries);
    QTableView *view = window->view();
    view->setFocus();
    view->setCurrentIndex(cell(typedOn.getId(), column));

    if (keys == QLatin1String("<del>")) {
        QTest::keyClick(view, Qt::Key_Delete);
    } else {
        // The first key both opens the editor and lands in it; with "42" the 4 goes to the view
        // and the 2 to the editor.
        QTest::keyClick(view, keys.at(0).toLatin1());
        // A view creates its cell editors as children of the viewport, so finding none means that
        // editing was refused.
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        QCOMPARE(editor != nullptr, editorOpens);
        if (editor) {
            QCOMPARE(editor->text(), keys.left(1)); // the old value is not offered
            QTest::keyClicks(editor, keys.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits from the event loop
        }
    }

    // Gives the database column for each column of the list; the order must match the model's, so
    // that 4 leads to rv.
    const char *columns[] = {"id", "fio", "pass", "position", "rv", "rv_0", "tu"};
    const QVariant inDatabase = TestDatabase::value(
        QStringLiteral("select %1 from users where id = :id").arg(QLatin1String(columns[column])),
        {{":id", typedOn.getId()}});
    const QVariant shown = cell(typedOn.getId(), column).data();
    if (stored.isValid()) {
        QCOMPARE(inDatabase.toString(), stored.toString());
        QCOMPARE(shown.toString(), stored.toString());
    } else {
        // The row shows what is stored: nothing.
        QVERIFY(inDatabase.isNull());
        QVERIFY(!shown.isValid());
    }
    // No journal entry for typed values.
    QCOMPARE(count(windowEntries), audited);
    QCOMPARE(boxes->count(), 0);
}

// Ticks a right with the write right present, then withdraws it and tries to untick: neither the
// table nor the pane may change.
void TestUsersWidget::rightsStoredOnlyWithWrite()
{
    const User edited = newUser(QStringLiteral("Права Раздаваемые"), QStringLiteral("rights-pass"));
    selectUser(edited.getId());
    QAbstractItemModel *pane = window->pane()->model();
    QCOMPARE(pane->rowCount(), count(QStringLiteral("select count(*) from permission_nodes")));
    const QString rooms = TestDatabase::value(QStringLiteral("select description from permission_nodes where node = 'rooms'"))
                              .toString();
    // The pane shows descriptions and not node names, so the row is found by the text read from
    // the server.
    const QModelIndexList found = pane->match(pane->index(0, 0), Qt::DisplayRole, rooms, 1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QModelIndex read = found.first().siblingAtColumn(PermissionsTableModel::ReadColumn);
    // Asks the database anew at each call, so it tells what is stored and not what the pane
    // believes.
    const auto storedRead = [&edited] {
        return TestDatabase::value(QStringLiteral("select rd from permissions p join permission_nodes n on n.id = p.node "
                                                  "where p.usr = :id and n.node = 'rooms'"),
                                   {{":id", edited.getId()}})
            .toBool();
    };

    QVERIFY(pane->flags(read) & Qt::ItemIsEnabled);
    QVERIFY(pane->setData(read, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(storedRead());

    QVERIFY(user->grant(QStringLiteral("users"), true, false));
    window->handlePermissionUpdate();
    QVERIFY(!(pane->flags(read) & Qt::ItemIsEnabled));
    // Disabled flags stop the view, but a direct call gets past them, so the model has to refuse
    // the change itself.
    QVERIFY(!pane->setData(read, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(storedRead());
    QCOMPARE(read.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

void TestUsersWidget::paneFollowsTheSelection()
{
    const User first = newUser(QStringLiteral("Панель Первый"), QStringLiteral("pane-first"));
    const User second = newUser(QStringLiteral("Панель Второй"), QStringLiteral("pane-second"));
    // One single right makes the two users distinguishable: 0 ticks for the first, 1 for the
    // second.
    QVERIFY(TestUsers::grant(second.getId(), QStringLiteral("audit"), true, false));
    QAbstractItemModel *pane = window->pane()->model();
    // Nothing is selected in a new window, so the pane starts empty.
    QCOMPARE(pane->rowCount(), 0);
    const int nodes = count(QStringLiteral("select count(*) from permission_nodes"));
    const auto readCount = [pane] {
        int granted = 0;
        for (int row = 0; row < pane->rowCount(); ++row)
            granted += pane->index(row, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
        return granted;
    };

    selectUser(first.getId());
    QCOMPARE(pane->rowCount(), nodes);
    QCOMPARE(readCount(), 0);
    selectUser(second.getId());
    QCOMPARE(readCount(), 1);
    // Sorted by the description.
    for (int row = 1; row < pane->rowCount(); ++row)
        QVERIFY(pane->index(row - 1, 0).data().toString() <= pane->index(row, 0).data().toString());

    window->view()->clearSelection();
    QCOMPARE(pane->rowCount(), 0);

    // A reload shows the last user's rights again, and that user's row is the one selected.
    selectUser(second.getId());
    window->handleUpdate();
    QCOMPARE(selectedIds(), QList<int>{second.getId()});
    QCOMPARE(pane->rowCount(), nodes);
    QCOMPARE(readCount(), 1);
    // Checked after the reload, which must not cost the pane its column width.
    QCOMPARE(window->pane()->columnWidth(PermissionsTableModel::WriteColumn), 300);

    // Likewise after a user is added: a tick in the pane goes to the user whose row is selected.
    QVERIFY(runDialog([this] { return window->handleAdd(); },
                      {QStringLiteral("Панель Новый"), QStringLiteral("pane-new"), QStringLiteral("Кассир")}));
    QCOMPARE(selectedIds(), QList<int>{second.getId()});
    // Fetched after the addition, since that reloads the window and an older index would no longer
    // be valid.
    const QModelIndex read = pane->index(0, PermissionsTableModel::ReadColumn);
    const QString node = pane->index(0, PermissionsTableModel::DescriptionColumn).data().toString();
    const bool wasRead = read.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Flips whatever state the first row has, so the case does not depend on which node sorts
    // first. An unticked row must give 1 in the query below, a ticked one 0.
    QVERIFY(pane->setData(read, wasRead ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    const QString granted = QStringLiteral("select count(*) from permissions p join permission_nodes n "
                                           "on n.id = p.node where p.usr = :id and n.description = :node and p.rd");
    QCOMPARE(count(granted, {{":id", second.getId()}, {":node", node}}), wasRead ? 0 : 1);
    const int added = count(QStringLiteral("select id from users where fio = 'Панель Новый'"));
    // If the tick had gone to the user just added instead of the selected one, this count would be
    // 1.
    QCOMPARE(count(granted, {{":id", added}, {":node", node}}), 0);
}

// Takes the ids from column 0 of the rows that are selected as a whole.
QList<int> TestUsersWidget::selectedIds() const
{
    QList<int> ids;
    for (const QModelIndex &row : window->view()->selectionModel()->selectedRows(0))
        ids << row.data().toInt();
    return ids;
}

// With widgets in use the macro creates a QApplication around the test object, which the window
// and its dialogs need.
QTEST_MAIN(TestUsersWidget)
#include "tst_userswidget.moc"

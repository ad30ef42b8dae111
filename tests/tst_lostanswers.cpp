#include "data/sqldriver.h"
#include "data/users.h"
#include "editors/curriculumsimportdialog.h"
#include "filedialogrecorder.h"
#include "finance/receipts.h"
#include "loggeduser.h"
#include "login/permissionstablemodel.h"
#include "messagerecorder.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int holdKey = 4721;

const QString cannotTell = QStringLiteral("Нет связи с сервером");

// A session of the owner's that holds the lock the program's COMMIT waits on
// (the deferred trigger hold_commit); once the COMMIT waits, the server's
// answers are held back by the proxy, the COMMIT goes on and stores the
// transaction, and then the connection is cut: the answer never arrives.
class AnswerLoser : public QThread {
public:
    explicit AnswerLoser(TcpProxy *proxy)
        : proxy(proxy)
    {
    }

    bool waitUntilHolding() { return holding.tryAcquire(1, 10000); }
    bool hasBroken() const { return broken; }

protected:
    void run() override
    {
        const QString name = QStringLiteral("answer-loser");
        {
            QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
            owner.setHostName(address.host);
            owner.setPort(address.port);
            owner.setDatabaseName(TestDatabase::databaseName());
            owner.setUserName(TestDatabase::ownerUser());
            owner.setPassword(TestDatabase::ownerPassword());
            if (owner.open())
                holdAndLose(owner);
            else
                holding.release();
            owner.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    static int firstValue(QSqlQuery &query, const QString &statement)
    {
        return query.exec(statement) && query.next() ? query.value(0).toInt() : 0;
    }

    // Polls until the statement's first value is as wanted; false after ten seconds.
    static bool waitFor(QSqlQuery &query, const QString &statement, bool nonZero)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if ((firstValue(query, statement) != 0) == nonZero)
                return true;
            msleep(10);
        }
        return false;
    }

    void holdAndLose(const QSqlDatabase &owner)
    {
        QSqlQuery query(owner);
        query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(holdKey));
        holding.release();
        const QString waiter = QStringLiteral("select coalesce(max(pid), 0) from pg_locks where locktype = "
                                              "'advisory' and objid = %1 and not granted")
                                   .arg(holdKey);
        if (!waitFor(query, waiter, true)) {
            query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
            return;
        }
        const int pid = firstValue(query, waiter);
        proxy->holdReplies();
        query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(holdKey));
        broken = waitFor(query,
                         QStringLiteral("select count(*) from pg_locks where pid = %1 and locktype = "
                                        "'transactionid'")
                             .arg(pid),
                         false);
        proxy->cut();
    }

    TcpProxy *const proxy;
    QSemaphore holding;
    bool broken = false;
};

// Makes the COMMIT of a transaction that changes the table (as the events say)
// wait on the loser's lock.
bool holdCommitsOn(const QString &table, const QString &events)
{
    // Runs as its owner: the program's login takes no advisory locks.
    return TestDatabase::runAsOwner(
        QStringLiteral("create function hold_commit() returns trigger language plpgsql security definer as "
                       "$$ begin perform pg_advisory_xact_lock_shared(%1); return null; end $$; "
                       "create constraint trigger hold_commit after %2 on %3 deferrable initially "
                       "deferred for each row execute function hold_commit()")
            .arg(holdKey)
            .arg(events, table));
}

void releaseCommitsOn(const QString &table)
{
    TestDatabase::runAsOwner(
        QStringLiteral("drop trigger if exists hold_commit on %1; drop function if exists hold_commit()").arg(table));
}

} // namespace

// Writes the server stores through a function of its own (the users window's,
// the receipt numbering's) and the programme import's commit, each losing the
// answer to its COMMIT after the server stored it: the program reports them
// stored, or says in its box that nobody can tell; never failed.
class TestLostAnswers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newUser();
    void rightTicked();
    void userDeleted();
    void numberingStart();
    void programmeImport();

private:
    // Runs the write with the answer to its COMMIT lost once the server has
    // stored it; false when the loss could not be arranged.
    bool withAnswerLost(const QString &table, const QString &events, const std::function<void()> &write);

    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestLostAnswers::initTestCase()
{
    QVERIFY(TestDatabase::open());
    const SQLDriver::Address address = SQLDriver::parseAddress(TestDatabase::address());
    proxy = std::make_unique<TcpProxy>(address.host, address.port);
    // The program reaches the server through the proxy from here on.
    QVERIFY(SQLDriver::connect(proxy->address(), TestDatabase::databaseName(), TestDatabase::user(),
                               TestDatabase::password()));
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("users", true, true));
    QVERIFY(user->grant("numeration", true, true));
    QVERIFY(user->grant("curriculums", true, true));
}

void TestLostAnswers::cleanupTestCase()
{
    SQLDriver::connect(TestDatabase::address(), TestDatabase::databaseName(), TestDatabase::user(),
                       TestDatabase::password());
}

bool TestLostAnswers::withAnswerLost(const QString &table, const QString &events, const std::function<void()> &write)
{
    if (!holdCommitsOn(table, events))
        return false;
    auto dropHold = qScopeGuard([table] { releaseCommitsOn(table); });
    AnswerLoser loser(proxy.get());
    loser.start();
    if (!loser.waitUntilHolding())
        return false;
    write();
    return loser.wait(20000) && loser.hasBroken();
}

// A user made in the users window: once stored, reported stored, so that the
// admin does not make the user again.
void TestLostAnswers::newUser()
{
    User created(QStringLiteral("Обрывова Ольга"), QStringLiteral("lost-answer-1"), QStringLiteral("Кассир"),
                 std::nullopt, std::nullopt, std::nullopt, -1);
    MessageRecorder boxes;
    bool reported = false;
    QVERIFY(withAnswerLost("users", "insert", [&] { reported = Users::instance()->create(created); }));

    const int stored = TestDatabase::value("select count(*) from users where fio = 'Обрывова Ольга'").toInt();
    QCOMPARE(stored, 1);
    if (boxes.lastTitle() != cannotTell) {
        QVERIFY2(reported, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
        QVERIFY(created.getId() > 0);
    }
}

// A right ticked in the users window's rights pane: the box shows what is
// stored.
void TestLostAnswers::rightTicked()
{
    User holder(QStringLiteral("Правова Инна"), QStringLiteral("lost-answer-2"), QStringLiteral("Кассир"), std::nullopt,
                std::nullopt, std::nullopt, -1);
    {
        const TestDatabase::SystemScope system;
        QVERIFY(Users::instance()->create(holder));
    }
    PermissionsTableModel rights;
    rights.setUser(holder);
    QVERIFY(rights.select());
    QVERIFY(rights.rowCount() > 0);
    const QModelIndex write = rights.index(0, PermissionsTableModel::WriteColumn);
    QCOMPARE(write.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    MessageRecorder boxes;
    QVERIFY(withAnswerLost("permissions", "update", [&] { rights.setData(write, Qt::Checked, Qt::CheckStateRole); }));

    const bool stored
        = TestDatabase::value(QStringLiteral("select bool_or(wr) from permissions where usr = %1").arg(holder.getId()))
              .toBool();
    QVERIFY(stored);
    if (boxes.lastTitle() != cannotTell)
        QVERIFY2(
            write.data(Qt::CheckStateRole).toInt() == int(Qt::Checked),
            qPrintable(QStringLiteral("the right is stored, the pane shows it unticked; box: ") + boxes.lastTitle()));
}

void TestLostAnswers::userDeleted()
{
    User doomed(QStringLiteral("Удаляемов Пётр"), QStringLiteral("lost-answer-3"), QStringLiteral("Кассир"),
                std::nullopt, std::nullopt, std::nullopt, -1);
    {
        const TestDatabase::SystemScope system;
        QVERIFY(Users::instance()->create(doomed));
    }
    MessageRecorder boxes;
    bool reported = false;
    QVERIFY(withAnswerLost("users", "delete", [&] { reported = Users::instance()->removeById(doomed.getId()); }));

    QCOMPARE(
        TestDatabase::value(QStringLiteral("select count(*) from users where id = %1").arg(doomed.getId())).toInt(), 0);
    if (boxes.lastTitle() != cannotTell)
        QVERIFY2(reported, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
}

// The number the next receipt gets, set in the numbering dialog.
void TestLostAnswers::numberingStart()
{
    const int shown = Receipts::instance()->getAvailableNumber();
    MessageRecorder boxes;
    Receipts::NumberingStore result = Receipts::NumberingStore::Failed;
    QVERIFY(withAnswerLost("receipt_num", "update",
                           [&] { result = Receipts::instance()->setAvailableNumber(shown + 500, shown); }));

    QCOMPARE(TestDatabase::value("select max(num) from receipt_num").toInt(), shown + 500);
    if (boxes.lastTitle() != cannotTell)
        QVERIFY2(result == Receipts::NumberingStore::Stored,
                 qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
}

// The programme import, whose COMMIT stores the file's lines.
void TestLostAnswers::programmeImport()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("programmes.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray("ID;Наименование;Вид;Объем;Форма\n931;Обрывная программа;о;1;ф\n")) > 0);
    }
    MessageRecorder boxes;
    QVERIFY(withAnswerLost("learning_progs", "insert", [&path] {
        FileDialogRecorder files({path});
        CurriculumsImportDialog dialog;
        dialog.import();
    }));

    QCOMPARE(TestDatabase::value("select count(*) from learning_progs where name = 'Обрывная программа'").toInt(), 1);
    QCOMPARE(boxes.count(), 1);
    if (boxes.lastTitle() != cannotTell)
        QVERIFY2(boxes.lastTitle() == QStringLiteral("Успех"),
                 qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
}

QTEST_MAIN(TestLostAnswers)
#include "tst_lostanswers.moc"

#include "commitbreaker.h"
#include "data/connectionfailure.h"
#include "data/numberdraw.h"
#include "data/serverrefusal.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "editors/curriculumsimportdialog.h"
#include "editors/positionswidget.h"
#include "filedialogrecorder.h"
#include "finance/receipts.h"
#include "records/persons.h"
#include "loggeduser.h"
#include "login/loginstatemanager.h"
#include "login/permissionstablemodel.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "modalscript.h"
#include "platform/networkwait.h"
#include "platform/settings.h"
#include "shell/connectionsettingsdialog.h"
#include "data/threadconnection.h"
#include "data/writekey.h"
#include "ownersession.h"
#include "slowcommits.h"
#include "tcpproxy.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString cannotTell = QStringLiteral("Нет связи с сервером");

// The program login's password after a rotation on the server.
const QString rotatedPassword = QStringLiteral("rotated0password");

// Holds the table of draws of one kind, so that a draw's step waits on the
// server's own connection; once one waits, ends those connections (a draw cut
// on the server) or lets go after a moment.
class DrawsHolder : public OwnerSession
{
public:
    enum class Then { EndDrawConnections, LetGoAfterAMoment };

    DrawsHolder(const QString &draws, Then then)
        : draws(draws)
        , then(then)
    {
    }

    bool hasActed() const { return acted; }

    static constexpr int momentMs = 1500;

protected:
    void work(QSqlQuery &query) override
    {
        query.exec(QStringLiteral("begin"));
        query.exec(QStringLiteral("lock table %1 in share mode").arg(draws));
        holdingNow();
        // The lock table is read as it is now, the activity view as it was at the transaction's start.
        acted = waitFor(query,
                        QStringLiteral("select count(*) from pg_locks where not granted and relation = '%1'::regclass")
                            .arg(draws),
                        true);
        if (acted && then == Then::EndDrawConnections)
            acted = query.exec(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_locks"
                                              " where not granted and relation = '%1'::regclass")
                                   .arg(draws));
        else if (acted)
            msleep(momentMs);
        query.exec(QStringLiteral("rollback"));
    }

private:
    const QString draws;
    const Then then;
    bool acted = false;
};

// Has the draws' commits wait for a standby that never comes (a step commits
// its draw, then waits to answer), and ends each draw process found so waiting:
// its draw is committed, its answer never sent. Puts the setting back as it
// ends, whatever happened.
class DrawsEndedOnDisk : public OwnerSession
{
public:
    int ended() const { return endedCount; }

protected:
    void work(QSqlQuery &query) override
    {
        const auto standby = [&query](const QString &setting) {
            return query.exec(QStringLiteral("alter system %1").arg(setting))
                   && query.exec(QStringLiteral("select pg_reload_conf()"));
        };
        // The suites' cluster commits without waiting, as the office's server does not: the draws' connections
        // opened from here on wait as there.
        if (!standby(QStringLiteral("set synchronous_standby_names = 'divivored_nobody'"))
            || !query.exec(QStringLiteral("alter role divivored_draws set synchronous_commit = on"))
            || !query.exec(QStringLiteral("select count(pg_terminate_backend(pid, 5000)) from pg_stat_activity"
                                          " where usename = 'divivored_draws'")))
            return;
        holdingNow();
        const QString waiting = QStringLiteral("select pid from pg_stat_activity where usename = 'divivored_draws'"
                                               " and wait_event = 'SyncRep'");
        // The first draw process to wait, then any sent anew for the same draw, for a moment.
        if (waitFor(query, QStringLiteral("select count(*) from (%1) w").arg(waiting), true)) {
            QDeadlineTimer moment(2000);
            while (!moment.hasExpired()) {
                if (query.exec(QStringLiteral("select count(pg_terminate_backend(pid, 5000)) from (%1) w").arg(waiting))
                    && query.next())
                    endedCount += query.value(0).toInt();
                msleep(50);
            }
        }
        query.exec(QStringLiteral("alter role divivored_draws reset synchronous_commit"));
        standby(QStringLiteral("reset synchronous_standby_names"));
    }

private:
    int endedCount = 0;
};

// A number drawn as the program draws it, of the kind the table of draws keeps.
std::optional<int> drawnByProgram(const QString &draws)
{
    if (draws == QLatin1String("drawn_receipt_numbers"))
        return Receipts::instance()->drawNumber();
    Person person;
    if (!Persons::instance()->assignBillNumber(person))
        return std::nullopt;
    return person.getBillNumber();
}

// How many draws of the kind the server keeps.
int drawsKept(const QString &draws)
{
    return TestDatabase::ownerValue(QStringLiteral("select count(*) from %1").arg(draws)).toInt();
}

QString drawCall(const QString &draws, const WriteKey &key)
{
    return (draws == QLatin1String("drawn_receipt_numbers") ? QStringLiteral("select get_new_receipt_number('%1')")
                                                              : QStringLiteral("select get_new_bill_number('%1')"))
        .arg(key.text());
}

// A draw sent on a connection of the session's own, opened as the program
// opens a thread's, whose answer nobody waits for: its server process, known
// once the draw is on its way.
class UnreadDraw : public QThread
{
public:
    explicit UnreadDraw(const QString &draws)
        : draws(draws)
    {
    }

    int process() { return sent.tryAcquire(1, 10000) ? pid : 0; }
    const WriteKey key;

protected:
    void run() override
    {
        const ThreadConnection connection;
        QSqlQuery query(SQLDriver::getDB());
        if (query.exec(QStringLiteral("select pg_backend_pid()")) && query.next())
            pid = query.value(0).toInt();
        sent.release();
        query.exec(drawCall(draws, key));
    }

private:
    const QString draws;
    QSemaphore sent;
    int pid = 0;
};

// A wait on a step of the server's own connection whose process stopped ends:
// the step gives up its answer after 8 s, which this leaves room for on a
// machine loaded past its cores, far below the stopper's own bound of a hang
// (60 s). The bound itself is the server's (server_link_ready), not timed here.
constexpr qint64 toldWithinMs = 30000;

// Stops (SIGSTOP) the draws' process that sleeps in a slowed step, standing for
// one stalled in the kernel or on a disk. It goes on when the case lets it, or
// after the bound of a hang, so that a case fails rather than hangs.
class StepStopper : public OwnerSession
{
public:
    int stopped() const { return pid.loadAcquire(); }
    void goOn() { release.release(); }

    // Whether the stopped process has ended, within half a minute (at once, once it goes on).
    bool ended() const
    {
        QDeadlineTimer bound(30000);
        while (!bound.hasExpired()) {
            if (TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity where pid = %1")
                                             .arg(stopped()))
                    .toInt()
                == 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

protected:
    void work(QSqlQuery &query) override
    {
        holdingNow();
        const QString sleeping = QStringLiteral("select coalesce(max(pid), 0) from pg_stat_activity"
                                                " where usename = 'divivored_draws' and datname = current_database()"
                                                " and wait_event = 'PgSleep'");
        if (waitFor(query, sleeping, true)) {
            const int sleeper = firstValue(query, sleeping);
            if (::kill(sleeper, SIGSTOP) == 0)
                pid.storeRelease(sleeper);
        }
        release.tryAcquire(1, 60000);
        if (stopped() > 0)
            ::kill(stopped(), SIGCONT);
    }

private:
    QAtomicInt pid;
    QSemaphore release;
};

// A draw of the same user at another workstation, on a connection of its own
// opened as the program opens a thread's: what the server answered, and how
// long it took.
struct DrawnElsewhere
{
    QSqlError error;
    qint64 waitedMs = 0;
};

DrawnElsewhere drawElsewhere(const QString &draws)
{
    DrawnElsewhere drawn;
    const std::unique_ptr<QThread> workstation(QThread::create([&drawn, &draws] {
        const ThreadConnection connection;
        QSqlQuery query(SQLDriver::getDB());
        QElapsedTimer waited;
        waited.start();
        if (!query.exec(drawCall(draws, WriteKey())))
            drawn.error = query.lastError();
        drawn.waitedMs = waited.elapsed();
    }));
    workstation->start();
    workstation->wait();
    return drawn;
}

NumberDraw::Kind kindOf(const QString &draws)
{
    return draws == QLatin1String("drawn_receipt_numbers") ? NumberDraw::Kind::Receipt : NumberDraw::Kind::Bill;
}

} // namespace

Q_DECLARE_METATYPE(CommitBreaker::Cut)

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
    void numberingStart_data();
    void numberingStart();
    void programmeImport_data();
    void programmeImport();
    void numberDrawCut_data();
    void numberDrawCut();
    void drawCutOnTheServerSaysSo_data();
    void drawCutOnTheServerSaysSo();
    void lostDrawIsOverBeforeItsAnswer_data();
    void lostDrawIsOverBeforeItsAnswer();
    void drawEndedAfterItsCommit_data();
    void drawEndedAfterItsCommit();
    void lostDrawOutlivesItsSession_data();
    void lostDrawOutlivesItsSession();
    void newPasswordSettlesTheKey_data();
    void newPasswordSettlesTheKey();
    void stalledDrawStep_data();
    void stalledDrawStep();
    void stalledCounterStep();

private:
    // Runs the write with the answer to its COMMIT lost once the server has
    // stored it; false when the loss could not be arranged.
    bool withAnswerLost(const QString &table, const QString &events, const std::function<void()> &write,
                        CommitBreaker::Cut cut = CommitBreaker::Cut::AfterCommit);

    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
};

void TestLostAnswers::initTestCase()
{
    QVERIFY(TestDatabase::open());
    proxy = std::make_unique<TcpProxy>();
    // The program reaches the server through the proxy from here on.
    QVERIFY(proxy->connectProgram());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("users", true, true));
    QVERIFY(user->grant("numeration", true, true));
    QVERIFY(user->grant("curriculums", true, true));
    QVERIFY(user->grant("ph_person", true, true));
}

void TestLostAnswers::cleanupTestCase()
{
    QVERIFY(TestDatabase::connectProgram());
}

bool TestLostAnswers::withAnswerLost(const QString &table, const QString &events, const std::function<void()> &write,
                                     CommitBreaker::Cut cut)
{
    if (!CommitHolder::holdCommitsOn(table, events))
        return false;
    auto dropHold = qScopeGuard([table] { CommitHolder::releaseCommitsOn(table); });
    // The server's answers are held back once the COMMIT waits, the COMMIT goes
    // on and stores the transaction, and then the connection is cut.
    CommitBreaker loser(cut, proxy.get());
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

void TestLostAnswers::numberingStart_data()
{
    QTest::addColumn<QString>("table");  // where the COMMIT is held
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("cut");
    QTest::newRow("answer lost after the commit") << "receipt_num" << "update" << int(CommitBreaker::Cut::AfterCommit);
    // The server's own step has set the counter inside the COMMIT, which then
    // dies: the change stands, and so must the answer.
    QTest::newRow("session ended after the server's step")
        << "receipt_number_starts" << "delete" << int(CommitBreaker::Cut::BackendEnded);
}

// The number the next receipt gets, set in the numbering dialog.
void TestLostAnswers::numberingStart()
{
    QFETCH(QString, table);
    QFETCH(QString, events);
    QFETCH(int, cut);
    const int shown = Receipts::instance()->getAvailableNumber().value_or(-1);
    MessageRecorder boxes;
    Receipts::NumberingStore result = Receipts::NumberingStore::Failed;
    QVERIFY(withAnswerLost(
        table, events, [&] { result = Receipts::instance()->setAvailableNumber(shown + 500, shown); },
        CommitBreaker::Cut(cut)));

    QCOMPARE(TestDatabase::value("select max(num) from receipt_num").toInt(), shown + 500);
    if (boxes.lastTitle() != cannotTell)
        QVERIFY2(result == Receipts::NumberingStore::Stored,
                 qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
}

void TestLostAnswers::programmeImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("externalId");
    QTest::addColumn<bool>("again"); // the file was imported before: nothing changes
    QTest::addColumn<CommitBreaker::Cut>("cut");
    QTest::addColumn<QString>("told"); // the closing box's title
    const QString stored = QStringLiteral("Успех");
    QTest::newRow("a new programme") << "Обрывная программа" << 931 << false << CommitBreaker::Cut::AfterCommit
                                     << stored;
    // The server journals no change, so it keeps no key: the run changed
    // nothing, whatever became of its COMMIT, as the server said before it.
    QTest::newRow("nothing changed") << "Неизменная программа" << 932 << true << CommitBreaker::Cut::AfterCommit
                                     << stored;
    // A checkpoint meanwhile changes nothing: nothing is asked by the run's id.
    QTest::newRow("nothing changed, checkpoint after")
        << "Непроверяемая программа" << 933 << true << CommitBreaker::Cut::Checkpointed << stored;
    QTest::newRow("nothing changed, the server gone after")
        << "Недоступная программа" << 935 << true << CommitBreaker::Cut::ServerGone << stored;
    // The run changed rows: nobody can tell while the server cannot be reached.
    QTest::newRow("a new programme, the server gone after")
        << "Неизвестная программа" << 936 << false << CommitBreaker::Cut::ServerGone << cannotTell;
    // Every open connection hangs in the relay, the program's own among them,
    // while new ones pass: the server can be asked, and tells.
    QTest::newRow("open connections hang, new ones pass")
        << "Зависшая программа" << 934 << false << CommitBreaker::Cut::WayHangs << stored;
}

// The programme import, whose COMMIT stores the file's lines.
void TestLostAnswers::programmeImport()
{
    QFETCH(QString, name);
    QFETCH(int, externalId);
    QFETCH(bool, again);
    QFETCH(CommitBreaker::Cut, cut);
    QFETCH(QString, told);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("programmes.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString lines =
            QStringLiteral("ID;Наименование;Вид;Объем;Форма\n%1;%2;о;1;ф\n").arg(externalId).arg(name);
        QVERIFY(file.write(lines.toUtf8()) > 0);
    }
    const auto import = [&path] {
        FileDialogRecorder files({path});
        CurriculumsImportDialog dialog;
        dialog.import();
    };
    if (again) {
        MessageRecorder first;
        import();
        QCOMPARE(first.lastTitle(), QStringLiteral("Успех"));
    }
    MessageRecorder boxes;
    // The seconds the notice on the screen says, each time it is drawn.
    QList<int> counted;
    NetworkWait::setObserver([&counted](const QString &notice) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            const auto *label = window->findChild<QLabel *>(QStringLiteral("networkWaitNotice"));
            if (!notice.isEmpty() && label)
                counted << label->text().section(QLatin1Char(' '), -2, -2).toInt();
        }
    });
    const auto forget = qScopeGuard([] { NetworkWait::setObserver({}); });
    QVERIFY(withAnswerLost("learning_progs", "insert or update", import, cut));
    // The relay passes again, and no connection hangs in it.
    proxy->setRefusing(false);
    proxy->cut();

    // One wait to the user however many calls it takes: the seconds count on from call to call, and a server
    // out of reach is asked about for the step's whole wait.
    QStringList said;
    for (const int seconds : qAsConst(counted))
        said << QString::number(seconds);
    QVERIFY2(std::is_sorted(counted.cbegin(), counted.cend()), qPrintable(said.join(QLatin1Char(' '))));
    if (cut == CommitBreaker::Cut::ServerGone)
        QVERIFY2(!counted.isEmpty() && counted.last() >= 2, qPrintable(said.join(QLatin1Char(' '))));

    QCOMPARE(TestDatabase::value("select count(*) from learning_progs where name = :n", {{":n", name}}).toInt(), 1);
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(!boxes.lastText().contains(QStringLiteral("не сохранил")), qPrintable(boxes.lastText()));
    QVERIFY2(boxes.lastTitle() == told, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
}

void TestLostAnswers::numberDrawCut_data()
{
    QTest::addColumn<QString>("draws");
    QTest::newRow("receipt number") << "drawn_receipt_numbers";
    QTest::newRow("bill number") << "drawn_bill_numbers";
}

// A draw whose answer is lost after the server drew: the number is the one the
// session drew, found once the connection is open again, and no other is drawn;
// no box says anything.
void TestLostAnswers::numberDrawCut()
{
    QFETCH(QString, draws);
    const int before = drawsKept(draws);
    MessageRecorder boxes;
    std::optional<int> number;
    QVERIFY(withAnswerLost(draws, "insert", [&] { number = drawnByProgram(draws); }));

    QVERIFY2(number, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(drawsKept(draws), before + 1);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from %1 where num = %2").arg(draws).arg(*number))
                 .toInt(),
             1);
}

void TestLostAnswers::drawCutOnTheServerSaysSo_data()
{
    numberDrawCut_data();
}

// The server's own connection of a draw is ended while the draw waits on it:
// the draw fails in the program's plain box, without the client library's
// words or the server's statements, and no number is spent.
void TestLostAnswers::drawCutOnTheServerSaysSo()
{
    QFETCH(QString, draws);
    const int before = drawsKept(draws);
    DrawsHolder holder(draws, DrawsHolder::Then::EndDrawConnections);
    holder.start();
    QVERIFY(holder.waitUntilHolding());
    MessageRecorder boxes;
    const std::optional<int> number = drawnByProgram(draws);
    QVERIFY(holder.wait(20000));
    QVERIFY(holder.hasActed());

    QVERIFY(!number);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Выдача номера на сервере прервалась: номер не выдан. Повторите действие"));
    QCOMPARE(drawsKept(draws), before);
}

void TestLostAnswers::lostDrawIsOverBeforeItsAnswer_data()
{
    numberDrawCut_data();
}

// A draw whose connection is lost while it still runs on the server (its step
// waits for its table on the server's own connection): the question for the
// lost draw's number ends the lost process and that step first, so that
// nothing is drawn after the answer. The step ends undrawn, and the answer is
// none; no number turns up once the table is free.
void TestLostAnswers::lostDrawIsOverBeforeItsAnswer()
{
    QFETCH(QString, draws);
    const int before = drawsKept(draws);
    DrawsHolder holder(draws, DrawsHolder::Then::LetGoAfterAMoment);
    holder.start();
    QVERIFY(holder.waitUntilHolding());
    UnreadDraw lost(draws);
    lost.start();
    const int process = lost.process();
    QVERIFY(process > 0);
    // The step waits on the server's own connection.
    QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity"
                                                                     " where usename = 'divivored_draws'"
                                                                     " and datname = current_database()"
                                                                     " and wait_event_type = 'Lock'"))
                                     .toInt()
                                 > 0,
                             10000);

    QSqlQuery asked(SQLDriver::getDB());
    QVERIFY2(asked.exec(QStringLiteral("select lost_draw('%1', '%2', %3)").arg(draws, lost.key.text()).arg(process))
                 && asked.next(),
             qPrintable(asked.lastError().text()));
    QVERIFY(asked.isNull(0));
    QVERIFY(lost.wait(20000));
    QVERIFY(holder.wait(20000));
    QVERIFY(holder.hasActed());
    QCOMPARE(drawsKept(draws), before);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from pg_stat_activity where pid = %1")
                                          .arg(process))
                 .toInt(),
             0);
}

void TestLostAnswers::drawEndedAfterItsCommit_data()
{
    numberDrawCut_data();
}

// The server's own connection of a draw ended after the draw's commit, as it
// waits to answer: the number was drawn, and it is the program's, without a
// box; never "not drawn" while the server holds it.
void TestLostAnswers::drawEndedAfterItsCommit()
{
    QFETCH(QString, draws);
    const int before = drawsKept(draws);
    DrawsEndedOnDisk ender;
    ender.start();
    QVERIFY(ender.waitUntilHolding());
    MessageRecorder boxes;
    const std::optional<int> number = drawnByProgram(draws);
    QVERIFY(ender.wait(20000));
    QVERIFY(ender.ended() > 0);

    QVERIFY2(number, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
    QCOMPARE(boxes.count(), 0);
    // The last of the draws made for it (a step sent anew drew once more).
    QVERIFY(drawsKept(draws) > before);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select num from %1 order by moment desc limit 1").arg(draws))
                 .toInt(),
             *number);
}

void TestLostAnswers::lostDrawOutlivesItsSession_data()
{
    numberDrawCut_data();
}

// A draw whose answer was lost with the server out of reach, the session then
// ended on the server (a recovery revokes every token): asked about before the
// login, the session's end is told and the draw kept, never taken for one that
// drew nothing; after the login the same draw is the number drawn then, given
// over to the new session (whose receipt or person may take it), and no other
// is drawn.
void TestLostAnswers::lostDrawOutlivesItsSession()
{
    QFETCH(QString, draws);
    const int before = drawsKept(draws);
    NumberDraw draw(kindOf(draws));
    MessageRecorder boxes;
    QVERIFY(withAnswerLost(
        draws, "insert", [&draw] { QVERIFY(!draw.number()); }, CommitBreaker::Cut::ServerGone));
    QCOMPARE(boxes.lastTitle(), cannotTell);
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("insert into session_revocations (user_id) values (%1)").arg(user->id())));
    proxy->setRefusing(false);

    QVERIFY(!draw.number());
    QTRY_COMPARE(boxes.lastTitle(), QStringLiteral("Сеанс завершён"));
    // The draw may have drawn: told after the login, never as nothing stored.
    QVERIFY2(boxes.lastText().contains(QStringLiteral("станет известно после входа"))
                 && !boxes.lastText().contains(QStringLiteral("не сохранено")),
             qPrintable(boxes.lastText()));
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("framework-suite")));
    const std::optional<int> number = draw.number();
    QVERIFY2(number, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
    QCOMPARE(drawsKept(draws), before + 1);
    QSqlQuery backend(SQLDriver::getDB());
    QVERIFY(backend.exec(QStringLiteral("select pg_backend_pid()")) && backend.next());
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from %1 d join session_backends b"
                                                     " on b.token = d.token where d.num = %2 and b.pid = %3")
                                          .arg(draws)
                                          .arg(*number)
                                          .arg(backend.value(0).toInt()))
                 .toInt(),
             1);
}

void TestLostAnswers::newPasswordSettlesTheKey_data()
{
    QTest::addColumn<QStringList>("typed"); // the passwords typed in the connection settings; none: cancelled
    QTest::newRow("the new password") << QStringList{rotatedPassword};
    QTest::newRow("a wrong one, then the new one") << QStringList{QStringLiteral("not-the-password"), rotatedPassword};
    QTest::newRow("cancelled") << QStringList();
}

// A reference editor's write whose answer was lost ("Нет связи с сервером":
// the server stored it and then could not be reached), and meanwhile the
// program login's password changed on the server. The same OK is refused for
// the password: the connection settings open over the dialog, the server,
// database and user the connection's and the password field empty. With the
// new password the connection opens and the same write is asked about by its
// key: found stored, and stored once. A wrong password is said and asked for
// again. Cancelled, the dialog keeps its input and key, and its same OK
// settles the write once the password holds again.
void TestLostAnswers::newPasswordSettlesTheKey()
{
    QFETCH(QStringList, typed);
    const QString name = QStringLiteral("Переподключённый кладовщик %1").arg(typed.size());
    const QString login = TestDatabase::user();
    const QString before = TestDatabase::password();
    const auto settings = Settings::open(Settings::Store::Velm);
    const QMap<QString, QString> stored{{QStringLiteral("address"), proxy->address()},
                                        {QStringLiteral("database"), TestDatabase::databaseName()},
                                        {QStringLiteral("user"), login},
                                        {QStringLiteral("password"), before}};
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        settings->setValue(it.key(), it.value());
    // As the main window does.
    ConnectionFailure::setPasswordRenewal(&ConnectionSettingsDialog::renewRefusedPassword);
    const auto putBack = qScopeGuard([&] {
        ConnectionFailure::setPasswordRenewal({});
        TestDatabase::runAsOwner(QStringLiteral("alter role %1 password '%2'").arg(login, before));
        for (const QString &key : stored.keys())
            settings->remove(key);
        proxy->setRefusing(false);
        proxy->cut();
        proxy->connectProgram();
    });
    QVERIFY(user->grant("positions", true, true));
    QVERIFY(CommitHolder::holdCommitsOn(QStringLiteral("positions"), QStringLiteral("insert")));
    const auto dropHold = qScopeGuard([] { CommitHolder::releaseCommitsOn(QStringLiteral("positions")); });
    CommitBreaker loser(CommitBreaker::Cut::ServerGone, proxy.get());
    loser.start();
    QVERIFY(loser.waitUntilHolding());

    MessageRecorder boxes;
    PositionsWidget window;
    bool lost = false;
    bool keptOpen = false;
    bool closed = false;
    QString kept;
    QVector<bool> keptFields; // whether the settings showed the server, database and user fixed
    QVector<QString> shownPasswords;
    std::unique_ptr<ModalScript> settingsShown;
    ModalDriver driver;
    driver.onNextModal([&](QWidget *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        QPushButton *ok
            = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        field->setText(name);
        ok->click();
        lost = dialog->isVisible() && loser.wait(20000) && loser.hasBroken();
        // The password rotated, and the server reached again.
        TestDatabase::runAsOwner(QStringLiteral("alter role %1 password '%2'").arg(login, rotatedPassword));
        proxy->setRefusing(false);
        QList<ModalDriver::Action> answers;
        for (const QString &password : typed) {
            answers << [&, password](QWidget *settingsDialog) {
                for (const char *fixed : {"addr", "db", "user"})
                    keptFields << settingsDialog->findChild<QLineEdit *>(QLatin1String(fixed))->isReadOnly();
                auto *passwordField = settingsDialog->findChild<QLineEdit *>(QStringLiteral("passw"));
                shownPasswords << passwordField->text();
                passwordField->setText(password);
                settingsDialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            };
        }
        if (typed.isEmpty())
            answers << [](QWidget *settingsDialog) { static_cast<QDialog *>(settingsDialog)->reject(); };
        settingsShown = std::make_unique<ModalScript>(answers);
        ok->click();
        keptOpen = dialog->isVisible();
        kept = field->text();
        if (keptOpen) {
            // The password the connection has holds again on the server.
            TestDatabase::runAsOwner(QStringLiteral("alter role %1 password '%2'").arg(login, before));
            ok->click();
        }
        closed = !dialog->isVisible();
        if (!closed)
            static_cast<QDialog *>(dialog)->reject();
    });
    window.handleAdd();
    QVERIFY(driver.acted());
    QVERIFY(lost);

    QVERIFY(settingsShown);
    QCOMPARE(settingsShown->answered, typed.isEmpty() ? 1 : typed.size());
    QCOMPARE(settingsShown->unexpected, 0);
    QCOMPARE(keptFields, QVector<bool>(typed.size() * 3, true));
    QCOMPARE(shownPasswords, QVector<QString>(typed.size(), QString()));
    QCOMPARE(keptOpen, typed.isEmpty());
    QCOMPARE(kept, name);
    QVERIFY(closed);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from positions where name = '%1'").arg(name))
                 .toInt(),
             1);
    QCOMPARE(settings->value(QStringLiteral("password")).toString(), typed.isEmpty() ? before : rotatedPassword);

    QStringList titles;
    for (const Messages::Shown &box : boxes.shown()) {
        titles << box.title;
        if (box.title == QLatin1String("Ошибка"))
            QVERIFY2(box.text.startsWith(QStringLiteral("Не удалось подключиться к БД: ")), qPrintable(box.text));
    }
    // The refused password, and each wrong one typed after it.
    QStringList expected{cannotTell, QStringLiteral("Ошибка")};
    for (int wrong = 1; wrong < typed.size(); ++wrong)
        expected << QStringLiteral("Ошибка");
    QCOMPARE(titles, expected);
}

void TestLostAnswers::stalledDrawStep_data()
{
    QTest::addColumn<QString>("draws");
    QTest::addColumn<bool>("continued"); // the stopped process goes on; else it is asked to end while stopped
    // Asked again from a session of the user's anew: the program's connection
    // ended meanwhile, and the user logged in again.
    QTest::addColumn<bool>("anew");
    QTest::newRow("receipt number, the process goes on") << "drawn_receipt_numbers" << true << false;
    QTest::newRow("receipt number, the process ended") << "drawn_receipt_numbers" << false << false;
    QTest::newRow("bill number, the process goes on") << "drawn_bill_numbers" << true << false;
    QTest::newRow("bill number, the process ended") << "drawn_bill_numbers" << false << false;
    QTest::newRow("receipt number, asked from a new session") << "drawn_receipt_numbers" << false << true;
}

// A draw's process on the server's own connection stops inside its step's
// commit: the draw is given up within the bound and told as one nobody can
// tell yet, the server's process standing still (not the network), kept with
// its key; meanwhile the user's draw at another
// workstation, which waits for the stopped one's turn, fails within the bound
// in a sentence that says what holds it and what to do. Asked again while the
// process is stopped, it is not known yet again, never "drew nothing". Once
// the process has gone on, or ended, the same draw settles it once: the number
// the stopped step drew, or a new one when it drew nothing. So too when the
// draw is asked about from a new session of the user's, the process it was
// sent on gone: the step's process is still there, and may still draw.
void TestLostAnswers::stalledDrawStep()
{
    QFETCH(QString, draws);
    QFETCH(bool, continued);
    QFETCH(bool, anew);
    const int before = drawsKept(draws);
    auto slow = std::make_unique<SlowCommits>(draws, QStringLiteral("insert"));
    QVERIFY(slow->isMade());
    StepStopper stopper;
    stopper.start();
    QVERIFY(stopper.waitUntilHolding());
    const auto goOn = qScopeGuard([&stopper] {
        stopper.goOn();
        stopper.wait();
    });
    NumberDraw draw(kindOf(draws));
    MessageRecorder boxes;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!draw.number());
    QVERIFY2(waited.elapsed() < toldWithinMs, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(stopper.stopped() > 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), cannotTell);
    // The server's process stands still, not the network.
    QVERIFY2(boxes.lastText().startsWith(QStringLiteral("Процесс сервера БД, который выполнял запись, не отвечает"))
                 && boxes.lastText().contains(QStringLiteral("Введённое осталось на месте")),
             qPrintable(boxes.lastText()));
    QVERIFY(draw.untold());

    const DrawnElsewhere elsewhere = drawElsewhere(draws);
    QVERIFY2(elsewhere.waitedMs < toldWithinMs, qPrintable(QString::number(elsewhere.waitedMs)));
    QCOMPARE(elsewhere.error.nativeErrorCode(), QStringLiteral("DV003"));
    QCOMPARE(ServerRefusal::sentence(elsewhere.error.nativeErrorCode(), elsewhere.error.text()),
             QStringLiteral("Номер не выдан: нумерацию держит процесс сервера, который выдаёт номера и не отвечает. "
                            "Повторите действие; если так и останется, администратору нужно выполнить "
                            "db/office recover — она завершит остановившийся процесс"));

    if (anew) {
        QSqlQuery backend(SQLDriver::getDB());
        QVERIFY(backend.exec(QStringLiteral("select pg_backend_pid()")) && backend.next());
        QVERIFY(TestDatabase::runAsOwner(
            QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(backend.value(0).toInt())));
        QVERIFY(TcpProxy::endArrives(SQLDriver::currentDB()));
        QVERIFY(LoginStateManager::instance()->login(QStringLiteral("framework-suite")));
    }
    if (!continued) {
        waited.restart();
        QVERIFY(!draw.number());
        QVERIFY2(waited.elapsed() < toldWithinMs, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.lastTitle(), cannotTell);
        QVERIFY(draw.untold());
        // Nothing drawn anew while the stopped step may still draw.
        QCOMPARE(drawsKept(draws), before);
    }
    stopper.goOn();
    QVERIFY(stopper.ended());
    slow.reset();
    // Asked to end while stopped, it ended as it went on, its draw undone; else it drew.
    QCOMPARE(drawsKept(draws), before + (continued ? 1 : 0));

    const std::optional<int> number = draw.number();
    QVERIFY2(number, qPrintable(boxes.lastTitle() + QLatin1String(": ") + boxes.lastText()));
    QCOMPARE(boxes.count(), continued ? 1 : 2);
    QVERIFY(!draw.untold());
    QCOMPARE(drawsKept(draws), before + 1);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from %1 where num = %2").arg(draws).arg(*number))
                 .toInt(),
             1);
}

// The receipt counter's change, made on the server's own connection as its
// write commits, meets the draws' process stopped inside its commit: the
// write is told within the bound as one nobody can tell yet, never as stored
// or as storing nothing; the change stands once the process goes on.
void TestLostAnswers::stalledCounterStep()
{
    const int shown = Receipts::instance()->getAvailableNumber().value_or(-1);
    QVERIFY(shown > 0);
    auto slow = std::make_unique<SlowCommits>(QStringLiteral("receipt_num"), QStringLiteral("update"));
    QVERIFY(slow->isMade());
    StepStopper stopper;
    stopper.start();
    QVERIFY(stopper.waitUntilHolding());
    const auto goOn = qScopeGuard([&stopper] {
        stopper.goOn();
        stopper.wait();
    });
    MessageRecorder boxes;
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(Receipts::instance()->setAvailableNumber(shown + 700, shown), Receipts::NumberingStore::Failed);
    QVERIFY2(waited.elapsed() < toldWithinMs, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(stopper.stopped() > 0);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), cannotTell);

    stopper.goOn();
    QVERIFY(stopper.ended());
    slow.reset();
    QCOMPARE(TestDatabase::value("select max(num) from receipt_num").toInt(), shown + 700);
}

QTEST_MAIN(TestLostAnswers)
#include "tst_lostanswers.moc"

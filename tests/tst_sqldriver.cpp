#include "data/safesqlquery.h"
#include "data/connectdeadline.h"
#include "data/sqldriver.h"
#include "data/transaction.h"
#include "data/users.h"
#include "messagerecorder.h"
#include "ownersession.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

// The connection and the query wrapper against the real server.
class TestSqlDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesAddress_data();
    void parsesAddress();
    void connectsAndReconnects();
    void refusesWrongLogin();
    void sessionTimeZoneFollowsWorkstation();
    void failedStatementShowsOneBox();
    void failedDirectStatementShowsTextUnchanged();
    void serverRuleShowsItsSentence_data();
    void serverRuleShowsItsSentence();
    void nullBindingLeavesPlaceholderEmpty();
    void passwordsAreMasked();
    void placeholdersReplacedInNameOrder();
    void failedFinderHasNoRows();
    void emptyDriverErrorSaidInRussian_data();
    void emptyDriverErrorSaidInRussian();
    void secretLeavesNoGaps_data();
    void secretLeavesNoGaps();
    void valuesAreNotSubstitutedAgain();
    void nestedTransactionIsRefused();
    void endedSessionReopensBeforeNextStatement();
    void sessionEndedAsStatementLeavesRunsItOnce_data();
    void sessionEndedAsStatementLeavesRunsItOnce();
    void lostConnectionInsideTransactionStaysLost();
    void refusedSessionSettingIsNotKept();
    void connectAttemptsTimeOut();
    void readLostIsToldInTheProgramsWords();
    void unreachableServerIsToldByItsReason_data();
    void unreachableServerIsToldByItsReason();
};

namespace {
// Ends the program's server process from the server side once it runs a statement that sleeps.
class EndedWhileRunning : public OwnerSession
{
public:
    explicit EndedWhileRunning(int pid)
        : pid(pid)
    {
    }

    bool hasEnded() const { return ended; }

protected:
    void work(QSqlQuery &query) override
    {
        holdingNow();
        // The login's statements stay out of the activity view; what it waits for does not.
        ended = waitFor(query,
                        QStringLiteral("select count(*) from pg_stat_activity where pid = %1"
                                       " and wait_event = 'PgSleep'")
                            .arg(pid),
                        true)
                && firstValue(query, QStringLiteral("select pg_terminate_backend(%1, 5000)::integer").arg(pid)) == 1;
    }

private:
    const int pid;
    bool ended = false;
};

// Ends the program's session from the server side, as a restart would.
int killProgramSession()
{
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    if (pid <= 0 || !TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)))
        return -1;
    return pid;
}
}

void TestSqlDriver::initTestCase()
{
    // Before the first connect the connection exists but is invalid and closed.
    QVERIFY(!SQLDriver::getDB().isValid());
    QVERIFY(!SQLDriver::getDB().isOpen());
    QVERIFY(TestDatabase::open());
    // The failures below are made on temporary tables of the program's session.
    QVERIFY(TestDatabase::lendTemporaryTables());
}

void TestSqlDriver::parsesAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host alone") << "127.0.0.1" << "127.0.0.1" << 5432;
    QTest::newRow("host and port") << "127.0.0.1:5433" << "127.0.0.1" << 5433;
    QTest::newRow("empty port") << "127.0.0.1:" << "127.0.0.1" << 0;
    QTest::newRow("port not a number") << "db.local:abc" << "db.local" << 0;
    QTest::newRow("rest ignored") << "127.0.0.1:5433:9" << "127.0.0.1" << 5433;
    QTest::newRow("empty address") << "" << "" << 5432;
    QTest::newRow("port alone") << ":6000" << "" << 6000;
}

void TestSqlDriver::parsesAddress()
{
    QFETCH(QString, address);
    const SQLDriver::Address parsed = SQLDriver::parseAddress(address);
    QTEST(parsed.host, "host");
    QTEST(parsed.port, "port");
}

void TestSqlDriver::connectsAndReconnects()
{
    QSqlDatabase &db = SQLDriver::getDB();
    QVERIFY(db.isOpen());
    QCOMPARE(db.connectionName(), QString::fromLatin1(QSqlDatabase::defaultConnection));
    QCOMPARE(db.driverName(), QStringLiteral("QPSQL7"));
    QCOMPARE(&SQLDriver::getDB(), &db); // the object itself, not a copy

    db.close();
    QVERIFY(!db.isOpen());
    SQLDriver::reconnect();
    QVERIFY(SQLDriver::getDB().isOpen());
    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select 1")));
}

void TestSqlDriver::refusesWrongLogin()
{
    QSqlDatabase &db = SQLDriver::getDB();
    const QString goodPassword = db.password();
    db.close();
    db.setPassword(goodPassword + QStringLiteral("-wrong"));
    SQLDriver::reconnect();
    QVERIFY(!db.isOpen());
    QVERIFY(!db.lastError().text().isEmpty());

    db.setPassword(goodPassword);
    SQLDriver::reconnect();
    QVERIFY(db.isOpen());
}

void TestSqlDriver::sessionTimeZoneFollowsWorkstation()
{
    SafeSqlQuery query;
    QVERIFY(query.safeExec(QStringLiteral("select current_date, localtimestamp")));
    QVERIFY(query.next());
    // Both sides agree on the wall clock, so a date bound as a moment means its own day.
    const QDateTime serverNow = query.value(1).toDateTime();
    QVERIFY(qAbs(serverNow.secsTo(QDateTime::currentDateTime())) < 120);
}

void TestSqlDriver::serverRuleShowsItsSentence_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // all of it, or for "SQL error" a part
    QTest::newRow("a rule of the server's") << "do $$ begin raise exception using errcode = 'check_violation', "
                                               "message = 'Эта квитанция уже возвращена'; end $$"
                                            << "Ошибка" << "Эта квитанция уже возвращена";
    QTest::newRow("a table's check") << "insert into checked values (-1)" << "SQL error" << "checked_v_check";
    QTest::newRow("another error of a rule") << "do $$ begin raise exception using errcode = 'insufficient_privilege', "
                                                "message = 'Нет права'; end $$"
                                             << "SQL error" << "Нет права";
}

// A rule of the server's own that refuses a write is told in its own sentence,
// without the functions it passed through; any other failure keeps the "SQL
// error" box with the server's whole text.
void TestSqlDriver::serverRuleShowsItsSentence()
{
    QFETCH(QString, statement);
    QFETCH(QString, title);
    QFETCH(QString, text);
    SafeSqlQuery setup;
    if (statement.contains(QLatin1String("checked")))
        QVERIFY(setup.safeExec(QStringLiteral("create temp table checked(v int check (v > 0))")));
    MessageRecorder boxes;
    SafeSqlQuery query;
    QVERIFY(!query.safeExec(statement));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), title);
    if (title == QLatin1String("SQL error"))
        QVERIFY2(boxes.lastText().contains(text), qPrintable(boxes.lastText()));
    else
        QCOMPARE(boxes.lastText(), text);
}

void TestSqlDriver::failedStatementShowsOneBox()
{
    // A row still referenced elsewhere cannot go: the server refuses the delete.
    SafeSqlQuery setup;
    QVERIFY(setup.safeExec(QStringLiteral("create temp table owners(id int primary key)")));
    QVERIFY(setup.safeExec(QStringLiteral("create temp table things(owner int references owners)")));
    QVERIFY(setup.safeExec(QStringLiteral("insert into owners values (7); insert into things values (7)")));

    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("delete from owners where id = :id"));
    query.bindValue(QStringLiteral(":id"), 7);
    QVERIFY(!query.safeExec());

    QCOMPARE(boxes.count(), 1);
    const Messages::Shown box = boxes.shown().first();
    QCOMPARE(box.kind, Messages::Kind::Critical);
    QCOMPARE(box.title, QStringLiteral("SQL error"));
    // The driver's text (itself several lines) sits between the two fixed parts.
    const QString prefix = QStringLiteral("Не удалось выполнить запрос к БД: ");
    const QString suffix = QStringLiteral("\n Запрос: delete from owners where id = 7");
    QVERIFY(box.text.startsWith(prefix));
    QVERIFY(box.text.endsWith(suffix));
    const QString driverText = box.text.mid(prefix.size(), box.text.size() - prefix.size() - suffix.size());
    QVERIFY(driverText.contains(QStringLiteral("things_owner_fkey")));

    SafeSqlQuery count;
    QVERIFY(count.safeExec(QStringLiteral("select count(*) from owners")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

void TestSqlDriver::failedDirectStatementShowsTextUnchanged()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    const QString text = QStringLiteral("select :x from nowhere");
    QVERIFY(!query.safeExec(text));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("\n Запрос: ") + text));
}

void TestSqlDriver::nullBindingLeavesPlaceholderEmpty()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update missing set name=:name, code=:code where id=:id"));
    query.bindValue(QStringLiteral(":name"), QVariant(QVariant::String));
    query.bindValue(QStringLiteral(":code"), QStringLiteral("0150"));
    query.bindValue(QStringLiteral(":id"), 3);
    QVERIFY(!query.safeExec());
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("Запрос: update missing set name=, code=0150 where id=3")));
}

void TestSqlDriver::passwordsAreMasked()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select * from missing where pass = :password and id = :id"));
    query.bindValue(QStringLiteral(":password"), QStringLiteral("secret-1"));
    query.bindValue(QStringLiteral(":id"), 4);
    QVERIFY(!query.safeExec());
    QVERIFY(!boxes.lastText().contains(QStringLiteral("secret-1")));
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("where pass = *** and id = 4")));
}

void TestSqlDriver::placeholdersReplacedInNameOrder()
{
    // Plain replacement in name order: ":rv" also lands inside ":rvo".
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update missing set rv=:rv,rv_0=:rvo where id=:id"));
    query.bindValue(QStringLiteral(":rv"), 5);
    query.bindValue(QStringLiteral(":rvo"), 7);
    query.bindValue(QStringLiteral(":id"), 1);
    QVERIFY(!query.safeExec());
    QVERIFY(boxes.lastText().endsWith(QStringLiteral("rv=5,rv_0=5o where id=1")));
}

void TestSqlDriver::failedFinderHasNoRows()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select id from missing where id = :id"));
    query.bindValue(QStringLiteral(":id"), 1);
    query.safeExec();
    QVERIFY(!query.next());
    QCOMPARE(boxes.count(), 1);

    // The connection stays usable after the failure.
    QVERIFY(query.safeExec(QStringLiteral("select 42")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 42);
    QCOMPARE(boxes.count(), 1);
}

// A failure that carries no driver text (the connection is gone) is named in
// the box's own language.
void TestSqlDriver::emptyDriverErrorSaidInRussian_data()
{
    QTest::addColumn<QString>("driverError");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << "" << "нет соединения с сервером";
    QTest::newRow("blanks") << " \n " << "нет соединения с сервером";
    QTest::newRow("the driver's own") << "server closed the connection" << "server closed the connection";
}

void TestSqlDriver::emptyDriverErrorSaidInRussian()
{
    QFETCH(QString, driverError);
    QFETCH(QString, shown);
    MessageRecorder boxes;
    SafeSqlQuery::reportFailure(driverError, QString(), QStringLiteral("select 1"), {});
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Не удалось выполнить запрос к БД: %1\n Запрос: select 1").arg(shown));
}

void TestSqlDriver::secretLeavesNoGaps_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("one letter") << "a";
    QTest::newRow("a word of the message") << "syntax";
    QTest::newRow("with a quote") << "it's";
}

// The server quotes the value it could not take; only that quoted value is
// hidden, and the excerpt of the statement as the driver sent it is left out.
void TestSqlDriver::secretLeavesNoGaps()
{
    QFETCH(QString, secret);
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select :password::integer, :id"));
    query.bindValue(QStringLiteral(":password"), secret);
    query.bindValue(QStringLiteral(":id"), 4);
    QVERIFY(!query.safeExec());
    QCOMPARE(boxes.count(), 1);
    const QString text = boxes.lastText();
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось выполнить запрос к БД: ")), qPrintable(text));
    // The clusters answer in Russian.
    QVERIFY2(text.contains(QStringLiteral("неверный синтаксис для типа integer: \"***\"")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("LINE ")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('"') + secret + QLatin1Char('"')), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1Char('\'') + QString(secret).replace("'", "''") + QLatin1Char('\'')),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("\n Запрос: select ***::integer, 4")));
}

// Each placeholder is replaced once, where it stands in the statement: a value
// that looks like another placeholder stays as it is.
void TestSqlDriver::valuesAreNotSubstitutedAgain()
{
    MessageRecorder boxes;
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update missing set a=:a, b=:b"));
    query.bindValue(QStringLiteral(":a"), QStringLiteral(":b"));
    query.bindValue(QStringLiteral(":b"), 7);
    QVERIFY(!query.safeExec());
    QVERIFY2(boxes.lastText().endsWith(QStringLiteral("Запрос: update missing set a=:b, b=7")),
             qPrintable(boxes.lastText()));
}

void TestSqlDriver::nestedTransactionIsRefused()
{
    QVERIFY(QSqlQuery(SQLDriver::getDB()).exec(QStringLiteral("create temp table nested(id int)")));
    MessageRecorder boxes;
    {
        Transaction outer;
        QVERIFY(outer.isOpen());
        SafeSqlQuery insert;
        QVERIFY(insert.safeExec(QStringLiteral("insert into nested values (1)")));
        {
            Transaction inner;
            QVERIFY(!inner.isOpen());
            QVERIFY(!inner.commit());
        }
        // The outer one is still open: its work is not committed by the inner
        // one, and no box waits inside it.
        QVERIFY(SQLDriver::inTransaction());
        QCOMPARE(boxes.count(), 0);
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from nested")).toInt(), 0);
    QVERIFY(!SQLDriver::inTransaction());
    Transaction next;
    QVERIFY(next.isOpen());
    QVERIFY(next.commit());
}

// A session the server ended while the program was idle (a restart, an
// administrator) has said so on the connection: the next statement finds it
// ended, opens a fresh session with the time zone and the session settings
// again and runs, without a box.
void TestSqlDriver::endedSessionReopensBeforeNextStatement()
{
    QVERIFY(SQLDriver::setSessionSetting(QStringLiteral("app.mark"), QStringLiteral("12")));
    const QString zone = TestDatabase::value(QStringLiteral("select current_setting('TimeZone')")).toString();
    const int killed = killProgramSession();
    QVERIFY(killed > 0);

    MessageRecorder boxes;
    SafeSqlQuery next;
    QVERIFY(next.safeExec(QStringLiteral("select pg_backend_pid(), current_setting('TimeZone'), "
                                         "current_setting('app.mark')")));
    QVERIFY(next.next());
    QVERIFY(next.value(0).toInt() != killed);
    QCOMPARE(next.value(1).toString(), zone);
    QCOMPARE(next.value(2).toString(), QStringLiteral("12"));
    QCOMPARE(boxes.count(), 0);
}

void TestSqlDriver::sessionEndedAsStatementLeavesRunsItOnce_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("stored");
    QTest::newRow("a read") << "select pg_backend_pid(), current_setting('app.mark')" << 0;
    QTest::newRow("a write") << "insert into districts (name) values ('Заречный') returning 0, current_setting('app.mark')"
                             << 1;
}

// The server ends the session after the statement's query was made and before
// it is sent (a restart as the user clicks): nothing of it ran, so it runs once
// on the connection opened again, for the same session, without a box.
void TestSqlDriver::sessionEndedAsStatementLeavesRunsItOnce()
{
    QFETCH(QString, statement);
    QFETCH(int, stored);
    const QString count = QStringLiteral("select count(*) from districts where name = 'Заречный'");
    const int before = TestDatabase::value(count).toInt();
    QVERIFY(SQLDriver::setSessionSetting(QStringLiteral("app.mark"), QStringLiteral("13")));
    MessageRecorder boxes;
    SafeSqlQuery next;
    const int killed = killProgramSession();
    QVERIFY(killed > 0);
    QVERIFY(next.execute(statement, {}));
    QVERIFY(next.next());
    QVERIFY(next.value(0).toInt() != killed);
    QCOMPARE(next.value(1).toString(), QStringLiteral("13"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(TestDatabase::value(count).toInt(), before + stored);
}

// Work of a transaction whose session was lost is gone: the rest of it must
// fail too, never run on a fresh session outside the transaction.
void TestSqlDriver::lostConnectionInsideTransactionStaysLost()
{
    const int before = TestDatabase::value(QStringLiteral("select count(*) from districts")).toInt();
    MessageRecorder boxes;
    {
        Transaction transaction;
        QVERIFY(transaction.isOpen());
        SafeSqlQuery first;
        QVERIFY(first.safeExec(QStringLiteral("insert into districts (name) values ('Первый')")));
        QVERIFY(killProgramSession() > 0);
        SafeSqlQuery second;
        QVERIFY(!second.safeExec(QStringLiteral("insert into districts (name) values ('Второй')")));
        SafeSqlQuery third;
        QVERIFY(!third.safeExec(QStringLiteral("insert into districts (name) values ('Третий')")));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!transaction.commit());
    }
    // Once the transaction has ended, the first failure's box says that the
    // connection broke and nothing of the write was stored; the statements that
    // failed after it failed for it and say nothing more.
    QVERIFY(boxes.count() >= 1);
    QCOMPARE(boxes.shown().first().text,
             QStringLiteral("Связь с сервером прервалась во время записи, и сервер её не сохранил. "
                            "Ничего не сохранено: повторите то же действие."));
    QCOMPARE(TestDatabase::value(QStringLiteral("select count(*) from districts")).toInt(), before);
    SafeSqlQuery after;
    QVERIFY(after.safeExec(QStringLiteral("select 1")));
}

// A setting the server did not take (here: inside a failed transaction) is not
// re-applied on the next session, so the audit triggers keep naming the user
// who is still logged in.
void TestSqlDriver::refusedSessionSettingIsNotKept()
{
    MessageRecorder boxes;
    const User kept = TestUsers::create(QStringLiteral("Оставшийся"), QStringLiteral("kept-pass"));
    const User refused = TestUsers::create(QStringLiteral("Отвергнутый"), QStringLiteral("refused-pass"));
    QVERIFY(kept.getId() > 0 && refused.getId() > 0);
    QVERIFY(SQLDriver::setSessionSetting(QStringLiteral("app.mark"), QString::number(kept.getId())));
    {
        Transaction failed;
        QVERIFY(failed.isOpen());
        SafeSqlQuery failing;
        QVERIFY(!failing.safeExec(QStringLiteral("select 1 / 0")));
        QVERIFY(!SQLDriver::setSessionSetting(QStringLiteral("app.mark"), QString::number(refused.getId())));
    }
    QCOMPARE(boxes.count(), 1);
    QVERIFY(killProgramSession() > 0);
    QCOMPARE(TestDatabase::value(QStringLiteral("select current_setting('app.mark')")).toInt(), kept.getId());
}

// The client library counts a try's whole seconds from the start of the
// current second, so that it may run almost one past them: a try is given a
// second less than what is left of the step's wait, and at least the
// library's least.
void TestSqlDriver::connectAttemptsTimeOut()
{
    QVERIFY(SQLDriver::getDB().connectOptions().contains(QStringLiteral("connect_timeout=%1").arg(
        ConnectDeadline::tryingSeconds(SQLDriver::connectTimeout * 1000))));
    QVERIFY(SQLDriver::connectTimeout > 0 && SQLDriver::connectTimeout <= 10);
    for (const int left : {SQLDriver::connectTimeout * 1000, 3999, ConnectDeadline::shortestTry}) {
        const int seconds = ConnectDeadline::tryingSeconds(left);
        QVERIFY2((seconds + 1) * 1000 <= left, qPrintable(QString::number(left)));
        QVERIFY(seconds >= ConnectDeadline::shortestWait);
    }
}

// A read whose connection the server drops while it runs is told in the
// program's own words, once: never the client library's (its hint indented and
// said twice), the driver's or the statement. The next statement goes on.
void TestSqlDriver::readLostIsToldInTheProgramsWords()
{
    const int pid = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    QVERIFY(pid > 0);
    MessageRecorder boxes;
    EndedWhileRunning ender(pid);
    ender.start();
    QVERIFY(ender.waitUntilHolding());
    SafeSqlQuery read;
    QVERIFY(!read.safeExec(QStringLiteral("select pg_sleep(10)")));
    QVERIFY(ender.wait(15000));
    QVERIFY(ender.hasEnded());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Связь с сервером прервалась во время запроса. Повторите то же действие."));
    SafeSqlQuery next;
    QVERIFY(next.safeExec(QStringLiteral("select 1")));
    QCOMPARE(boxes.count(), 1);
}

// A server that cannot be reached is told by the client library's reason
// alone, in whatever language the library speaks: its first line, without the
// server it tried (the host and port it opens with), its indented hint, or the
// same again for another address. A refused connection's reason is the C
// library's own words for it, in the same language.
void TestSqlDriver::unreachableServerIsToldByItsReason_data()
{
    QTest::addColumn<QByteArray>("language");
    for (const char *language : {"en", "ru", "de", "fr", "ja", "zh_CN"})
        QTest::newRow(language) << QByteArray(language);
}

void TestSqlDriver::unreachableServerIsToldByItsReason()
{
    QFETCH(QByteArray, language);
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string characters = std::setlocale(LC_CTYPE, nullptr);
    const QByteArray spoken = qgetenv("LANGUAGE");
    const auto restore = qScopeGuard([&] {
        qputenv("LANGUAGE", spoken);
        std::setlocale(LC_MESSAGES, messages.c_str());
        std::setlocale(LC_CTYPE, characters.c_str());
    });
    // The language is the catalogues' choice once the messages have a locale other than "C".
    QVERIFY(std::setlocale(LC_MESSAGES, "ru_RU.UTF-8") && std::setlocale(LC_CTYPE, "C.UTF-8"));
    qputenv("LANGUAGE", language);

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const int nobody = closed.serverPort();
    closed.close();
    QSqlDatabase &db = SQLDriver::getDB();
    const int port = db.port();
    db.close();
    db.setPort(nobody);
    SQLDriver::reconnect();
    const QString reason = SQLDriver::failure();
    const QString refused = QString::fromUtf8(std::strerror(ECONNREFUSED));
    db.setPort(port);
    SQLDriver::reconnect();
    QVERIFY(db.isOpen());
    QCOMPARE(reason, refused);
    QVERIFY2(!reason.contains(QString::number(nobody)) && !reason.contains(db.hostName()), qPrintable(reason));
}

QTEST_MAIN(TestSqlDriver)
#include "tst_sqldriver.moc"

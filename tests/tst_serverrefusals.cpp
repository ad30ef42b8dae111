#include "data/safesqlquery.h"
#include "data/serverrefusal.h"
#include "data/users.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QtTest>

// Every refusal the server's functions and triggers raise by a rule of their
// own reaches the user as its sentence alone, in the box "Ошибка": neither the
// statement, nor the functions it passed through, nor the server's codes.
class TestServerRefusals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void shownAsTheirSentence_data();
    void shownAsTheirSentence();
    void usersWindowsDeleteOfAJournalledUser();
    void serversOwnFaultsStayInTheSqlErrorBox_data();
    void serversOwnFaultsStayInTheSqlErrorBox();
    void readInTheWorkstationsLanguage_data();
    void readInTheWorkstationsLanguage();

private:
    int admin = 0;
    int limited = 0;
    int person = 0;
};

namespace {
const QString adminPassword = QStringLiteral("refusals-admin");
const QString limitedPassword = QStringLiteral("refusals-limited");
}

void TestServerRefusals::initTestCase()
{
    QVERIFY(TestDatabase::open());
    admin = TestUsers::create(QStringLiteral("Отказова Анна"), adminPassword).getId();
    limited = TestUsers::create(QStringLiteral("Скромнов Иван"), limitedPassword).getId();
    QVERIFY(admin > 0 && limited > 0);
    QVERIFY(TestDatabase::runAsOwner(
        QStringLiteral("update permissions set rd = true, wr = true where usr = %1").arg(admin)));
    person = TestDatabase::value(QStringLiteral("insert into ph_person (surname, bill_num) values ('Счётов', 0)"
                                                " returning id"))
                 .toInt();
    QVERIFY(person > 0);
    // The limited user is named by the journal: never deleted.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("insert into audit (date, who, wher, what)"
                                                    " values (now(), %1, 'Округа', 'Добавлено')")
                                         .arg(limited)));
}

void TestServerRefusals::init()
{
    // A login that fails says why in words, never in a box that waits.
    MessageRecorder boxes;
    QVERIFY2(LoginStateManager::instance()->login(adminPassword), qPrintable(boxes.lastText()));
}

// The statement as the user (%person and %limited stand for the suite's ids)
// and the sentence the box says: whole, or its start where the server adds a
// date or a right's description.
void TestServerRefusals::shownAsTheirSentence_data()
{
    QTest::addColumn<bool>("asLimited");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("whole");

    QTest::newRow("a user the journal names") << false << "select delete_user(%limited)"
                                              << "Пользователя нельзя удалить: его имя стоит в журнале аудита" << true;
    QTest::newRow("the session's own user") << false << "select delete_user(%admin)"
                                            << "Пользователя нельзя удалить: его имя стоит в журнале аудита" << true;
    QTest::newRow("a write without the right") << true << "insert into districts (name) values ('Лишний')"
                                               << "Нет права на запись «Справочник округов» (districts)" << true;
    QTest::newRow("a user changed without the right")
        << true << "select set_permission(1, true, true)" << "Нет права на запись «Пользователи и права» (users)"
        << true;
    QTest::newRow("a password another user holds")
        << false << "select create_user('Двойник', 'refusals-limited', null, null, null, null)"
        << "Этот пароль уже используется, введите другой!" << true;
    QTest::newRow("the journal cleaned beyond today") << false << "select clean_audit(now()::timestamp + interval '2 days')"
                                                      << "Журнал можно очистить только по сегодняшний день, не по " << false;
    QTest::newRow("an entry in the server's section") << false << "insert into audit (wher, what) values ('login', 'x')"
                                                      << "В раздел журнала «login» пишет только сервер" << true;
    QTest::newRow("an entry numbered") << false << "insert into audit (id, wher, what) values (1, 'Округа', 'x')"
                                       << "Номер записи журнала назначает сервер" << true;
    QTest::newRow("an entry for another user")
        << false << "insert into audit (who, wher, what) values (%limited, 'Округа', 'x')"
        << "Запись журнала нельзя сделать от имени другого пользователя" << true;
    QTest::newRow("an entry backdated") << false
                                        << "insert into audit (date, wher, what) values ('2001-01-01', 'Округа', 'x')"
                                        << "Время записи журнала ставит сервер" << true;
    QTest::newRow("an entry too long") << false
                                       << "insert into audit (wher, what) values ('Округа', repeat('x', 20001))"
                                       << "Изменение не сохранено: его запись в журнале заняла бы 20001 знаков" << false;
    QTest::newRow("a bill number not drawn") << false << "update ph_person set bill_num = 987654 where id = %person"
                                             << "Номер счёта выдаёт сервер" << true;
    QTest::newRow("a draw without a session's right") << true << "select get_new_receipt_number()"
                                                      << "Нет права на запись «" << false;
}

void TestServerRefusals::shownAsTheirSentence()
{
    QFETCH(bool, asLimited);
    QFETCH(QString, statement);
    QFETCH(QString, sentence);
    QFETCH(bool, whole);
    if (asLimited)
        QVERIFY(LoginStateManager::instance()->login(limitedPassword));
    statement.replace(QStringLiteral("%limited"), QString::number(limited))
        .replace(QStringLiteral("%admin"), QString::number(admin))
        .replace(QStringLiteral("%person"), QString::number(person));
    MessageRecorder boxes;
    SafeSqlQuery query;
    QVERIFY(!query.safeExec(statement));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), ServerRefusal::title);
    if (whole)
        QCOMPARE(boxes.lastText(), sentence);
    else
        QVERIFY2(boxes.lastText().startsWith(sentence), qPrintable(boxes.lastText()));
    QVERIFY2(!boxes.lastText().contains(QLatin1Char('\n')), qPrintable(boxes.lastText()));
}

// The users window deletes through the users' repository: the user the journal
// names stays, and the box says why in the server's words.
void TestServerRefusals::usersWindowsDeleteOfAJournalledUser()
{
    MessageRecorder boxes;
    QVERIFY(!Users::instance()->removeById(limited));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Пользователя нельзя удалить: его имя стоит в журнале аудита"));
    QVERIFY(Users::instance()->byId(limited, false).has_value());
}

// What the server reports otherwise, not by a rule of its functions, keeps the
// full box with the statement.
void TestServerRefusals::serversOwnFaultsStayInTheSqlErrorBox_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("no such table") << QStringLiteral("select * from no_such_table");
    QTest::newRow("a division by zero") << QStringLiteral("select 1 / 0");
    QTest::newRow("a written table's privilege") << QStringLiteral("delete from users where id < 0");
    QTest::newRow("a client's own block") << QStringLiteral(
        "do $$ begin raise exception using errcode = 'insufficient_privilege', message = 'Нет права'; end $$");
}

void TestServerRefusals::serversOwnFaultsStayInTheSqlErrorBox()
{
    QFETCH(QString, statement);
    MessageRecorder boxes;
    SafeSqlQuery query;
    QVERIFY(!query.safeExec(statement));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
}

// The client library labels the server's lines in the workstation's language:
// a program started in Russian reads "КОНТЕКСТ:" and "ПОДРОБНОСТИ:" where the
// suite, started otherwise, reads "CONTEXT:" and "DETAIL:". The texts are
// those the library gives, the server answering in Russian.
void TestServerRefusals::readInTheWorkstationsLanguage_data()
{
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("sentence"); // empty: the "SQL error" box

    const QString right = QStringLiteral("Нет права на запись «Изменение номера квитанции» (receipt_num)");
    // A further line on a paper deleted meanwhile, by a user without the right.
    const QString refused = QStringLiteral(
        "ОШИБКА:  %1\n%2  функция PL/pgSQL check_write_right(text[]), строка 24, оператор RAISE\n"
        "SQL-оператор: \"SELECT check_write_right(array['receipt_num'])\"\n"
        "функция PL/pgSQL receipt_paper_kept(), строка 28, оператор PERFORM\n"
        "SQL-оператор: \"insert into receipts (ph, usl, num) values (person_id, service, number)\"\n"
        "функция PL/pgSQL receipt_store(uuid,integer,integer,integer), строка 13, оператор SQL-оператор\n"
        "(42501) QPSQL: Unable to create query");
    const QString constraint = QStringLiteral(
        "ОШИБКА:  новая строка в отношении \"receipts\" нарушает ограничение-проверку \"receipts_dates_finite\"\n"
        "%1  Ошибочная строка содержит (1, 2, 3).\n(23514) QPSQL: Unable to create query");
    const QString clientBlock = QStringLiteral(
        "ОШИБКА:  Нет права\n%1  функция PL/pgSQL inline_code_block, строка 1, оператор RAISE\n"
        "(42501) QPSQL: Unable to create query");

    QTest::newRow("a server's rule, English labels") << "42501" << refused.arg(right, "CONTEXT:") << right;
    QTest::newRow("a server's rule, Russian labels") << "42501" << refused.arg(right, "КОНТЕКСТ:") << right;
    QTest::newRow("a table's check, English labels") << "23514" << constraint.arg("DETAIL:") << QString();
    QTest::newRow("a table's check, Russian labels") << "23514" << constraint.arg("ПОДРОБНОСТИ:") << QString();
    QTest::newRow("a client's block, English labels") << "42501" << clientBlock.arg("CONTEXT:") << QString();
    QTest::newRow("a client's block, Russian labels") << "42501" << clientBlock.arg("КОНТЕКСТ:") << QString();
}

void TestServerRefusals::readInTheWorkstationsLanguage()
{
    QFETCH(QString, sqlState);
    QFETCH(QString, driverText);
    QTEST(ServerRefusal::sentence(sqlState, driverText), "sentence");
}

QTEST_MAIN(TestServerRefusals)
#include "tst_serverrefusals.moc"

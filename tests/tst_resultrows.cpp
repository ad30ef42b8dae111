/*
 * Checks ResultRows mostly by running one statement twice, through SafeSqlQuery and through
 * ResultRows, and asking that both give the same values, nulls and types. Other tests compare
 * against fixed expectations: how named placeholders become numbered ones, which strings are
 * shared, what a row callback receives, and what is shown when a statement fails. The zone is set
 * and the database opened once, before any test, since the moments compared depend on local time.
 * All tests use that database, and each starts with a fresh message recorder so that the boxes it
 * counts are its own.
 */
#include "data/resultrows.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <ctime>

// Whole results read through the client library: every value as Qt's driver
// would give it, values bound as the driver binds them, failures in the one box.
class TestResultRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void numbersPlaceholders_data();
    void numbersPlaceholders();
    void readsValuesAsTheDriver_data();
    void readsValuesAsTheDriver();
    void columnValuesAsTheDriver_data();
    void columnValuesAsTheDriver();
    void bindsValuesAsTheDriver_data();
    void bindsValuesAsTheDriver();
    void repeatedPlaceholderTakesOneValue();
    void repeatedTextsShareOneString();
    void rowsTakenOneByOneReadAsWhole();
    void rowsTakenOneByOneShareRepeatedTexts();
    void failureAfterRowsTakenShowsTheOneBox();
    void failureShowsTheOneBox();
    void endedSessionReopensBeforeNextRead();

private:
    std::unique_ptr<MessageRecorder> boxes;
};

// Runs once before the other tests; if a check fails here, Qt Test runs none of them.
void TestResultRows::initTestCase()
{
    // A zone with summer time, so that local and UTC moments differ.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed TZ now: localtime_r, for one, is not required to
    // look at the variable again by itself.
    tzset();
    QVERIFY(TestDatabase::open());
}

void TestResultRows::init()
{
    // Destroys the old recorder before the next is built; the assignment alone would build the new
    // one first and have both alive for a moment.
    boxes.reset();
    boxes = std::make_unique<MessageRecorder>();
}

void TestResultRows::numbersPlaceholders_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("numbered");
    // The names in the order of their numbers, each once: the first belongs to $1, the second to
    // $2.
    QTest::addColumn<QStringList>("names");

    QTest::newRow("none") << "select 1" << "select 1" << QStringList();
    // :b is met first and becomes $1, :a becomes $2, and the second :b takes $1 again instead of a
    // third number.
    QTest::newRow("in order of first use")
        << "select :b, :a, :b" << "select $1, $2, $1" << QStringList{":b", ":a"};
    QTest::newRow("casts stay") << "select :id::text, x::int" << "select $1::text, x::int" << QStringList{":id"};
    QTest::newRow("quoted texts stay") << "select ':a', \"x:y\", :a" << "select ':a', \"x:y\", $1"
                                       << QStringList{":a"};
    // The doubled quote does not end the text, so the first :a is still inside it and only the
    // second is numbered.
    QTest::newRow("quote inside a text") << "select 'it''s :a', :a" << "select 'it''s :a', $1" << QStringList{":a"};
    // One name is the beginning of the other: plain text replacement of :first_1 by $1 would turn
    // :first_10 into $10.
    QTest::newRow("names with digits and underscores")
        << "where a = :first_1 and b = :first_10" << "where a = $1 and b = $2"
        << QStringList{":first_1", ":first_10"};
    // A colon followed by a digit or a space starts no name, so the array slice passes unchanged.
    QTest::newRow("slice and lone colon") << "select a[1:2], ': '" << "select a[1:2], ': '" << QStringList();
    QTest::newRow("Cyrillic around") << "select 'Выезд', :дата" << "select 'Выезд', $1" << QStringList{":дата"};
}

void TestResultRows::numbersPlaceholders()
{
    QFETCH(QString, statement);
    const ResultRows::Numbered numbered = ResultRows::numbered(statement);
    // The numbered statement comes as UTF-8 bytes and is decoded before it is compared with the
    // expected QString.
    QTEST(QString::fromUtf8(numbered.statement), "numbered");
    QTEST(numbered.names, "names");
}

namespace {
enum class Kind { Int, OptionalInt, Text, Date, DateTime };
}
// Lets Kind travel through addColumn and QFETCH. It stands outside the unnamed namespace because
// the macro specializes a Qt template, which must happen at global scope.
Q_DECLARE_METATYPE(Kind)

void TestResultRows::readsValuesAsTheDriver_data()
{
    // SQL text put into the statement as it is, not a bound value, so it may carry casts and typed
    // literals.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("integer") << "42" << Kind::Int;
    // The lowest 32-bit integer: its magnitude, 2147483648, does not fit an int, so reading the
    // digits first and negating afterwards would overflow.
    QTest::newRow("negative integer") << "-2147483648" << Kind::Int;
    QTest::newRow("null integer") << "null::int" << Kind::Int;
    QTest::newRow("optional integer") << "7" << Kind::OptionalInt;
    QTest::newRow("optional null") << "null::int" << Kind::OptionalInt;
    QTest::newRow("smallint") << "3::smallint" << Kind::Int;
    QTest::newRow("text") << "'Иванов Иван Иванович'" << Kind::Text;
    QTest::newRow("empty text") << "''" << Kind::Text;
    QTest::newRow("null text") << "null::text" << Kind::Text;
    QTest::newRow("date") << "date '2024-02-29'" << Kind::Date;
    QTest::newRow("null date") << "null::date" << Kind::Date;
    // Infinity is no calendar day, so no fixed result is expected, only the same one the driver
    // gives.
    QTest::newRow("infinite date") << "date 'infinity'" << Kind::Date;
    QTest::newRow("date of an era") << "date '0044-03-15 BC'" << Kind::Date;
    QTest::newRow("moment") << "timestamp '2024-03-01 14:00:00'" << Kind::DateTime;
    QTest::newRow("summer moment") << "timestamp '2024-07-01 23:59:59'" << Kind::DateTime;
    // Berlin's clocks go from 02:00 straight to 03:00 on this day, so 02:30 does not exist as
    // local time and both readers must settle it alike.
    QTest::newRow("moment in the spring gap") << "timestamp '2024-03-31 02:30:00'" << Kind::DateTime;
    QTest::newRow("milliseconds") << "timestamp '2024-03-01 14:00:00.123'" << Kind::DateTime;
    QTest::newRow("microseconds rounded") << "timestamp '2024-03-01 14:00:00.123456'" << Kind::DateTime;
    QTest::newRow("half a millisecond rounded up") << "timestamp '2024-03-01 14:00:00.1235'" << Kind::DateTime;
    // 999.96 milliseconds would round to 1000, which is no valid millisecond part; the value stays
    // at 999 and does not carry into the next second.
    QTest::newRow("rounding up stops at 999") << "timestamp '2024-03-01 14:00:00.99996'" << Kind::DateTime;
    QTest::newRow("null moment") << "null::timestamp" << Kind::DateTime;
    QTest::newRow("infinite moment") << "timestamp 'infinity'" << Kind::DateTime;
    // 14:00 at +03 is 11:00 UTC and 12:00 in Berlin, so an offset that is ignored shows as a
    // different moment.
    QTest::newRow("moment with a zone") << "timestamptz '2024-03-01 14:00:00+03'" << Kind::DateTime;
}

void TestResultRows::readsValuesAsTheDriver()
{
    QFETCH(QString, expression);
    QFETCH(Kind, kind);
    // The series only repeats the expression on two rows, so that reading at a row index other
    // than 0 is covered too.
    const QString statement = QStringLiteral("select %1 from generate_series(1, 2)").arg(expression);

    SafeSqlQuery query;
    QVERIFY(query.safeExec(statement));
    ResultRows rows;
    QVERIFY(rows.exec(statement));
    QCOMPARE(rows.size(), 2);
    for (int row = 0; row < rows.size(); ++row) {
        // The query moves forward one row at a time and has to keep step with the index used on
        // rows.
        QVERIFY(query.next());
        const QVariant value = query.value(0);
        QCOMPARE(rows.isNull(row, 0), query.isNull(0));
        switch (kind) {
        case Kind::Int:
            QCOMPARE(rows.toInt(row, 0), value.toInt());
            break;
        case Kind::OptionalInt:
            QCOMPARE(rows.toOptionalInt(row, 0), value.isNull() ? std::nullopt : std::optional<int>(value.toInt()));
            break;
        case Kind::Text:
            QCOMPARE(rows.toString(row, 0), value.toString());
            // QString counts a null and an empty text as equal, so the comparison above cannot
            // tell them apart and nullness is checked separately.
            QCOMPARE(rows.toString(row, 0).isNull(), value.toString().isNull());
            QCOMPARE(rows.toRepeatedString(row, 0), value.toString());
            QCOMPARE(rows.toRepeatedString(row, 0).isNull(), value.toString().isNull());
            break;
        case Kind::Date:
            QCOMPARE(rows.toDate(row, 0), value.toDate());
            break;
        case Kind::DateTime:
            QCOMPARE(rows.toDateTime(row, 0), value.toDateTime());
            // QDateTime equality compares moments, so a UTC and a local value of the same moment
            // pass it; their ISO texts differ and reveal the wrong time spec.
            QCOMPARE(rows.toDateTime(row, 0).toString(Qt::ISODateWithMs),
                     value.toDateTime().toString(Qt::ISODateWithMs));
            break;
        }
    }
}

void TestResultRows::columnValuesAsTheDriver_data()
{
    QTest::addColumn<QString>("expression");

    // Each expression also serves as the name of its data row. 9000000000 is beyond 32 bits, so a
    // bigint cut down to int would show.
    for (const char *expression :
         {"42", "null::int", "3::smallint", "true", "false", "null::boolean", "9000000000::bigint", "-7::bigint",
          "null::bigint", "12.50::numeric(12, 2)", "-0.125::float8", "1.5::real", "null::numeric", "'Иванов'",
          "''", "null::text", "'x'::varchar", "date '2024-02-29'", "null::date", "date 'infinity'", "time '08:30:15'",
          "timestamp '2024-07-01 23:59:59.123'", "timestamp '2024-03-31 02:30:00'", "null::timestamp",
          "timestamptz '2024-03-01 14:00:00+03'"})
        QTest::newRow(expression) << QString::fromUtf8(expression);
}

// A whole column of values, typed, null and equal as the driver gives them.
void TestResultRows::columnValuesAsTheDriver()
{
    QFETCH(QString, expression);
    // The alias gives the column a fixed name whatever the expression is, for the columnName check
    // below.
    const QString statement = QStringLiteral("select %1 as value from generate_series(1, 2)").arg(expression);

    SafeSqlQuery query;
    QVERIFY(query.safeExec(statement));
    ResultRows rows;
    QVERIFY(rows.exec(statement));
    QCOMPARE(rows.columnCount(), 1);
    QCOMPARE(rows.columnName(0), QStringLiteral("value"));
    QCOMPARE(rows.columnType(0), int(query.record().field(0).type()));
    const std::vector<QVariant> values = rows.values(0);
    QCOMPARE(int(values.size()), 2);
    for (const QVariant &value : values) {
        QVERIFY(query.next());
        const QVariant expected = query.value(0);
        // QVariant equality may convert between types, so the type and nullness are compared
        // before the value itself.
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value.isNull(), expected.isNull());
        QCOMPARE(value, expected);
        QCOMPARE(value.toString(), expected.toString());
    }
}

void TestResultRows::bindsValuesAsTheDriver_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariant>("value");

    // Cast to text, the bound value comes back as the server understood it, which makes
    // differences in quoting, format or zone visible.
    const QString asText = QStringLiteral("select cast(:v as text)");
    QTest::newRow("integer") << asText << QVariant(2026);
    QTest::newRow("text") << asText << QVariant(QStringLiteral("Поток 'весна'; --"));
    QTest::newRow("true") << asText << QVariant(true);
    QTest::newRow("false") << asText << QVariant(false);
    QTest::newRow("decimal") << asText << QVariant(0.1);
    QTest::newRow("null") << asText << QVariant();
    QTest::newRow("date") << asText << QVariant(QDate(2024, 2, 29));
    // Berlin is one hour ahead of UTC in January and two in July, so this row and the next
    // together catch a fixed offset.
    QTest::newRow("moment in winter") << asText << QVariant(QDateTime(QDate(2024, 1, 15), QTime(9, 30)));
    QTest::newRow("moment in summer") << asText << QVariant(QDateTime(QDate(2024, 7, 15), QTime(23, 30, 5, 250)));
    // Taken as midnight, the date lets three of the six-hourly moments through: 12:00 and 18:00 on
    // the 28th and 00:00 on the 29th.
    QTest::newRow("date against a moment")
        << "select count(*)::text from generate_series(timestamp '2024-02-28 12:00', timestamp '2024-03-01 12:00',"
           " interval '6 hours') m where m <= :v"
        << QVariant(QDate(2024, 2, 29));
    // The hourly steps turn a zone shift into another count: 12:00 lets 13 moments through, from
    // 00:00 on, while the same moment's UTC clock time, 10:00, would let through 11.
    QTest::newRow("moment against a moment")
        << "select count(*)::text from generate_series(timestamp '2024-07-01 00:00', timestamp '2024-07-02 00:00',"
           " interval '1 hour') m where m <= :v"
        << QVariant(QDateTime(QDate(2024, 7, 1), QTime(12, 0)));
    // The condition does not depend on n, so the count is 3 if the bound integer equals the
    // extracted year and 0 if not.
    QTest::newRow("year of a moment")
        << "select count(*)::text from generate_series(1, 3) n where extract(year from timestamp '2024-12-31') = :v"
        << QVariant(2024);
}

void TestResultRows::bindsValuesAsTheDriver()
{
    QFETCH(QString, statement);
    QFETCH(QVariant, value);
    const QVariantMap bindings{{QStringLiteral(":v"), value}};

    SafeSqlQuery query;
    query.prepare(statement);
    query.bindValue(QStringLiteral(":v"), value);
    QVERIFY(query.safeExec());
    QVERIFY(query.next());
    ResultRows rows;
    QVERIFY(rows.exec(statement, bindings));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.toString(0, 0), query.value(0).toString());
    QCOMPARE(rows.isNull(0, 0), query.value(0).isNull());
    QCOMPARE(boxes->count(), 0);
}

void TestResultRows::repeatedPlaceholderTakesOneValue()
{
    ResultRows rows;
    // Both uses of :a outside quotes take x, the quoted one stays as text and :b gives 5, hence
    // x:a5x.
    QVERIFY(rows.exec(QStringLiteral("select :a::text || ':a' || :b || :a"),
                      {{QStringLiteral(":a"), QStringLiteral("x")}, {QStringLiteral(":b"), 5}}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.toString(0, 0), QStringLiteral("x:a5x"));
}

// Equal texts of a column share one string; each column and each result keep their own.
void TestResultRows::repeatedTextsShareOneString()
{
    ResultRows rows;
    QVERIFY(rows.exec(QStringLiteral(
        "select * from (values (1, 'Комната 1', 'Комната 1'), (2, 'Комната 2', 'Комната 1'), "
        "(3, 'Комната 1', null), (4, null, '')) as t(n, a, b) order by n")));
    const QStringList firstColumn{rows.toRepeatedString(0, 1), rows.toRepeatedString(1, 1),
                                  rows.toRepeatedString(2, 1), rows.toRepeatedString(3, 1)};
    QCOMPARE(firstColumn, (QStringList{"Комната 1", "Комната 2", "Комната 1", QString()}));
    // isSharedWith is true only for strings that use the same data block, which equal contents
    // alone would not prove.
    QVERIFY(firstColumn.at(0).isSharedWith(firstColumn.at(2)));
    QVERIFY(!firstColumn.at(0).isSharedWith(firstColumn.at(1)));
    QVERIFY(firstColumn.at(3).isNull());
    QCOMPARE(rows.toRepeatedString(0, 2), QStringLiteral("Комната 1"));
    // The null and the empty text of one column must stay apart, although both count as empty.
    QVERIFY(rows.toRepeatedString(2, 2).isNull());
    QVERIFY(!rows.toRepeatedString(3, 2).isNull());
    QVERIFY(rows.toRepeatedString(3, 2).isEmpty());

    // The next result's texts, though they stand where the last one's did.
    QVERIFY(rows.exec(QStringLiteral("select 1, 'Комната 3'")));
    QCOMPARE(rows.toRepeatedString(0, 1), QStringLiteral("Комната 3"));
}

namespace {
// Rows of every kind the lists read, texts among them repeating.
const QString everyKind = QStringLiteral(
    "select n, 'Иванов ' || n, 'Комната ' || n % 7, date '2024-01-01' + n, timestamp '2024-03-31 01:00' + n * "
    "interval '17 minutes', nullif(n % 5, 0), case when n % 3 = 0 then null else 'Поток ' || n % 11 end "
    "from generate_series(1, :count) n order by n");

// A row's values as text, every column read as the lists read it.
QString rowText(const ResultRows &rows, int row)
{
    // Column 5 is null for n = 5, 10 and so on; read through the optional, such a row cannot pass
    // for one holding 0.
    const std::optional<int> every = rows.toOptionalInt(row, 5);
    // One string per row lets a whole row be compared at once. For n = 1 the columns give 1,
    // Иванов 1, Комната 1, 2024-01-02, 01:17, 1 and Поток 1; for n from 4 to 7 the moment falls
    // into the hour skipped in spring.
    return QStringList{QString::number(rows.toInt(row, 0)), rows.toString(row, 1), rows.toRepeatedString(row, 2),
                       rows.toDate(row, 3).toString(Qt::ISODate), rows.toDateTime(row, 4).toString(Qt::ISODateWithMs),
                       every ? QString::number(*every) : QStringLiteral("null"), rows.toRepeatedString(row, 6)}
        .join(QLatin1Char('|'));
}
} // namespace

// Each row handed over as it arrives reads as the same row of the whole
// result, though the rows before it are gone; the object keeps none.
void TestResultRows::rowsTakenOneByOneReadAsWhole()
{
    const QVariantMap count{{QStringLiteral(":count"), 3000}};
    ResultRows whole;
    QVERIFY(whole.exec(everyKind, count));
    QCOMPARE(whole.size(), 3000);

    QStringList taken;
    QList<int> places;
    ResultRows rows;
    // With a callback, exec passes a result of a single row, read at index 0, together with that
    // row's place in the whole result. The values are turned into text inside the call, while the
    // row is there.
    QVERIFY(rows.exec(everyKind, count, [&](const ResultRows &row, int place) {
        QCOMPARE(row.size(), 1);
        taken << rowText(row, 0);
        places << place;
    }));
    QCOMPARE(rows.size(), 0);
    QCOMPARE(taken.size(), 3000);
    for (int row = 0; row < whole.size(); ++row) {
        QCOMPARE(places.at(row), row);
        QCOMPARE(taken.at(row), rowText(whole, row));
    }
    QCOMPARE(boxes->count(), 0);
}

// The texts of a column repeat across rows whose results are gone: still one string each.
void TestResultRows::rowsTakenOneByOneShareRepeatedTexts()
{
    QStringList rooms;
    ResultRows rows;
    QVERIFY(rows.exec(everyKind, {{QStringLiteral(":count"), 2000}},
                      [&rooms](const ResultRows &row, int) { rooms << row.toRepeatedString(0, 2); }));
    QCOMPARE(rooms.size(), 2000);
    for (int row = 0; row < rooms.size(); ++row) {
        // Row 0 holds n = 1, hence the added one: row 0 is Комната 1 and row 6 is Комната 0.
        QCOMPARE(rooms.at(row), QStringLiteral("Комната %1").arg((row + 1) % 7));
        // Seven texts take turns, so row 7 is the first to repeat one, that of row 0. Comparing
        // each row with the one seven before links all equal texts to one string.
        if (row >= 7)
            QVERIFY(rooms.at(row).isSharedWith(rooms.at(row - 7)));
    }
    QVERIFY(!rooms.at(0).isSharedWith(rooms.at(1)));
}

// Rows handed over before the statement fails: the failure is told in the one
// box and the object holds nothing, so that the rows taken can be dropped.
void TestResultRows::failureAfterRowsTakenShowsTheOneBox()
{
    int taken = 0;
    ResultRows rows;
    // The division fails only at n = 500, where n - :last is 0. The thousand characters in each
    // row make the result large, so that early rows are sent before the server reaches the failing
    // one.
    QVERIFY(!rows.exec(QStringLiteral("select n, repeat('x', 1000), 1 / (n - :last) from generate_series(1, :last) n"),
                       {{QStringLiteral(":last"), 500}}, [&taken](const ResultRows &, int) { ++taken; }));
    QVERIFY(taken > 0);
    // At most 499 rows can come before the failing one.
    QVERIFY(taken < 500);
    QCOMPARE(rows.size(), 0);
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("SQL error"));
    // The server's own words are expected in Russian, so the test depends on the language of the
    // server's messages.
    QVERIFY2(boxes->lastText().contains(QStringLiteral("деление на ноль")), qPrintable(boxes->lastText()));

    QVERIFY(rows.exec(QStringLiteral("select 2")));
    QCOMPARE(rows.toInt(0, 0), 2);
}

void TestResultRows::failureShowsTheOneBox()
{
    ResultRows rows;
    // Leaves a row in the object first, so that the size of 0 after the failure shows the old
    // result was dropped and not kept.
    QVERIFY(rows.exec(QStringLiteral("select 1")));
    QCOMPARE(rows.size(), 1);

    const QString statement = QStringLiteral("select * from no_such_table where pass = :password and id = :id");
    QVERIFY(!rows.exec(statement, {{QStringLiteral(":password"), QStringLiteral("s3cret")},
                                   {QStringLiteral(":id"), 12}}));
    QCOMPARE(rows.size(), 0);
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->lastTitle(), QStringLiteral("SQL error"));
    const QString text = boxes->lastText();
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось выполнить запрос к БД: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("no_such_table")), qPrintable(text));
    // The statement is shown with its values filled in: :id as 12, but :password as three
    // asterisks.
    QVERIFY2(text.endsWith(QStringLiteral(" Запрос: select * from no_such_table where pass = *** and id = 12")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("s3cret")));

    // The connection goes on serving.
    QVERIFY(rows.exec(QStringLiteral("select 2")));
    QCOMPARE(rows.toInt(0, 0), 2);
    QCOMPARE(boxes->count(), 1);
}

// A session the server ended while the program was idle is found ended before
// the next read, which runs on a fresh session without a box.
void TestResultRows::endedSessionReopensBeforeNextRead()
{
    // The server process number identifies the session, so a later read can tell whether it runs
    // on the same one.
    const int before = TestDatabase::value(QStringLiteral("select pg_backend_pid()")).toInt();
    QVERIFY(before > 0);
    // The second argument lets the server wait up to 5000 milliseconds for the process to end, so
    // that the next read meets a session already closed.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(before)));

    ResultRows rows;
    QVERIFY(rows.exec(QStringLiteral("select pg_backend_pid(), current_user")));
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.toInt(0, 0) != before);
    // The fresh session must belong to the same database user as before.
    QCOMPARE(rows.toString(0, 1), TestDatabase::user());
    QCOMPARE(boxes->count(), 0);
}

// The moc output is included after this because a class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(TestResultRows)
#include "tst_resultrows.moc"

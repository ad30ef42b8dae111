/*
 * Checks how programmes and streams are stored, found, imported and removed, by running the
 * repositories against a live PostgreSQL database. Both tables are emptied and the recorded
 * message boxes cleared before a test, which then writes rows through a repository or raw SQL and
 * reads them back. Results are judged on returned values, ids written into the passed objects, the
 * rows left in the tables and the number of boxes shown. The database session and the box recorder
 * are shared by the whole run, so a test that hides a table or adds a constraint has to undo it
 * before the next one starts.
 */
#include "data/curriculums.h"
#include "data/safesqlquery.h"
#include "data/streams.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QScopeGuard>
#include <QtTest>

// Programmes and streams against the real server.
class TestCurriculums : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds tests by their being private slots. It calls initTestCase once and init before
    // every test and data row, and a slot ending in _data supplies the rows for the slot of the
    // same name without that ending.
    void initTestCase();
    void init();

    void programRoundTrip();
    void nullColumnsReadAsDefaults();
    void finders_data();
    void finders();
    void importInsertsUnknownProgram();
    void importUpdatesOnlyNameAndVolume();
    void externalIdUnique_data();
    void externalIdUnique();
    void importNeverMatchesWithoutExternalId_data();
    void importNeverMatchesWithoutExternalId();
    void importFailureWritesNothing_data();
    void importFailureWritesNothing();
    void importQueriesKeptAcrossCalls();
    void programFields();

    void streamRoundTrip();
    void streamShowsProgram_data();
    void streamShowsProgram();
    void joinedListsDropStreamWithoutProgram();
    void programInUseCannotGo();
    void streamNeedsExistingProgram();
    void removingUnsavedDeletesNothing();

private:
    static int run(const QString &statement);
    static QStringList table(const QString &name);
    static QStringList names(const QList<Curriculum> &programs);
    static Curriculum program(const QString &name, int value, int externalId);
    static Curriculum imported(const QString &name, int value, int externalId);

    MessageRecorder boxes; // every box of the run, so none can block
};

void TestCurriculums::initTestCase()
{
    // A failed check here makes Qt Test skip all the tests, so none of them runs without a
    // database.
    QVERIFY(TestDatabase::open());
    // Failures are made by hiding a table behind a temporary one of the program's session.
    QVERIFY(TestDatabase::lendTemporaryTables());
}

void TestCurriculums::init()
{
    boxes.clear();
    // Streams go first because their foreign key would refuse the removal of a programme still in
    // use. Deletes return no rows, so run gives 0 on success and the check is for >= 0, not > 0.
    QVERIFY(run(QStringLiteral("delete from streams; delete from learning_progs")) >= 0);
}

// Runs a statement; gives the id of the first row it returns, 0 when none, -1 on failure.
int TestCurriculums::run(const QString &statement)
{
    // A refused statement also leaves a Critical box in the recorder, which externalIdUnique
    // counts.
    SafeSqlQuery query;
    if (!query.safeExec(statement))
        return -1;
    // Statements ending in "returning id" give a positive id here, so their callers check > 0. A
    // NULL in the first column reads as 0, just like no row.
    return query.next() ? query.value(0).toInt() : 0;
}

// Every row of a table as text, in id order, read apart from the repositories.
QStringList TestCurriculums::table(const QString &name)
{
    // The public prefix matters: PostgreSQL looks in the session's temporary schema first, so a
    // bare name would read the hiding table in importFailureWritesNothing. Casting the whole row
    // to text makes a change in any column visible. The failure marker keeps a failed read from
    // looking like an empty table.
    SafeSqlQuery query;
    QStringList rows;
    if (!query.safeExec(QStringLiteral("select t::text from public.%1 t order by id").arg(name)))
        return {QStringLiteral("<failed>")};
    while (query.next())
        rows.append(query.value(0).toString());
    return rows;
}

// Sorting frees the comparison from the order in which a finder returns its rows, so expected
// lists have to be written in sorted order.
QStringList TestCurriculums::names(const QList<Curriculum> &programs)
{
    QStringList result;
    for (const Curriculum &each : programs)
        result.append(each.getName());
    result.sort();
    return result;
}

// Paid, cost, archive and base all get values other than false, zero or empty, so a column lost on
// the way to the database or back shows up. The last argument, -1, is the id of a programme not
// stored yet.
Curriculum TestCurriculums::program(const QString &name, int value, int externalId)
{
    return Curriculum(name, value, externalId, true, 12500.5, true, QStringLiteral("Договор"), -1);
}

// A programme as the import makes it from one line of the file.
Curriculum TestCurriculums::imported(const QString &name, int value, int externalId)
{
    // Paid, archive and cost are the opposite of what program() sets, so an import that overwrote
    // them in a stored row would be noticed. The id stays at its unsaved value until
    // createOrUpdateByAIS fills it in.
    Curriculum line;
    line.setName(name);
    line.setValue(value);
    line.setExternalId(externalId);
    line.setPaid(false);
    line.setArchive(false);
    line.setCost(0);
    return line;
}

void TestCurriculums::programRoundTrip()
{
    Curriculum written = program(QStringLiteral("Охрана труда"), 40, 301);
    QVERIFY(Curriculums::instance()->create(written));
    // create writes the new row's id into the object passed, and update then relies on it to find
    // the row.
    QVERIFY(written.getId() > 0);

    written.setName(QStringLiteral("Охрана труда для руководителей"));
    written.setPaid(false);
    QVERIFY(Curriculums::instance()->update(written));

    // Reading a fresh object proves what reached the table. Volume, external id, cost, archive and
    // base were not touched between create and update, so they must come through both unchanged.
    const std::optional<Curriculum> read = Curriculums::instance()->byId(written.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->getName(), QStringLiteral("Охрана труда для руководителей"));
    QCOMPARE(read->getValue(), 40);
    QCOMPARE(read->getExternalId(), 301);
    QVERIFY(!read->getPaid());
    // The half would be lost if the cost passed through an integer anywhere.
    QCOMPARE(read->getCost(), 12500.5);
    QVERIFY(read->getArchive());
    QCOMPARE(read->getBase(), QStringLiteral("Договор"));
    QCOMPARE(boxes.count(), 0);
}

void TestCurriculums::nullColumnsReadAsDefaults()
{
    // Only the name is given, as an explicit NULL, and the other columns are left to the table.
    // Raw SQL is used to control exactly which columns are named.
    const int id = run(QStringLiteral("insert into learning_progs(name) values (null) returning id"));
    QVERIFY(id > 0);
    const std::optional<Curriculum> read = Curriculums::instance()->byId(id, false);
    QVERIFY(read);
    QCOMPARE(read->getId(), id);
    QVERIFY(read->getName().isEmpty());
    QCOMPARE(read->getValue(), 0);
    QCOMPARE(read->getExternalId(), 0);
    QCOMPARE(read->getCost(), 0.0);
    QVERIFY(read->getBase().isEmpty());
}

// The finder texts are labels compared in finders(), not code that gets called. A new label needs
// its own branch there, since an unmatched one falls through to all(false).
void TestCurriculums::finders_data()
{
    QTest::addColumn<QString>("finder");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("actual only") << "actualOnly" << QStringList{"free", "paid"};
    QTest::newRow("paid, actual") << "allPaid(true)" << QStringList{"paid"};
    // The argument only decides about archived programmes: with false "paid old" joins the list,
    // but the free ones still stay out.
    QTest::newRow("paid, with archived") << "allPaid(false)" << QStringList{"paid", "paid old"};
    QTest::newRow("all") << "all" << QStringList{"free", "free old", "paid", "paid old"};
}

void TestCurriculums::finders()
{
    QFETCH(QString, finder);
    QFETCH(QStringList, expected);

    const Curriculums *programs = Curriculums::instance();
    // The four programmes cover each combination of paid and archive, so a finder that ignores one
    // of the flags returns a wrong list. They share external id 0, which may repeat.
    for (const auto &[name, paid, archive] : {std::make_tuple("free", false, false),
                                              std::make_tuple("free old", false, true),
                                              std::make_tuple("paid", true, false),
                                              std::make_tuple("paid old", true, true)}) {
        // Not const, because create stores the new id in it.
        Curriculum each(QString::fromUtf8(name), 16, 0, paid, 100.0, archive, QString(), -1);
        QVERIFY(programs->create(each));
    }

    const QList<Curriculum> found = finder == QLatin1String("actualOnly")       ? programs->actualOnly()
                                    : finder == QLatin1String("allPaid(true)")  ? programs->allPaid(true)
                                    : finder == QLatin1String("allPaid(false)") ? programs->allPaid(false)
                                                                                : programs->all(false);
    QCOMPARE(names(found), expected);
}

void TestCurriculums::importInsertsUnknownProgram()
{
    Curriculum known = program(QStringLiteral("Известная"), 72, 10);
    QVERIFY(Curriculums::instance()->create(known));

    // External id 11 differs from the stored 10, so the look-up finds nothing and the line has to
    // be inserted.
    Curriculum line = imported(QStringLiteral("Новая"), 36, 11);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(line));
    QVERIFY(line.getId() > 0);
    QVERIFY(line.getId() != known.getId());

    const std::optional<Curriculum> read = Curriculums::instance()->byId(line.getId(), false);
    QVERIFY(read);
    QCOMPARE(read->getName(), QStringLiteral("Новая"));
    QCOMPARE(read->getValue(), 36);
    QCOMPARE(read->getExternalId(), 11);
    QVERIFY(!read->getPaid());
    QVERIFY(!read->getArchive());
    // Two rows show that the known programme was neither replaced nor removed.
    QCOMPARE(Curriculums::instance()->all(false).size(), 2);
}

void TestCurriculums::importUpdatesOnlyNameAndVolume()
{
    Curriculum stored = program(QStringLiteral("Старое имя"), 72, 25);
    QVERIFY(Curriculums::instance()->create(stored));

    // Same external id as the stored programme, but a different name and volume, and paid, archive
    // and cost set the other way. An update writing the whole line would turn 12500.5 into 0 and
    // both flags to false.
    Curriculum line = imported(QStringLiteral("Новое имя"), 80, 25);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(line));
    // On a match the line takes the id of the stored row, so the caller can refer to the programme
    // either way.
    QCOMPARE(line.getId(), stored.getId());

    const QList<Curriculum> rows = Curriculums::instance()->all(false);
    QCOMPARE(rows.size(), 1);
    const Curriculum &read = rows.first();
    QCOMPARE(read.getId(), stored.getId());
    QCOMPARE(read.getName(), QStringLiteral("Новое имя"));
    QCOMPARE(read.getValue(), 80);
    QCOMPARE(read.getExternalId(), 25);
    // What the office edited stays.
    QCOMPARE(read.getPaid(), stored.getPaid());
    QCOMPARE(read.getCost(), stored.getCost());
    QCOMPARE(read.getArchive(), stored.getArchive());
    QCOMPARE(read.getBase(), stored.getBase());
}

// An external id names one programme; 0 (typed by hand) and NULL name none.
void TestCurriculums::externalIdUnique_data()
{
    // The text before the arrow lists the external ids of two inserted rows; a number after it is
    // what the second row is then updated to. "7, 8 → 7" inserts 7 and 8, then tries to turn the 8
    // into 7.
    QTest::addColumn<QString>("externalIds");
    QTest::addColumn<bool>("stored");

    QTest::newRow("one id twice") << "7, 7" << false;
    QTest::newRow("one id by insert then update") << "7, 8 → 7" << false;
    QTest::newRow("two ids") << "7, 8" << true;
    QTest::newRow("0 twice") << "0, 0" << true;
    QTest::newRow("NULL twice") << "null, null" << true;
}

void TestCurriculums::externalIdUnique()
{
    QFETCH(QString, externalIds);
    QFETCH(bool, stored);

    // Without an arrow the split gives one part, and the update below is skipped.
    const QStringList parts = externalIds.split(QStringLiteral(" → "));
    const QStringList ids = parts.first().split(QStringLiteral(", "));
    // The id goes into the SQL unquoted, so the word null becomes a real NULL. A refused insert
    // makes run return -1, which leaves done false.
    bool done = run(QStringLiteral("insert into learning_progs(name, value, foreign_id) values ('Первая', 1, %1) "
                                   "returning id")
                        .arg(ids.at(0)))
                > 0;
    const int second = run(QStringLiteral("insert into learning_progs(name, value, foreign_id) "
                                          "values ('Вторая', 1, %1) returning id")
                               .arg(ids.at(1)));
    done = done && second > 0;
    // The update runs only after both inserts succeeded, since it needs the second row's id.
    if (done && parts.size() > 1)
        done = run(QStringLiteral("update learning_progs set foreign_id = %1 where id = %2 returning id")
                       .arg(parts.at(1))
                       .arg(second))
               > 0;
    QCOMPARE(done, stored);
    // Exactly one statement is refused in a failing row: the second insert for "7, 7", the update
    // for "7, 8 → 7".
    QCOMPARE(boxes.count(Messages::Kind::Critical), stored ? 0 : 1);
}

// A programme without an external id is never taken for a line's: the line makes a new one.
void TestCurriculums::importNeverMatchesWithoutExternalId_data()
{
    QTest::addColumn<QString>("storedExternalId");

    QTest::newRow("stored 0") << "0";
    QTest::newRow("stored NULL") << "null";
}

void TestCurriculums::importNeverMatchesWithoutExternalId()
{
    QFETCH(QString, storedExternalId);

    const int id = run(QStringLiteral("insert into learning_progs(name, value, foreign_id) values ('Своя', 8, %1) "
                                      "returning id")
                           .arg(storedExternalId));
    QVERIFY(id > 0);

    // The line carries external id 0 itself. In the "stored 0" row the two values are equal, so a
    // plain comparison of ids would match them and rename the office's programme.
    Curriculum line = imported(QStringLiteral("Из файла"), 9, 0);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(line));
    QVERIFY(line.getId() > 0 && line.getId() != id);
    QCOMPARE(Curriculums::instance()->all(false).size(), 2);
    // The stored programme keeps its own name, so the line did not write into it.
    QCOMPARE(Curriculums::instance()->byId(id, false)->getName(), QStringLiteral("Своя"));
}

void TestCurriculums::importFailureWritesNothing_data()
{
    // The known column decides whether the line carries the stored programme's external id, which
    // leads to the update, or an unused one, which leads to the insert.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("known");

    // A table of the session that hides the real one makes the look-up fail.
    QTest::newRow("look-up fails") << "create temp table learning_progs(id integer)" << true;
    // The stored volume of 24 satisfies the constraint, so it can be added to the filled table;
    // the line's volume of -1 then breaks it on either write.
    const QString noNegativeVolume =
        QStringLiteral("alter table learning_progs add constraint test_volume check (value >= 0)");
    QTest::newRow("update refused") << noNegativeVolume << true;
    QTest::newRow("insert refused") << noNegativeVolume << false;
}

void TestCurriculums::importFailureWritesNothing()
{
    QFETCH(QString, setup);
    QFETCH(bool, known);

    // Stored before the setup runs, because a hiding table would otherwise be in the way of this
    // insert.
    Curriculum stored = program(QStringLiteral("Хранимая"), 24, 5);
    QVERIFY(Curriculums::instance()->create(stored));
    // The hiding table is the program session's own; a constraint is the owner's to add.
    QVERIFY(setup.startsWith(QLatin1String("create temp")) ? run(setup) >= 0 : TestDatabase::runAsOwner(setup));
    // The guard also runs when a failed check leaves the test early. Otherwise the temporary table
    // would hide the real one for the rest of the session, and the constraint would stay in the
    // database for later tests. Both drops say "if exists" because a data row sets up only one of
    // them, and pg_temp keeps the first from reaching the real table.
    const auto restore = qScopeGuard([] {
        run(QStringLiteral("drop table if exists pg_temp.learning_progs"));
        TestDatabase::runAsOwner(QStringLiteral("alter table public.learning_progs drop constraint if exists test_volume"));
    });
    // Taken after the setup, from the real table, so it holds just the stored programme as it was
    // before the import.
    const QStringList before = table(QStringLiteral("learning_progs"));

    // Drops anything recorded during the setup, so the count below belongs to the import call
    // alone.
    boxes.clear();
    Curriculum line = imported(QStringLiteral("Сломанная"), -1, known ? 5 : 6);
    QVERIFY(!Curriculums::instance()->createOrUpdateByAIS(line));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    // A refused insert must leave the line marked as unsaved.
    if (!known)
        QCOMPARE(line.getId(), -1);
    QCOMPARE(table(QStringLiteral("learning_progs")), before);
}

// One set of queries serves a run of calls: a statement that could not be prepared
// is prepared again on the next call, and the kept ones go on inserting and updating.
// A failure shows no box: the server's text is kept for the import's log.
void TestCurriculums::importQueriesKeptAcrossCalls()
{
    Curriculum stored = program(QStringLiteral("Хранимая"), 24, 5);
    QVERIFY(Curriculums::instance()->create(stored));
    Curriculums::ImportQueries queries;

    // The hiding table has nothing but an id column, so a statement that names the programme's
    // other columns cannot be prepared while it exists.
    QVERIFY(run(QStringLiteral("create temp table learning_progs(id integer)")) >= 0);
    Curriculum hidden = imported(QStringLiteral("Не видна"), 1, 5);
    QVERIFY(!Curriculums::instance()->createOrUpdateByAIS(hidden, queries));
    QCOMPARE(boxes.count(), 0);
    // The prefix is PostgreSQL's Russian word for an error, so this check needs a server that
    // reports its messages in Russian.
    QVERIFY2(queries.failure.startsWith(QStringLiteral("ОШИБКА:")), qPrintable(queries.failure));
    // Dropped before the next call, which has to reach the real table with the same set of
    // queries.
    QVERIFY(run(QStringLiteral("drop table pg_temp.learning_progs")) >= 0);

    Curriculum known = imported(QStringLiteral("Переименована"), 30, 5);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(known, queries));
    QCOMPARE(known.getId(), stored.getId());
    // The line came in as not paid, so a true here was brought over from the stored row.
    QVERIFY(known.getPaid());
    // The calls run update, insert, insert, update on one set of queries. Values left bound from
    // an earlier call would show up as a wrong name, volume or id in a later one.
    Curriculum first = imported(QStringLiteral("Первая новая"), 8, 6);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(first, queries));
    Curriculum second = imported(QStringLiteral("Вторая новая"), 9, 7);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(second, queries));
    Curriculum again = imported(QStringLiteral("Снова"), 31, 5);
    QVERIFY(Curriculums::instance()->createOrUpdateByAIS(again, queries));
    QCOMPARE(again.getId(), stored.getId());
    QCOMPARE(boxes.count(), 0);

    QStringList rows;
    for (const Curriculum &read : Curriculums::instance()->all(false))
        rows << QStringLiteral("%1|%2|%3|%4").arg(read.getExternalId()).arg(read.getName()).arg(read.getValue())
                    .arg(read.getCost());
    // Sorting as text gives external id order because the ids here have a single digit.
    rows.sort();
    // Programme 5 was renamed twice and keeps the last name and volume, with the cost of 12500.5
    // it was created with. The new ones take the cost of 0 set by imported().
    QCOMPARE(rows, (QStringList{"5|Снова|31|12500.5", "6|Первая новая|8|0", "7|Вторая новая|9|0"}));
    QVERIFY(first.getId() > 0 && second.getId() > 0 && first.getId() != second.getId());
}

void TestCurriculums::programFields()
{
    // No database is involved: the id 4 is handed to the constructor directly.
    const Curriculum stored(QStringLiteral("Электробезопасность"), 72, 900, true, 5000.0, true,
                            QStringLiteral("Приказ"), 4);
    QCOMPARE(stored.getFieldCount(), 8);
    // The column order is not the constructor's: the id comes first, cost precedes archive, and
    // the external id follows at index 6.
    const QStringList headers{"ID", "Наименование", "Объем", "Платная", "Цена", "Архив", "ID АИС", "Основание"};
    const QVariantList values{4, "Электробезопасность", 72, true, 5000.0, true, 900, "Приказ"};
    for (int index = 0; index < stored.getFieldCount(); ++index) {
        QCOMPARE(stored.getFieldName(index), headers.at(index));
        QCOMPARE(stored.getField(index, Qt::DisplayRole), values.at(index));
        // Not even the archive column answers as a check box.
        QVERIFY(!stored.getField(index, Qt::CheckStateRole).isValid());
        QVERIFY(!stored.getField(index, Qt::UserRole).isValid());
    }
    // Index 8 is the first one past the end; it has to answer with an invalid value and an empty
    // header.
    QVERIFY(!stored.getField(8, Qt::DisplayRole).isValid());
    QVERIFY(stored.getFieldName(8).isEmpty());
}

void TestCurriculums::streamRoundTrip()
{
    Curriculum first = program(QStringLiteral("Первая"), 16, 1);
    Curriculum second = program(QStringLiteral("Вторая"), 24, 2);
    QVERIFY(Curriculums::instance()->create(first));
    QVERIFY(Curriculums::instance()->create(second));

    // The stream's external id of 77 differs from the programmes' 1 and 2, so a joined read that
    // mixed up the two would be caught below.
    Stream written(QStringLiteral("Поток 1"), QDate(2024, 9, 2), QDate(2024, 9, 13), first, 77, -1);
    QVERIFY(Streams::instance()->create(written));
    QVERIFY(written.getId() > 0);
    // Only the programme's id is changed here, and update has to store it; the joined read later
    // must show the second programme, not the first.
    written.setProgramId(second.getId());
    written.setEnd(QDate(2024, 9, 20));
    QVERIFY(Streams::instance()->update(written));

    const std::optional<Stream> plain = Streams::instance()->byId(written.getId(), false);
    QVERIFY(plain);
    QCOMPARE(plain->getName(), QStringLiteral("Поток 1"));
    QCOMPARE(plain->getStart(), QDate(2024, 9, 2));
    QCOMPARE(plain->getEnd(), QDate(2024, 9, 20));
    QCOMPARE(plain->getExternalId(), 77);
    QCOMPARE(plain->getProgramId(), second.getId());
    QVERIFY(plain->getProgram().getName().isEmpty()); // only the id without the join

    // With the join the stream brings its programme's own columns along, so name, volume and base
    // can be shown without another look-up.
    const std::optional<Stream> joined = Streams::instance()->byId(written.getId(), true);
    QVERIFY(joined);
    QCOMPARE(joined->getExternalId(), 77);
    QCOMPARE(joined->getProgram().getName(), QStringLiteral("Вторая"));
    QCOMPARE(joined->getProgram().getValue(), 24);
    QCOMPARE(joined->getProgram().getBase(), second.getBase());
    QCOMPARE(boxes.count(), 0);
}

void TestCurriculums::streamShowsProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Охрана труда" << 40 << "Охрана труда (40)";
    // Guards against filling a pattern by chained arg() calls. With "%1 (%2)" the name goes in
    // first, and the 16 would then replace the %1 inside the name, giving "Курс 16 и %2 (%2)".
    QTest::newRow("markers in the name") << "Курс %1 и %2" << 16 << "Курс %1 и %2 (16)";
    // An empty name still leaves the space before the bracket.
    QTest::newRow("no name") << "" << 0 << " (0)";
}

void TestCurriculums::streamShowsProgram()
{
    QFETCH(QString, name);
    QFETCH(int, volume);
    QFETCH(QString, shown);

    Curriculum course = program(name, volume, 3);
    QVERIFY(Curriculums::instance()->create(course));
    // This constructor takes the programme's id alone, so the name shown below can only come from
    // the joined read.
    Stream stream(QStringLiteral("Весна"), QDate(2024, 4, 1), QDate(2024, 4, 5), course.getId(), 0, -1);
    QVERIFY(Streams::instance()->create(stream));

    const QList<Stream> listed = Streams::instance()->all(true);
    QCOMPARE(listed.size(), 1);
    const Stream &read = listed.first();
    QCOMPARE(read.getFieldName(4), QStringLiteral("Программа"));
    QCOMPARE(read.getField(4, Qt::DisplayRole), QVariant(shown));
    // The display role gives text for people, while the user role gives the programme's id for
    // code that needs to identify it. No other column answers that role.
    QCOMPARE(read.getField(4, Qt::UserRole), QVariant(course.getId()));
    // Dates are handed out as QDate values, not as formatted text.
    QCOMPARE(read.getField(2, Qt::DisplayRole), QVariant(QDate(2024, 4, 1)));
    for (int index : {0, 1, 2, 3, 5})
        QVERIFY(!read.getField(index, Qt::UserRole).isValid());
    QVERIFY(!read.getField(4, Qt::CheckStateRole).isValid());
    // Columns run from 0 to 5, so 6 is the first index past the end.
    QVERIFY(!read.getField(6, Qt::DisplayRole).isValid());
    QVERIFY(read.getFieldName(6).isEmpty());
}

void TestCurriculums::joinedListsDropStreamWithoutProgram()
{
    // The foreign key keeps prog from naming a missing programme; a NULL is the one way to have none.
    Curriculum course = program(QStringLiteral("Есть"), 8, 4);
    QVERIFY(Curriculums::instance()->create(course));
    Stream kept(QStringLiteral("С программой"), QDate(2024, 1, 9), QDate(2024, 1, 19), course.getId(), 0, -1);
    QVERIFY(Streams::instance()->create(kept));
    // Raw SQL is used to leave prog NULL on purpose.
    const int orphan = run(QStringLiteral("insert into streams(name, prog) values ('Без программы', null) "
                                          "returning id"));
    QVERIFY(orphan > 0);

    boxes.clear();
    const QList<Stream> joined = Streams::instance()->all(true);
    QCOMPARE(joined.size(), 1);
    QCOMPARE(joined.first().getId(), kept.getId());
    // The joined look-up by id follows the same rule as the joined list: no programme, no stream.
    QVERIFY(!Streams::instance()->byId(orphan, true));

    QCOMPARE(Streams::instance()->all(false).size(), 2);
    const std::optional<Stream> plain = Streams::instance()->byId(orphan, false);
    QVERIFY(plain);
    // A NULL programme reads as id 0.
    QCOMPARE(plain->getProgramId(), 0);
    // Leaving the stream out of joined results is not an error and shows no box.
    QCOMPARE(boxes.count(), 0);
}

void TestCurriculums::programInUseCannotGo()
{
    Curriculum course = program(QStringLiteral("Занятая"), 8, 4);
    QVERIFY(Curriculums::instance()->create(course));
    Stream stream(QStringLiteral("Поток"), QDate(2024, 1, 9), QDate(2024, 1, 19), course, 0, -1);
    QVERIFY(Streams::instance()->create(stream));

    boxes.clear();
    // The stream's foreign key makes the server refuse the delete; remove reports it by returning
    // false and showing one box.
    QVERIFY(!Curriculums::instance()->remove(course));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QVERIFY(Curriculums::instance()->byId(course.getId(), false));
    // The joined list still finds the stream, so both the row and its link to the programme
    // survived.
    QCOMPARE(Streams::instance()->all(true).size(), 1);
}

void TestCurriculums::streamNeedsExistingProgram()
{
    // The tables were emptied by init, so no programme with this id exists and the foreign key
    // refuses the insert.
    Stream stream(QStringLiteral("Ничей"), QDate(2024, 1, 9), QDate(2024, 1, 19), 987654, 0, -1);
    QVERIFY(!Streams::instance()->create(stream));
    // After a failed create the stream still counts as unsaved.
    QCOMPARE(stream.getId(), -1);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QVERIFY(Streams::instance()->all(false).isEmpty());
}

void TestCurriculums::removingUnsavedDeletesNothing()
{
    // One stored row in each table gives a delete that reached too far something to destroy.
    Curriculum course = program(QStringLiteral("Хранимая"), 8, 4);
    QVERIFY(Curriculums::instance()->create(course));
    Stream stream(QStringLiteral("Хранимый"), QDate(2024, 1, 9), QDate(2024, 1, 19), course, 0, -1);
    QVERIFY(Streams::instance()->create(stream));

    boxes.clear();
    Curriculum unsavedProgram;
    Stream unsavedStream;
    // Removing an object that was never stored counts as success: it returns true, deletes nothing
    // and shows no box.
    QVERIFY(Curriculums::instance()->remove(unsavedProgram));
    QVERIFY(Streams::instance()->remove(unsavedStream));
    QCOMPARE(Curriculums::instance()->all(false).size(), 1);
    QCOMPARE(Streams::instance()->all(false).size(), 1);
    QCOMPARE(boxes.count(), 0);
}

// Supplies main, which runs the class. The moc output is included below because a class with
// Q_OBJECT defined in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(TestCurriculums)
#include "tst_curriculums.moc"

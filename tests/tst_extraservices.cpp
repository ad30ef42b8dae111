/*
 * Stores services and property items through the ExtraServices and Properties singletons, reads
 * them back, and checks the list queries and the bindings between the two. init() empties the
 * three tables before each test, so a test builds its own rows with the stored...() helpers and
 * may compare a whole result list. Tests with a _data twin run once per row of that table. Message
 * boxes land in one shared recorder that init() also clears, so a count of 0 at the end of a test
 * means that nothing was reported during it.
 */
#include "data/extraservices.h"
#include "data/properties.h"
#include "data/safesqlquery.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

// QTest columns and QFETCH pass values through the meta-type system, so the enum has to be
// declared here before it can be a column type.
Q_DECLARE_METATYPE(ExtraServices::ImportedMode)

// Extra services, property items and their bindings against the real server.
class TestExtraServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void serviceRoundTrip_data();
    void serviceRoundTrip();
    void updateClearsOptionals();
    void importMode_data();
    void importMode();
    void forDate_data();
    void forDate();
    void serviceFields();

    void propertyRoundTrip();
    void propertyArchiveField_data();
    void propertyArchiveField();
    void propertyFinders_data();
    void propertyFinders();
    void unbindRemovesOnlyThePair();
    void unbindingAnUnboundPairChangesNothing();
    void pairCannotBeBoundTwice();
    void failedCreateKeepsId();

private:
    static ExtraService service(const QString &name, std::optional<int> externalId = std::nullopt,
                                std::optional<double> nds = std::nullopt);
    static int storedService(const QString &name, std::optional<int> externalId = std::nullopt,
                             const QDate &start = QDate(2024, 1, 1), const QDate &end = QDate(2024, 12, 31));
    static int storedProperty(const QString &name, bool archive);
    static QStringList names(const QList<Property> &items);
    static QList<int> ids(const QList<ExtraService> &services);
    static QVariant scalar(const QString &statement, int id);

    MessageRecorder boxes; // every box of the run, so none can block
};

void TestExtraServices::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

void TestExtraServices::init()
{
    // Boxes raised by an earlier test would otherwise be counted in this one.
    boxes.clear();
    SafeSqlQuery query;
    // The mapping rows go first, so at no moment does a binding outlast its service or item. The
    // three statements travel in one call, which relies on the driver accepting several at once.
    QVERIFY(query.safeExec(QStringLiteral("delete from property_usl_mapping; delete from property; "
                                          "delete from extra_usl")));
}

// Builds a service in memory only. Its id is -1 until create() puts the stored one in, and it is
// valid for the whole of 2024 unless the caller changes the dates.
ExtraService TestExtraServices::service(const QString &name, std::optional<int> externalId,
                                        std::optional<double> nds)
{
    return ExtraService(name, QStringLiteral("шт."), 150.5, QDate(2024, 1, 1), QDate(2024, 12, 31),
                        QStringLiteral("Приказ №7"), 2, externalId, nds, -1);
}

// Stores a service and hands back its id, or -1 when create() refuses it, so a caller can tell the
// two apart with id > 0.
int TestExtraServices::storedService(const QString &name, std::optional<int> externalId, const QDate &start,
                                     const QDate &end)
{
    ExtraService stored = service(name, externalId);
    stored.setStartDate(start);
    stored.setEndDate(end);
    if (!ExtraServices::instance()->create(stored))
        return -1;
    // Read after create(), because that call writes the new id into the object.
    return stored.getId();
}

int TestExtraServices::storedProperty(const QString &name, bool archive)
{
    // The inventory number is derived from the name: "own" is stored with "INV-own".
    Property item(name, QStringLiteral("INV-") + name, 1000.0, archive, -1);
    Properties::instance()->create(item);
    return item.getId();
}

QStringList TestExtraServices::names(const QList<Property> &items)
{
    QStringList result;
    for (const Property &item : items)
        result.append(item.getName());
    // Sorting makes the comparison independent of the order the server returns. Expected lists
    // must therefore be written in QString order, such as "free", "free old", "other".
    result.sort();
    return result;
}

QList<int> TestExtraServices::ids(const QList<ExtraService> &services)
{
    QList<int> result;
    for (const ExtraService &each : services)
        result.append(each.getId());
    // As with the names, the order of the query's rows must not decide the result of a comparison.
    std::sort(result.begin(), result.end());
    return result;
}

// One value of the stored row, read by column name so the positional reads are checked independently.
QVariant TestExtraServices::scalar(const QString &statement, int id)
{
    // Takes a statement with a single :id placeholder and returns its first column only.
    SafeSqlQuery query;
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), id);
    // A missing row gives a text marker instead of a null variant, so it can't be mistaken for a
    // stored NULL. Read as a date the marker is invalid, and a date comparison then fails.
    if (!query.safeExec() || !query.next())
        return QStringLiteral("<no row>");
    return query.value(0);
}

void TestExtraServices::serviceRoundTrip_data()
{
    // The optionals travel as variants: a null QVariant stands for an empty optional, and
    // QVariant(0) for a stored zero.
    QTest::addColumn<QVariant>("externalId");
    QTest::addColumn<QVariant>("nds");

    QTest::newRow("not imported, no VAT") << QVariant() << QVariant();
    // Zero is a value of its own here. It must come back as 0 and its column must not be NULL,
    // which a plain truth test on the number would get wrong.
    QTest::newRow("external id 0, VAT 20") << QVariant(0) << QVariant(20.0);
    QTest::newRow("imported, VAT 10.5") << QVariant(4711) << QVariant(10.5);
    QTest::newRow("imported, VAT 0") << QVariant(12) << QVariant(0.0);
}

void TestExtraServices::serviceRoundTrip()
{
    QFETCH(QVariant, externalId);
    QFETCH(QVariant, nds);

    // Start and end lie in different months, so swapped date columns can't go unnoticed.
    ExtraService written(QStringLiteral("Прокат"), QStringLiteral("сутки"), 99.99, QDate(2024, 2, 1),
                         QDate(2024, 8, 31), QStringLiteral("Прейскурант"), 3,
                         Utils::qVariantToOptional<int>(externalId), Utils::qVariantToOptional<double>(nds), -1);
    QVERIFY(ExtraServices::instance()->create(written));
    // The object was built with id -1, so a positive id shows that create() filled in the one from
    // the server.
    QVERIFY(written.getId() > 0);

    // Empty optionals are stored as NULL, and the validity dates land in their own columns.
    const int id = written.getId();
    // The server itself evaluates "is null", so the check does not depend on how the driver or the
    // entity class represents a missing value.
    QCOMPARE(scalar(QStringLiteral("select nds is null from extra_usl where id = :id"), id).toBool(), nds.isNull());
    QCOMPARE(scalar(QStringLiteral("select external_id is null from extra_usl where id = :id"), id).toBool(),
             externalId.isNull());
    QCOMPARE(scalar(QStringLiteral("select start_date from extra_usl where id = :id"), id).toDate(),
             QDate(2024, 2, 1));
    QCOMPARE(scalar(QStringLiteral("select end_date from extra_usl where id = :id"), id).toDate(),
             QDate(2024, 8, 31));

    const std::optional<ExtraService> read = ExtraServices::instance()->byId(id, false);
    QVERIFY(read);
    QCOMPARE(read->getName(), written.getName());
    QCOMPARE(read->getUnit(), written.getUnit());
    QCOMPARE(read->getRate(), 99.99);
    QCOMPARE(read->getStartDate(), QDate(2024, 2, 1));
    QCOMPARE(read->getEndDate(), QDate(2024, 8, 31));
    QCOMPARE(read->getBase(), written.getBase());
    QCOMPARE(read->getParam(), 3);
    // Optionals are compared as a whole: both empty, or both set to the same number. For "external
    // id 0" an empty optional would fail against 0.
    QCOMPARE(read->getExternalId(), written.getExternalId());
    QCOMPARE(read->getNds(), written.getNds());
    // An empty VAT shows nothing under "НДС", and an empty external id nothing under "ID АИС".
    QCOMPARE(read->getField(9, Qt::DisplayRole), nds);
    QCOMPARE(read->getField(8, Qt::DisplayRole), externalId);
    QCOMPARE(boxes.count(), 0);
}

void TestExtraServices::updateClearsOptionals()
{
    // Starts with both optionals set, 55 and 20.0, so that the update has something to wipe out.
    ExtraService stored = service(QStringLiteral("Экскурсия"), 55, 20.0);
    QVERIFY(ExtraServices::instance()->create(stored));

    stored.setName(QStringLiteral("Экскурсия в музей"));
    stored.setStartDate(QDate(2025, 3, 1));
    stored.setEndDate(QDate(2025, 3, 31));
    // An update that skipped empty optionals would leave 55 and 20.0 in the row. They must be
    // overwritten with NULL.
    stored.setExternalId(std::nullopt);
    stored.setNds(std::nullopt);
    QVERIFY(ExtraServices::instance()->update(stored));

    // Reads the service again by id, so the checks look at what was stored and not at the object
    // just changed.
    const std::optional<ExtraService> read = ExtraServices::instance()->byId(stored.getId(), true);
    QVERIFY(read);
    QCOMPARE(read->getName(), QStringLiteral("Экскурсия в музей"));
    QCOMPARE(read->getStartDate(), QDate(2025, 3, 1));
    QCOMPARE(read->getEndDate(), QDate(2025, 3, 31));
    QVERIFY(!read->getExternalId());
    QVERIFY(!read->getNds());
}

void TestExtraServices::importMode_data()
{
    QTest::addColumn<QVariant>("externalId");
    QTest::addColumn<ExtraServices::ImportedMode>("mode");
    QTest::addColumn<bool>("listed");

    // NULL and 0 both count as not imported and any other number as imported, while AllServices
    // lists the service whatever its id is.
    const QVariant null;
    QTest::newRow("NULL, not imported") << null << ExtraServices::NotImported << true;
    QTest::newRow("NULL, imported") << null << ExtraServices::Imported << false;
    QTest::newRow("NULL, all") << null << ExtraServices::AllServices << true;
    QTest::newRow("0, not imported") << QVariant(0) << ExtraServices::NotImported << true;
    QTest::newRow("0, imported") << QVariant(0) << ExtraServices::Imported << false;
    QTest::newRow("0, all") << QVariant(0) << ExtraServices::AllServices << true;
    QTest::newRow("17, not imported") << QVariant(17) << ExtraServices::NotImported << false;
    QTest::newRow("17, imported") << QVariant(17) << ExtraServices::Imported << true;
    QTest::newRow("17, all") << QVariant(17) << ExtraServices::AllServices << true;
    // The rule is "not zero", not "greater than zero": -3 still counts as imported.
    QTest::newRow("negative, imported") << QVariant(-3) << ExtraServices::Imported << true;
}

void TestExtraServices::importMode()
{
    QFETCH(QVariant, externalId);
    QFETCH(ExtraServices::ImportedMode, mode);
    QFETCH(bool, listed);

    const int id = storedService(QStringLiteral("Услуга"), Utils::qVariantToOptional<int>(externalId));
    QVERIFY(id > 0);
    // The table held nothing before this service, so the full answer is either its id alone or an
    // empty list.
    QCOMPARE(ids(ExtraServices::instance()->forImportMode(mode)), listed ? QList<int>{id} : QList<int>{});
}

void TestExtraServices::forDate_data()
{
    QTest::addColumn<QVariant>("externalId");
    QTest::addColumn<ExtraServices::ImportedMode>("mode");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("listed");

    // The service is valid from 10.03.2024 to 20.03.2024.
    const auto at = [](int day, int hour, int minute) {
        // Seconds are left at zero, so at(20, 0, 0) is exactly the midnight that starts 20 March
        // and at(20, 0, 1) is sixty seconds later.
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
    };
    const QVariant null;
    const ExtraServices::ImportedMode all = ExtraServices::AllServices;
    QTest::newRow("evening before the start") << null << all << at(9, 23, 59) << false;
    // Both bounds are inclusive as moments: midnight of 10 March is the first one that matches,
    // and midnight of 20 March the last.
    QTest::newRow("start, midnight") << null << all << at(10, 0, 0) << true;
    QTest::newRow("start, noon") << null << all << at(10, 12, 0) << true;
    QTest::newRow("inside") << null << all << at(15, 9, 30) << true;
    QTest::newRow("end, midnight") << null << all << at(20, 0, 0) << true;
    // A date stands for the start of its day: the service is gone right after
    // midnight of its end date.
    QTest::newRow("end, one minute past midnight") << null << all << at(20, 0, 1) << false;
    QTest::newRow("end, late evening") << null << all << at(20, 23, 59) << false;
    QTest::newRow("day after the end") << null << all << at(21, 10, 0) << false;
    // From here the moment lies inside the span and the mode varies, with the same rule for NULL,
    // 0 and other ids as in importMode_data().
    QTest::newRow("valid, NULL id, not imported") << null << ExtraServices::NotImported << at(15, 9, 0) << true;
    QTest::newRow("valid, NULL id, imported") << null << ExtraServices::Imported << at(15, 9, 0) << false;
    QTest::newRow("valid, id 0, not imported") << QVariant(0) << ExtraServices::NotImported << at(15, 9, 0) << true;
    QTest::newRow("valid, id 0, imported") << QVariant(0) << ExtraServices::Imported << at(15, 9, 0) << false;
    QTest::newRow("valid, id 8, imported") << QVariant(8) << ExtraServices::Imported << at(15, 9, 0) << true;
    QTest::newRow("valid, id 8, not imported") << QVariant(8) << ExtraServices::NotImported << at(15, 9, 0) << false;
    // The mode fits but 25 March is past the end, so the row shows that the date and the mode must
    // both match.
    QTest::newRow("expired, id 8, imported") << QVariant(8) << ExtraServices::Imported << at(25, 9, 0) << false;
}

void TestExtraServices::forDate()
{
    QFETCH(QVariant, externalId);
    QFETCH(ExtraServices::ImportedMode, mode);
    QFETCH(QDateTime, moment);
    QFETCH(bool, listed);

    // The span has to stay at 10 to 20 March, because the moments in forDate_data() are chosen
    // around those two dates.
    const int id = storedService(QStringLiteral("Трансфер"), Utils::qVariantToOptional<int>(externalId),
                                 QDate(2024, 3, 10), QDate(2024, 3, 20));
    QVERIFY(id > 0);
    QCOMPARE(ids(ExtraServices::instance()->forDate(moment, mode)), listed ? QList<int>{id} : QList<int>{});
    QCOMPARE(boxes.count(), 0);
}

void TestExtraServices::serviceFields()
{
    // Nothing is stored here. The last argument, 5, is the id and shows up as field 0.
    const ExtraService stored(QStringLiteral("Баня"), QStringLiteral("час"), 300.0, QDate(2024, 1, 1),
                              QDate(2024, 6, 30), QStringLiteral("Приказ"), 1, 12, 20.0, 5);
    // Checked first because the loop below uses this count to index two lists of ten entries.
    QCOMPARE(stored.getFieldCount(), 10);
    const QStringList headers{"ID", "Услуга", "Ед. изм.", "Параметр", "Тариф", "Дата начала", "Дата окончания",
                              "Основание", "ID АИС", "НДС"};
    // Listed in field order, which differs from the constructor's: the parameter 1 is field 3 and
    // comes before the rate 300.0, although the constructor takes the rate earlier.
    const QVariantList values{5, "Баня", "час", 1, 300.0, QDate(2024, 1, 1), QDate(2024, 6, 30), "Приказ", 12, 20.0};
    for (int index = 0; index < stored.getFieldCount(); ++index) {
        QCOMPARE(stored.getFieldName(index), headers.at(index));
        QCOMPARE(stored.getField(index, Qt::DisplayRole), values.at(index));
        // Text is all these fields offer. A valid variant under the check state role would make a
        // view draw a check box in the cell.
        QVERIFY(!stored.getField(index, Qt::CheckStateRole).isValid());
        QVERIFY(!stored.getField(index, Qt::UserRole).isValid());
    }
    // Fields run from 0 to 9, so 10 is the first index past the end. It gives an invalid variant
    // and an empty name.
    QVERIFY(!stored.getField(10, Qt::DisplayRole).isValid());
    QVERIFY(stored.getFieldName(10).isEmpty());
}

void TestExtraServices::propertyRoundTrip()
{
    Property item(QStringLiteral("Велосипед"), QStringLiteral("ОС-0042"), 25000.5, false, -1);
    QVERIFY(Properties::instance()->create(item));
    QVERIFY(item.getId() > 0);

    // Only the name and the archive flag change, so the number and cost read back below also show
    // that update() leaves the other columns intact.
    item.setName(QStringLiteral("Велосипед горный"));
    item.setArchive(true);
    QVERIFY(Properties::instance()->update(item));

    const std::optional<Property> read = Properties::instance()->byId(item.getId(), false);
    QVERIFY(read);
    QCOMPARE(read->getName(), QStringLiteral("Велосипед горный"));
    QCOMPARE(read->getNumber(), QStringLiteral("ОС-0042"));
    QCOMPARE(read->getCost(), 25000.5);
    QVERIFY(read->getArchive());
    // One row in total means that update() changed the existing item and did not add a second. The
    // item is archived by now and all(true) still returns it.
    QCOMPARE(Properties::instance()->all(true).size(), 1);

    QVERIFY(Properties::instance()->remove(item));
    // After the removal byId() answers with an empty optional, and the count below shows that
    // asking for a missing id raises no message box.
    QVERIFY(!Properties::instance()->byId(item.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

void TestExtraServices::propertyArchiveField_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<int>("checkState");

    // The numbers are Qt::Checked (2) and Qt::Unchecked (0), the values a view expects under the
    // check state role.
    QTest::newRow("archived") << true << 2;
    QTest::newRow("in use") << false << 0;
}

void TestExtraServices::propertyArchiveField()
{
    QFETCH(bool, archive);
    QFETCH(int, checkState);

    // Works on an unstored object; the id 3 is only there to be seen in toString().
    const Property item(QStringLiteral("Лыжи"), QStringLiteral("N-1"), 4000.0, archive, 3);
    QCOMPARE(item.getFieldName(1), QStringLiteral("Архив"));
    // The flag is given twice: as a check state for the view to draw and as a plain bool under the
    // user role.
    QCOMPARE(item.getField(1, Qt::CheckStateRole), QVariant(checkState));
    QCOMPARE(item.getField(1, Qt::UserRole), QVariant(archive));
    QVERIFY(!item.getField(1, Qt::DisplayRole).isValid());
    // Only the archive column answers roles 10 and 256.
    for (int index : {0, 2, 3, 4}) {
        QVERIFY(!item.getField(index, Qt::CheckStateRole).isValid());
        QVERIFY(!item.getField(index, Qt::UserRole).isValid());
    }
    // toString() joins names and display values. The archive field has no display value, so
    // nothing follows its equals sign, and the cost 4000.0 is written without decimals.
    QCOMPARE(item.toString(), QStringLiteral("Object [ID = 3, Архив = , Наименование = Лыжи, "
                                             "Номенклатурный номер = N-1, Стоимость = 4000]"));
}

void TestExtraServices::propertyFinders_data()
{
    // "available" picks the query under test: getAvailableProperty() when true, getProperty() when
    // false.
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("includeArchived");
    QTest::addColumn<QStringList>("expected");

    // Bound to the service: "own" and archived "own old"; bound only to the other
    // service: "other"; bound to none: "free" and archived "free old".
    QTest::newRow("bound, without archived") << false << false << QStringList{"own"};
    QTest::newRow("bound, with archived") << false << true << QStringList{"own", "own old"};
    // "other" is bound to a different service and is still available to this one, so being
    // available means not being bound to the service asked about. "own" drops out for that reason,
    // "free old" because it is archived.
    QTest::newRow("available, without archived") << true << false << QStringList{"free", "other"};
    QTest::newRow("available, with archived") << true << true << QStringList{"free", "free old", "other"};
}

void TestExtraServices::propertyFinders()
{
    QFETCH(bool, available);
    QFETCH(bool, includeArchived);
    QFETCH(QStringList, expected);

    ExtraService rental = service(QStringLiteral("Прокат"));
    ExtraService other = service(QStringLiteral("Другой прокат"));
    QVERIFY(ExtraServices::instance()->create(rental));
    QVERIFY(ExtraServices::instance()->create(other));
    const ExtraServices *services = ExtraServices::instance();
    // The calls pass services and items partly as objects and partly as bare ids, so these ways of
    // naming a pair are covered too.
    QVERIFY(services->bindProperty(rental, storedProperty(QStringLiteral("own"), false)));
    QVERIFY(services->bindProperty(rental.getId(), storedProperty(QStringLiteral("own old"), true)));
    // Built from the id alone, without name or cost: the id is enough to bind an item.
    const Property shared(storedProperty(QStringLiteral("other"), false));
    QVERIFY(services->bindProperty(other, shared));
    // Stored and deliberately left without a binding, as is the archived one after it.
    storedProperty(QStringLiteral("free"), false);
    storedProperty(QStringLiteral("free old"), true);

    const QList<Property> found = available ? services->getAvailableProperty(rental, includeArchived)
                                            : services->getProperty(rental, includeArchived);
    QCOMPARE(names(found), expected);
    QCOMPARE(boxes.count(), 0);
}

void TestExtraServices::unbindRemovesOnlyThePair()
{
    const ExtraServices *services = ExtraServices::instance();
    const ExtraService first(storedService(QStringLiteral("Первая")));
    const ExtraService second(storedService(QStringLiteral("Вторая")));
    // One item is bound to two services. A delete that matched on the item alone would take the
    // second binding away as well.
    const Property item(storedProperty(QStringLiteral("item"), false));
    QVERIFY(services->bindProperty(first, item));
    QVERIFY(services->bindProperty(second, item));

    QVERIFY(services->unbindProperty(first.getId(), item));
    // The item leaves the first service's list and at once becomes available to it again, while
    // the second service keeps it.
    QCOMPARE(names(services->getProperty(first, true)), QStringList());
    QCOMPARE(names(services->getAvailableProperty(first, true)), QStringList{"item"});
    QCOMPARE(names(services->getProperty(second, true)), QStringList{"item"});
}

void TestExtraServices::unbindingAnUnboundPairChangesNothing()
{
    const ExtraServices *services = ExtraServices::instance();
    const ExtraService bound(storedService(QStringLiteral("Связанная")));
    const ExtraService unbound(storedService(QStringLiteral("Пустая")));
    const Property item(storedProperty(QStringLiteral("item"), false));
    QVERIFY(services->bindProperty(bound, item));

    // Success here means that the pair is not bound afterwards, so removing no rows returns true
    // and shows no box.
    QVERIFY(services->unbindProperty(unbound, item));
    QCOMPARE(names(services->getProperty(bound, true)), QStringList{"item"});
    QCOMPARE(boxes.count(), 0);
}

void TestExtraServices::pairCannotBeBoundTwice()
{
    const ExtraServices *services = ExtraServices::instance();
    const ExtraService rental(storedService(QStringLiteral("Прокат")));
    const Property item(storedProperty(QStringLiteral("item"), false));
    QVERIFY(services->bindProperty(rental, item));

    // Cleared so that the single critical box counted below can only come from the second attempt.
    boxes.clear();
    // The refusal has to reach the caller as false and the user as one error box, and the first
    // binding must survive it.
    QVERIFY(!services->bindProperty(rental, item));
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QCOMPARE(services->getProperty(rental, true).size(), 1);
}

void TestExtraServices::failedCreateKeepsId()
{
    // A service whose dates the server cannot take is refused as a whole.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table extra_usl add constraint test_valid_span "
                                                    "check (start_date <= end_date)")));
    // Runs on leaving the test, also when a failed check returns early. If the constraint stayed,
    // the table would keep refusing such dates and adding the same name again would fail.
    const auto dropConstraint = qScopeGuard([] {
        TestDatabase::runAsOwner(QStringLiteral("alter table extra_usl drop constraint test_valid_span"));
    });
    ExtraService refused = service(QStringLiteral("Наоборот"));
    // Start 1 May and end 1 April break the temporary check, so it is the server that rejects the
    // insert.
    refused.setStartDate(QDate(2024, 5, 1));
    refused.setEndDate(QDate(2024, 4, 1));

    boxes.clear();
    QVERIFY(!ExtraServices::instance()->create(refused));
    // The id must still be -1, or the object would pass for a stored service although no row
    // exists.
    QCOMPARE(refused.getId(), -1);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    QVERIFY(ExtraServices::instance()->all(false).isEmpty());
}

// The class is declared in a .cpp, so its moc output has to be included after it, at the very end.
QTEST_MAIN(TestExtraServices)
#include "tst_extraservices.moc"

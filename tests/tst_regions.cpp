/*
 * Checks how districts, positions and regions are created, read, updated and removed in a live
 * database, and how their entities give out fields by index. Districts and positions run through
 * the same templates, picked by the table name in the data row; regions have slots of their own
 * because each refers to a district. initTestCase opens the database and adds one region without a
 * district, which the joined-read slot looks up later. init clears the recorded message boxes
 * before each run, so box counts concern that run alone.
 */
#include "data/districts.h"
#include "data/positions.h"
#include "data/regions.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

#include <algorithm>


// Districts, positions and regions against the real server.
class TestRegions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namedFieldProtocol_data();
    void namedFieldProtocol();
    void namedRoundTrip_data();
    void namedRoundTrip();

    void regionFieldProtocol();
    void regionRoundTrip();
    void joinedReadsDropRegionWithoutDistrict_data();
    void joinedReadsDropRegionWithoutDistrict();
    void failedCreateKeepsId();

private:
    MessageRecorder boxes;
    // Set by initTestCase; the row is not removed by any slot and stays in the table for the whole
    // suite.
    int orphanRegion = -1;
};

namespace {

// Both tables of names behave alike; the tests run the same checks on each.
template<typename Repo>
void checkNamedFieldProtocol()
{
    // A failed check returns from this helper only, not from the slot that called it; the failure
    // is still recorded.
    const typename Repo::Entity entity(QStringLiteral("Северный"), 5);
    QCOMPARE(entity.getFieldCount(), 2);
    QCOMPARE(entity.getFieldName(0), QStringLiteral("ID"));
    QCOMPARE(entity.getFieldName(1), QStringLiteral("Название"));
    // An index past the last field must be harmless: an empty name here, an invalid value below.
    QCOMPARE(entity.getFieldName(2), QString());
    QCOMPARE(entity.getField(0, Qt::DisplayRole), QVariant(5));
    QCOMPARE(entity.getField(1, Qt::DisplayRole), QVariant(QStringLiteral("Северный")));
    QVERIFY(!entity.getField(2, Qt::DisplayRole).isValid());
    // These entities answer the display role only. A region differs: its district field also
    // answers Qt::UserRole.
    for (int index = 0; index < 2; ++index) {
        QVERIFY(!entity.getField(index, Qt::UserRole).isValid());
        QVERIFY(!entity.getField(index, Qt::CheckStateRole).isValid());
    }
    // checkNamedRoundTrip compares entities through this text, so it has to carry every field.
    QCOMPARE(entity.toString(), QStringLiteral("Object [ID = 5, Название = Северный]"));
}

// Turns entities into texts so that whole lists, their order included, can be compared and a
// failure prints readable values.
template<typename Entity>
QStringList describe(const QList<Entity> &entities)
{
    QStringList texts;
    for (const Entity &entity : entities)
        texts << entity.toString();
    return texts;
}

template<typename Repo>
void checkNamedRoundTrip()
{
    using Entity = typename Repo::Entity;
    const Repo *repo = Repo::instance();
    // An id of -1 marks an entity not stored yet. create writes the new row's id into it, and the
    // steps below depend on that id.
    Entity entity(QStringLiteral("Первый"), -1);
    QVERIFY(repo->create(entity));
    QVERIFY(entity.getId() > 0);

    std::optional<Entity> found = repo->byId(entity.getId(), false);
    QVERIFY(found);
    QCOMPARE(found->toString(), entity.toString());
    // A missing row falls back to a default entity and fails the comparison, instead of an empty
    // optional being dereferenced.
    QCOMPARE(repo->byId(entity.getId(), true).value_or(Entity()).toString(), entity.toString());
    QVERIFY(describe(repo->all(false)).contains(entity.toString()));
    // These tables have no relations to load, so the flag must change neither the rows nor their
    // order.
    QCOMPARE(describe(repo->all(true)), describe(repo->all(false)));

    entity.setName(QStringLiteral("Второй"));
    // This also makes entity the copy last written to the row, which the refused update after the
    // removal relies on.
    QVERIFY(repo->update(entity));
    found = repo->byId(entity.getId(), false);
    QVERIFY(found);
    QCOMPARE(found->getName(), QStringLiteral("Второй"));

    // remove goes by the id alone.
    Entity sameId(QStringLiteral("другое имя"), entity.getId());
    QVERIFY(repo->remove(sameId));
    QCOMPARE(repo->byId(entity.getId(), false).has_value(), false);
    // A row that is gone: the entity last written to it finds it changed
    // elsewhere and stores nothing; one not read from the row (as a dialog makes
    // it) runs its statement and reports success.
    QVERIFY(!repo->update(entity));
    QVERIFY(entity.isChangedElsewhere());
    Entity unread(QStringLiteral("Третий"), entity.getId());
    QVERIFY(repo->update(unread));
    // Removing an id that is already gone counts as success too.
    QVERIFY(repo->removeById(entity.getId()));
}

// The statement must end in "returning id". Without a returned value the result is -1, which the
// caller's "> 0" check catches.
int insertRow(const QString &statement)
{
    const QVariant id = TestDatabase::value(statement);
    return id.isValid() ? id.toInt() : -1;
}

// Looks at the id alone, so it does not matter whether the regions were read with their districts.
bool containsRegion(const QList<Region> &regions, int id)
{
    return std::any_of(regions.cbegin(), regions.cend(), [id](const Region &r) { return r.getId() == id; });
}

} // namespace

void TestRegions::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The foreign key admits no dangling district id, so a region without a
    // district stands for the region whose district row does not exist.
    orphanRegion = insertRow(
        QStringLiteral("insert into regions(district, name, code) values(null, 'Без округа', 1) returning id"));
    QVERIFY(orphanRegion > 0);
}

void TestRegions::init()
{
    boxes.clear();
}

void TestRegions::namedFieldProtocol_data()
{
    QTest::addColumn<QString>("table");
    // The value picks the template in both slots that use this table; any name other than
    // "districts" is run as positions.
    QTest::newRow("districts") << "districts";
    QTest::newRow("positions") << "positions";
}

void TestRegions::namedFieldProtocol()
{
    QFETCH(QString, table);
    if (table == QLatin1String("districts"))
        checkNamedFieldProtocol<Districts>();
    else
        checkNamedFieldProtocol<Positions>();
}

void TestRegions::namedRoundTrip_data()
{
    // Borrows the rows above, so both slots cover the same tables.
    namedFieldProtocol_data();
}

void TestRegions::namedRoundTrip()
{
    QFETCH(QString, table);
    if (table == QLatin1String("districts")) {
        QCOMPARE(Districts::instance()->getName(), QStringLiteral("Округа"));
        checkNamedRoundTrip<Districts>();
    } else {
        QCOMPARE(Positions::instance()->getName(), QStringLiteral("Должности"));
        checkNamedRoundTrip<Positions>();
    }
    // The refused update in the round trip must show in its return value and isChangedElsewhere()
    // only, without a box.
    QCOMPARE(boxes.count(), 0);
}

void TestRegions::regionFieldProtocol()
{
    const Region region(QStringLiteral("Тверская"), 69, District(QStringLiteral("Центральный"), 3), 11);
    QCOMPARE(region.getFieldCount(), 4);
    const QStringList headers{"ID", "Название", "Шифр", "Округ"};
    for (int index = 0; index < headers.size(); ++index)
        QCOMPARE(region.getFieldName(index), headers.at(index));
    QCOMPARE(region.getFieldName(4), QString());

    QCOMPARE(region.getField(2, Qt::DisplayRole), QVariant(69));
    QCOMPARE(region.getField(3, Qt::DisplayRole), QVariant(QStringLiteral("Центральный")));
    // The district field shows the name but hands out the district's id under Qt::UserRole; the
    // other three fields have nothing there.
    QCOMPARE(region.getField(3, Qt::UserRole), QVariant(3));
    for (int index = 0; index < 3; ++index)
        QVERIFY(!region.getField(index, Qt::UserRole).isValid());
    for (int index = 0; index < 4; ++index)
        QVERIFY(!region.getField(index, Qt::CheckStateRole).isValid());
    QVERIFY(!region.getField(4, Qt::DisplayRole).isValid());
    QCOMPARE(region.toString(), QStringLiteral("Object [ID = 11, Название = Тверская, Шифр = 69, Округ = Центральный]"));

    // Built from a district id alone, a region knows no district name. The field then gives an
    // empty string, which is still a valid value, unlike the invalid one for index 4.
    const Region stub(QStringLiteral("Тверская"), 69, 3, -1);
    QCOMPARE(stub.getDistrictId(), 3);
    QCOMPARE(stub.getField(3, Qt::DisplayRole), QVariant(QString()));
}

void TestRegions::regionRoundTrip()
{
    QCOMPARE(Regions::instance()->getName(), QStringLiteral("Регионы"));
    // The district is stored first because the region needs its id: the foreign key turns down an
    // id without a row.
    District district(QStringLiteral("Южный"), -1);
    QVERIFY(Districts::instance()->create(district));

    Region region(QStringLiteral("Ростовская"), 61, district.getId(), -1);
    QVERIFY(Regions::instance()->create(region));
    QVERIFY(region.getId() > 0);

    const std::optional<Region> plain = Regions::instance()->byId(region.getId(), false);
    QVERIFY(plain);
    QCOMPARE(plain->getName(), QStringLiteral("Ростовская"));
    QCOMPARE(plain->getCode(), 61);
    QCOMPARE(plain->getDistrictId(), district.getId());
    QCOMPARE(plain->getField(3, Qt::DisplayRole), QVariant(QString())); // a stub without its name
    QCOMPARE(plain->getField(3, Qt::UserRole), QVariant(district.getId()));

    // With relations loaded the district's name comes along, which the plain read above leaves
    // empty.
    const std::optional<Region> joined = Regions::instance()->byId(region.getId(), true);
    QVERIFY(joined);
    QCOMPARE(joined->getDistrict().getName(), QStringLiteral("Южный"));
    QCOMPARE(joined->getCode(), 61);

    District other(QStringLiteral("Северный"), -1);
    QVERIFY(Districts::instance()->create(other));
    region.setName(QStringLiteral("Архангельская"));
    region.setCode(29);
    // Only the id is set here, so the name "Северный" in the text below can come only from the
    // joined read.
    region.setDistrictId(other.getId());
    QVERIFY(Regions::instance()->update(region));
    const std::optional<Region> updated = Regions::instance()->byId(region.getId(), true);
    QVERIFY(updated);
    QCOMPARE(updated->toString(), QStringLiteral("Object [ID = %1, Название = Архангельская, Шифр = 29, "
                                                 "Округ = Северный]").arg(region.getId()));

    // Both districts stay in the table afterwards; no slot counts rows, so they disturb nothing.
    QVERIFY(Regions::instance()->remove(region));
    QCOMPARE(Regions::instance()->byId(region.getId(), false), std::nullopt);
    QCOMPARE(boxes.count(), 0);
}

void TestRegions::joinedReadsDropRegionWithoutDistrict_data()
{
    QTest::addColumn<bool>("loadRelations");
    QTest::addColumn<bool>("found");
    // The orphan has no district to be joined with, so it is missing from joined reads, both in
    // the list and by id.
    QTest::newRow("plain reads keep it") << false << true;
    QTest::newRow("joined reads drop it") << true << false;
}

void TestRegions::joinedReadsDropRegionWithoutDistrict()
{
    QFETCH(bool, loadRelations);
    QFETCH(bool, found);

    QCOMPARE(containsRegion(Regions::instance()->all(loadRelations), orphanRegion), found);
    const std::optional<Region> byId = Regions::instance()->byId(orphanRegion, loadRelations);
    QCOMPARE(byId.has_value(), found);
    // Reached in the plain run only; the joined run has already expected no region at all.
    if (byId)
        QCOMPARE(byId->getDistrict().getName(), QString());
    QCOMPARE(boxes.count(), 0);
}

void TestRegions::failedCreateKeepsId()
{
    // The district id -1 breaks the foreign key, so the insert fails on the server.
    Region region(QStringLiteral("Нигде"), 0, -1, -1); // no district -1
    QVERIFY(!Regions::instance()->create(region));
    // The id must stay at -1, or the entity would pass for a stored one.
    QCOMPARE(region.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));
    // The box shows the statement with its values filled in and text unquoted, so the exact
    // wording depends on the three values given above.
    QVERIFY(boxes.lastText().contains(
        QStringLiteral("insert into regions(district, name, code) values(-1, Нигде, 0) returning id")));
}

QTEST_MAIN(TestRegions)
#include "tst_regions.moc"

#include "data/districts.h"
#include "data/organizations.h"
#include "data/regions.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using OptionalCode = std::optional<QString>;

// Payer organisations against the real server.
class TestOrganizations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fieldProtocol();
    void roundTrip();
    void absentCodeAndEndDateAreNull();
    void badCodeIsRefused_data();
    void badCodeIsRefused();
    void joinedReadsDropOrganisationWithoutRegion_data();
    void joinedReadsDropOrganisationWithoutRegion();
    void allActualLeavesOutArchived_data();
    void allActualLeavesOutArchived();
    void byCode_data();
    void byCode();
    void parentOrganization_data();
    void parentOrganization();
    void parentOfOrganisationWithoutCodeIsItself();
    void storedCodeDecidesParent();

private:
    Organization stored(const QString &name, const OptionalCode &code, bool archive = false);
    static bool contains(const QList<Organization> &organizations, int id);

    MessageRecorder boxes;
    Region region;
};

Organization TestOrganizations::stored(const QString &name, const OptionalCode &code, bool archive)
{
    Organization organization(name, code, region.getId(), QDate(9999, 12, 31), name + QStringLiteral(" полное"),
                              QStringLiteral("ул. Ленина, 1"), QStringLiteral("7701000000"), archive, -1);
    if (!Organizations::instance()->create(organization))
        qWarning() << "cannot store" << name;
    return organization;
}

bool TestOrganizations::contains(const QList<Organization> &organizations, int id)
{
    return std::any_of(organizations.cbegin(), organizations.cend(),
                       [id](const Organization &organization) { return organization.getId() == id; });
}

void TestOrganizations::initTestCase()
{
    QVERIFY(TestDatabase::open());
    District district(QStringLiteral("Центральный"), -1);
    QVERIFY(Districts::instance()->create(district));
    region = Region(QStringLiteral("Московская"), 50, district.getId(), -1);
    QVERIFY(Regions::instance()->create(region));
}

void TestOrganizations::init()
{
    boxes.clear();
}

void TestOrganizations::fieldProtocol()
{
    const Organization organization(QStringLiteral("ООО Ромашка"), std::nullopt,
                                    Region(QStringLiteral("Московская"), 50, 1, 4), QDate(2030, 1, 31),
                                    QStringLiteral("Общество Ромашка"), QStringLiteral("Москва"),
                                    QStringLiteral("7701"), true, 8);
    QCOMPARE(organization.getFieldCount(), 9);
    const QStringList headers{"ID",      "Наименование", "Код", "Регион", "Дата окончания",
                              "Полное наименование", "Адрес", "ИНН", "Архив"};
    for (int index = 0; index < headers.size(); ++index)
        QCOMPARE(organization.getFieldName(index), headers.at(index));
    QCOMPARE(organization.getFieldName(9), QString());

    QVERIFY(!organization.getField(2, Qt::DisplayRole).isValid()); // no code
    QCOMPARE(organization.getField(3, Qt::DisplayRole), QVariant(QStringLiteral("Московская")));
    QCOMPARE(organization.getField(3, Qt::UserRole), QVariant(4));
    QCOMPARE(organization.getField(4, Qt::DisplayRole), QVariant(QDate(2030, 1, 31)));
    QVERIFY(!organization.getField(8, Qt::DisplayRole).isValid());
    QCOMPARE(organization.getField(8, Qt::CheckStateRole), QVariant(2));
    for (int index = 0; index < 9; ++index) {
        if (index != 3)
            QVERIFY(!organization.getField(index, Qt::UserRole).isValid());
        if (index != 8)
            QVERIFY(!organization.getField(index, Qt::CheckStateRole).isValid());
    }
    QVERIFY(!organization.getField(9, Qt::DisplayRole).isValid());

    Organization active(organization);
    active.setArchive(false);
    active.setCode(QStringLiteral("0150"));
    QCOMPARE(active.getField(8, Qt::CheckStateRole), QVariant(0));
    QCOMPARE(active.getField(2, Qt::DisplayRole), QVariant(QStringLiteral("0150")));

    QCOMPARE(organization.toString(),
             QStringLiteral("Object [ID = 8, Наименование = ООО Ромашка, Код = , Регион = Московская, "
                            "Дата окончания = 2030-01-31, Полное наименование = Общество Ромашка, "
                            "Адрес = Москва, ИНН = 7701, Архив = ]"));
}

void TestOrganizations::roundTrip()
{
    QCOMPARE(Organizations::instance()->getName(), QStringLiteral("Организации"));
    Organization organization = stored(QStringLiteral("Завод"), QStringLiteral("0150"));
    QVERIFY(organization.getId() > 0);

    const std::optional<Organization> plain = Organizations::instance()->byId(organization.getId(), false);
    QVERIFY(plain);
    QCOMPARE(plain->getCode(), OptionalCode(QStringLiteral("0150")));
    QCOMPARE(plain->getRegionId(), region.getId());
    QCOMPARE(plain->getRegion().getName(), QString()); // a stub
    QCOMPARE(plain->getEndDate(), QDate(9999, 12, 31));
    QCOMPARE(plain->getFullName(), QStringLiteral("Завод полное"));
    QCOMPARE(plain->getAddr(), QStringLiteral("ул. Ленина, 1"));
    QCOMPARE(plain->getInn(), QStringLiteral("7701000000"));
    QCOMPARE(plain->getArchive(), false);

    const std::optional<Organization> joined = Organizations::instance()->byId(organization.getId(), true);
    QVERIFY(joined);
    QCOMPARE(joined->getRegion().getName(), QStringLiteral("Московская"));
    QCOMPARE(joined->getRegion().getCode(), 50);
    QCOMPARE(joined->getRegion().getDistrictId(), region.getDistrictId());
    QCOMPARE(joined->getRegion().getDistrict().getName(), QString());
    // Apart from the region's name the two reads agree.
    Organization withoutRegionName = *joined;
    withoutRegionName.setRegion(Region(region.getId()));
    QCOMPARE(withoutRegionName.toString(), plain->toString());

    organization.setName(QStringLiteral("Завод №2"));
    organization.setCode(QStringLiteral("0200"));
    organization.setArchive(true);
    organization.setEndDate(QDate(2025, 6, 30));
    QVERIFY(Organizations::instance()->update(organization));
    const std::optional<Organization> updated = Organizations::instance()->byId(organization.getId(), false);
    QVERIFY(updated);
    QCOMPARE(updated->toString(), organization.toString());

    QVERIFY(Organizations::instance()->remove(organization));
    QVERIFY(!Organizations::instance()->byId(organization.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::absentCodeAndEndDateAreNull()
{
    Organization organization = stored(QStringLiteral("Без кода"), std::nullopt);
    organization.setEndDate(QDate());
    QVERIFY(Organizations::instance()->update(organization));

    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("select code is null, end_date is null from orgs where id = %1")
                           .arg(organization.getId())));
    QVERIFY(query.next());
    QVERIFY(query.value(0).toBool());
    QVERIFY(query.value(1).toBool());

    const std::optional<Organization> read = Organizations::instance()->byId(organization.getId(), false);
    QVERIFY(read);
    QVERIFY(!read->getCode());
    QVERIFY(read->getEndDate().isNull());
    QVERIFY(read->toString().contains(QStringLiteral("Код = , ")));
}

void TestOrganizations::badCodeIsRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("letters") << "01a";
    QTest::newRow("five digits") << "12345";
    QTest::newRow("empty text") << "";
    QTest::newRow("sign") << "-100";
}

void TestOrganizations::badCodeIsRefused()
{
    // The parent look-ups cast codes to numbers; the table keeps them that way.
    QFETCH(QString, code);
    Organization organization(QStringLiteral("Неверный код"), code, region.getId(), QDate(), QString(),
                              QString(), QString(), false, -1);
    QVERIFY(!Organizations::instance()->create(organization));
    QCOMPARE(organization.getId(), -1);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("SQL error"));

    Organization valid = stored(QStringLiteral("Верный код"), QStringLiteral("0300"));
    valid.setCode(code);
    QVERIFY(!Organizations::instance()->update(valid));
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(Organizations::instance()->byId(valid.getId(), false)->getCode(), OptionalCode("0300"));
}

void TestOrganizations::joinedReadsDropOrganisationWithoutRegion_data()
{
    QTest::addColumn<bool>("loadRelations");
    QTest::addColumn<bool>("found");
    QTest::newRow("plain reads keep it") << false << true;
    QTest::newRow("joined reads drop it") << true << false;
}

void TestOrganizations::joinedReadsDropOrganisationWithoutRegion()
{
    // The foreign key admits no dangling region id, so an organisation without a
    // region stands for the one whose region row does not exist.
    QFETCH(bool, loadRelations);
    QFETCH(bool, found);
    const Organization organization = stored(QStringLiteral("Без региона"), QStringLiteral("0901"));
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("update orgs set region = null where id = %1").arg(organization.getId())));

    const Organizations *organizations = Organizations::instance();
    QCOMPARE(contains(organizations->all(loadRelations), organization.getId()), found);
    QCOMPARE(contains(organizations->allActual(loadRelations), organization.getId()), found);
    QCOMPARE(organizations->byId(organization.getId(), loadRelations).has_value(), found);
    const std::optional<Organization> byCode = organizations->byCode(QStringLiteral("0901"), loadRelations);
    QCOMPARE(byCode.has_value(), found);
    if (byCode)
        QCOMPARE(byCode->getField(3, Qt::DisplayRole), QVariant(QString()));
    QVERIFY(organizations->removeById(organization.getId()));
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::allActualLeavesOutArchived_data()
{
    QTest::addColumn<bool>("loadRelations");
    QTest::newRow("plain") << false;
    QTest::newRow("joined") << true;
}

void TestOrganizations::allActualLeavesOutArchived()
{
    QFETCH(bool, loadRelations);
    const Organization active = stored(QStringLiteral("Действующая"), std::nullopt);
    const Organization archived = stored(QStringLiteral("В архиве"), std::nullopt, true);

    const QList<Organization> actual = Organizations::instance()->allActual(loadRelations);
    QVERIFY(contains(actual, active.getId()));
    QVERIFY(!contains(actual, archived.getId()));
    QVERIFY(std::none_of(actual.cbegin(), actual.cend(), [](const Organization &o) { return o.getArchive(); }));
    QVERIFY(contains(Organizations::instance()->all(loadRelations), archived.getId()));
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::byCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::newRow("same text") << "0450" << "0450" << true;
    QTest::newRow("same number, other text") << "0451" << "451" << false;
    QTest::newRow("code nobody holds") << "0452" << "0453" << false;
    QTest::newRow("empty text") << "0454" << "" << false;
}

void TestOrganizations::byCode()
{
    QFETCH(QString, code);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    const Organization organization = stored(QStringLiteral("Код ") + code, code);
    for (bool loadRelations : {false, true}) {
        const std::optional<Organization> result = Organizations::instance()->byCode(asked, loadRelations);
        QCOMPARE(result.has_value(), found);
        if (result)
            QCOMPARE(result->getId(), organization.getId());
    }
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::parentOrganization_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parentCode"); // empty: no parent
    // Each row stands alone: the candidate parents exist only in their own row.
    QTest::addColumn<QStringList>("others");
    QTest::newRow("0150 -> 0100") << "0150" << "0100" << QStringList{"0100", "0200"};
    QTest::newRow("7 -> 0000") << "7" << "0000" << QStringList{"0000", "0007"};
    QTest::newRow("150 -> 0100") << "150" << "0100" << QStringList{"0100"};
    QTest::newRow("150 does not find 100") << "150" << "" << QStringList{"100"};
    QTest::newRow("0100 is its own parent") << "0100" << "0100" << QStringList{};
    QTest::newRow("0199 -> 0100") << "0199" << "0100" << QStringList{"0100", "0200"};
    QTest::newRow("no organisation holds the parent code") << "0150" << "" << QStringList{"0200"};
}

void TestOrganizations::parentOrganization()
{
    QFETCH(QString, code);
    QFETCH(QString, parentCode);
    QFETCH(QStringList, others);

    QSqlQuery clear;
    QVERIFY(clear.exec(QStringLiteral("delete from orgs")));
    const Organization organization = stored(QStringLiteral("Дочерняя"), code);
    int expectedId = parentCode == code ? organization.getId() : -1;
    for (const QString &other : others) {
        const Organization candidate = stored(QStringLiteral("Код ") + other, other);
        if (other == parentCode)
            expectedId = candidate.getId();
    }

    const std::optional<Organization> byObject = Organizations::instance()->getParentOrganization(organization);
    const std::optional<Organization> byId = Organizations::instance()->getParentOrganization(organization.getId());
    QCOMPARE(byObject.has_value(), !parentCode.isEmpty());
    QCOMPARE(byId.has_value(), !parentCode.isEmpty());
    if (byObject) {
        QCOMPARE(byObject->getId(), expectedId);
        QCOMPARE(byObject->getCode(), OptionalCode(parentCode));
        QCOMPARE(byId->getId(), expectedId);
    }
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::parentOfOrganisationWithoutCodeIsItself()
{
    const Organization stub = stored(QStringLiteral("Без кода, сама себе"), std::nullopt);
    const std::optional<Organization> parent = Organizations::instance()->getParentOrganization(stub);
    QVERIFY(parent);
    QCOMPARE(parent->toString(), stub.toString());

    // Not even stored: no statement is needed to answer.
    const Organization unsaved;
    QCOMPARE(Organizations::instance()->getParentOrganization(unsaved)->getId(), -1);

    // An unsaved organisation with a code has no stored code, hence no parent.
    Organization unsavedWithCode;
    unsavedWithCode.setCode(QStringLiteral("0150"));
    QVERIFY(!Organizations::instance()->getParentOrganization(unsavedWithCode));
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizations::storedCodeDecidesParent()
{
    QSqlQuery clear;
    QVERIFY(clear.exec(QStringLiteral("delete from orgs")));
    const Organization first = stored(QStringLiteral("Головная 1"), QStringLiteral("0100"));
    const Organization second = stored(QStringLiteral("Головная 2"), QStringLiteral("0200"));
    Organization child = stored(QStringLiteral("Филиал"), QStringLiteral("0101"));
    child.setCode(QStringLiteral("0201")); // edited, not written
    QCOMPARE(Organizations::instance()->getParentOrganization(child)->getId(), first.getId());
    QVERIFY(Organizations::instance()->update(child));
    QCOMPARE(Organizations::instance()->getParentOrganization(child)->getId(), second.getId());
}

QTEST_MAIN(TestOrganizations)
#include "tst_organizations.moc"

#include "data/organizationinfos.h"
#include "messagerecorder.h"
#include "testdatabase.h"

#include <QtTest>

namespace {

OrganizationInfo sample(int id)
{
    return OrganizationInfo(QStringLiteral("ООО «Север»"), QStringLiteral("ул. Ленина, 1"),
                            QStringLiteral("ул. Мира, 2"), QStringLiteral("7701000001"), QStringLiteral("770101001"),
                            QStringLiteral("комментарий"), QStringLiteral("Общество «Север»"),
                            QStringLiteral("Иванов, 123-45-67"), QStringLiteral("Север"), id);
}

void compareTexts(const OrganizationInfo &actual, const OrganizationInfo &expected)
{
    for (int index = 0; index < expected.getFieldCount(); ++index)
        QCOMPARE(actual.getField(index, Qt::DisplayRole), expected.getField(index, Qt::DisplayRole));
}

} // namespace

// The institution's own legal units: their columns, which the edit dialog reads
// by number, and their rows on the real server.
class TestOrganizationInfos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldProtocol_data();
    void fieldProtocol();
    void auditTextListsFieldsInColumnOrder();
    void storedAndReadBack();
    void emptyTextsReadBackEmpty();
    void missingRowsAreNoError();
};

void TestOrganizationInfos::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QCOMPARE(OrganizationInfos::instance()->getName(), QStringLiteral("OrganizationInfo"));
}

void TestOrganizationInfos::fieldProtocol_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QVariant>("display");

    QTest::newRow("id") << 0 << "ID" << QVariant(7);
    QTest::newRow("full name") << 1 << "Полное наименование" << QVariant(QStringLiteral("Общество «Север»"));
    QTest::newRow("short name") << 2 << "Краткое наименование" << QVariant(QStringLiteral("ООО «Север»"));
    QTest::newRow("conventional name") << 3 << "Условное наименование" << QVariant(QStringLiteral("Север"));
    QTest::newRow("legal address") << 4 << "Юридический адрес" << QVariant(QStringLiteral("ул. Ленина, 1"));
    QTest::newRow("hostel address") << 5 << "Адрес общежития" << QVariant(QStringLiteral("ул. Мира, 2"));
    QTest::newRow("inn") << 6 << "ИНН" << QVariant(QStringLiteral("7701000001"));
    QTest::newRow("kpp") << 7 << "КПП" << QVariant(QStringLiteral("770101001"));
    QTest::newRow("comment") << 8 << "Комментарий" << QVariant(QStringLiteral("комментарий"));
    QTest::newRow("contact") << 9 << "Контакт" << QVariant(QStringLiteral("Иванов, 123-45-67"));
    QTest::newRow("beyond") << 10 << "" << QVariant();
    QTest::newRow("negative") << -1 << "" << QVariant();
}

void TestOrganizationInfos::fieldProtocol()
{
    QFETCH(int, index);
    const OrganizationInfo unit = sample(7);
    QCOMPARE(unit.getFieldCount(), 10);
    QTEST(unit.getFieldName(index), "header");
    QTEST(unit.getField(index, Qt::DisplayRole), "display");
    QVERIFY(!unit.getField(index, 10).isValid());
    QVERIFY(!unit.getField(index, 256).isValid());
}

void TestOrganizationInfos::auditTextListsFieldsInColumnOrder()
{
    QCOMPARE(sample(7).toString(),
             QStringLiteral("Object [ID = 7, Полное наименование = Общество «Север», "
                            "Краткое наименование = ООО «Север», "
                            "Условное наименование = Север, Юридический адрес = ул. Ленина, 1, "
                            "Адрес общежития = ул. Мира, 2, ИНН = 7701000001, КПП = 770101001, "
                            "Комментарий = комментарий, Контакт = Иванов, 123-45-67]"));
}

void TestOrganizationInfos::storedAndReadBack()
{
    MessageRecorder boxes;
    OrganizationInfo unit = sample(-1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
    QVERIFY(unit.getId() > 0);
    std::optional<OrganizationInfo> stored = OrganizationInfos::instance()->byId(unit.getId(), false);
    QVERIFY(stored);
    compareTexts(*stored, unit);

    unit.setContact(QStringLiteral("Петров"));
    unit.setUslName(QStringLiteral("Север-2"));
    QVERIFY(OrganizationInfos::instance()->update(unit));
    const QList<OrganizationInfo> all = OrganizationInfos::instance()->all(false);
    const auto found = std::find_if(all.cbegin(), all.cend(),
                                    [&unit](const OrganizationInfo &row) { return row.getId() == unit.getId(); });
    QVERIFY(found != all.cend());
    compareTexts(*found, unit);

    QVERIFY(OrganizationInfos::instance()->remove(unit));
    QVERIFY(!OrganizationInfos::instance()->byId(unit.getId(), true));
    QCOMPARE(boxes.count(), 0);
}

void TestOrganizationInfos::emptyTextsReadBackEmpty()
{
    OrganizationInfo unit;
    unit.setName(QStringLiteral("Только название"));
    QVERIFY(OrganizationInfos::instance()->create(unit));
    QVERIFY(TestDatabase::value(QStringLiteral("select contact from org_info where id = :id"),
                                {{QStringLiteral(":id"), unit.getId()}})
                .isNull());
    const std::optional<OrganizationInfo> stored = OrganizationInfos::instance()->byId(unit.getId(), false);
    QVERIFY(stored);
    QCOMPARE(stored->getName(), QStringLiteral("Только название"));
    QVERIFY(stored->getContact().isEmpty());
    QVERIFY(stored->getUslName().isEmpty());
}

// Deleting or editing a unit that has no row, and reading one, succeed quietly.
void TestOrganizationInfos::missingRowsAreNoError()
{
    MessageRecorder boxes;
    OrganizationInfo unsaved = sample(-1);
    QVERIFY(OrganizationInfos::instance()->remove(unsaved));
    QCOMPARE(unsaved.getId(), -1);

    OrganizationInfo gone = sample(-1);
    QVERIFY(OrganizationInfos::instance()->create(gone));
    QVERIFY(OrganizationInfos::instance()->removeById(gone.getId()));
    QVERIFY(OrganizationInfos::instance()->update(gone));
    QVERIFY(!OrganizationInfos::instance()->byId(gone.getId(), false));
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestOrganizationInfos)
#include "tst_organizationinfos.moc"

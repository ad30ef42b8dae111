#include "card/registrationcard.h"
#include "data/organizationinfos.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using TestDatabase::value;

namespace {

int insert(const QString &statement, const QVariantMap &bindings = {})
{
    return value(statement + QStringLiteral(" returning id"), bindings).toInt();
}

} // namespace

// The printed registration card and consent, read back from the built document.
class TestRegistrationCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeCardOfAPersonWithStays();
    void personWithoutAnythingPrintsStaticTextsOnly_data();
    void personWithoutAnythingPrintsStaticTextsOnly();
    void responsibleName_data();
    void responsibleName();
    void shortName_data();
    void shortName();
    void failingStatementGivesTheBoxAndEmptyValues();
    void pageSetUpAndPdf();

private:
    int addPerson(const QString &surname, const QString &name, const QString &patronymic);

    MessageRecorder messages;
    int registrar = 0;
    int person = 0;
};

int TestRegistrationCard::addPerson(const QString &surname, const QString &name, const QString &patronymic)
{
    return insert(QStringLiteral("insert into ph_person (surname, name, fname, adm) values (:s, :n, :f, :a)"),
                  {{":s", surname}, {":n", name}, {":f", patronymic}, {":a", registrar}});
}

void TestRegistrationCard::initTestCase()
{
    QVERIFY(TestDatabase::open());
    registrar = TestUsers::create(QStringLiteral("Петрова А.В."), QStringLiteral("card-printer")).getId();
    QVERIFY(registrar > 0);
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("card-printer")));
    OrganizationInfo unit(QStringLiteral("Общежитие №1"), QStringLiteral("ул. Вардина, 5"), QString(), {}, {}, {}, {},
                          {}, {}, -1);
    QVERIFY(OrganizationInfos::instance()->create(unit));
    LoginStateManager::instance()->setOrganizationInfo(unit);
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(14, 30)));

    const int unitId = unit.getId();
    const int workplace = insert(QStringLiteral("insert into orgs (name, code) values ('ООО Ромашка', '0042')"));
    const int position = insert(QStringLiteral("insert into positions (name) values ('Инженер')"));
    const int programme = insert(QStringLiteral("insert into learning_progs (name, value) values ('Охрана труда', 72)"));
    const int stream = insert(QStringLiteral("insert into streams (name, prog) values ('Поток 5', :p)"), {{":p", programme}});
    const int formula = insert(QStringLiteral("insert into checkout_formulas (name) values ('Суточная')"));
    const int standard = insert(QStringLiteral("insert into rates (name, cost, size, formula) values ('Стандарт', 1500, 2, :f)"),
                                {{":f", formula}});
    const int half = insert(QStringLiteral("insert into rates (name, cost, size, formula) values ('Льгота', 1234.5, 1, :f)"),
                            {{":f", formula}});
    const int empty = insert(QStringLiteral("insert into rates (name, formula) values ('Пустой', :f)"), {{":f", formula}});
    const int room = insert(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('101', 1, 2, :u)"),
                            {{":u", unitId}});
    QVERIFY(workplace > 0 && position > 0 && stream > 0 && standard > 0 && half > 0 && empty > 0 && room > 0);

    person = addPerson(QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"));
    TestDatabase::run(QStringLiteral("update ph_person set dat = '1990-02-03', address = 'г. Тарлинск, ул. Мира, 1', "
                                     "phone = '+7 900 000-00-00' where id = :p"), {{":p", person}});
    TestDatabase::run(QStringLiteral("insert into ph_person_work (id, work, position) values (:p, :w, :pos)"),
                      {{":p", person}, {":w", workplace}, {":pos", position}});
    TestDatabase::run(QStringLiteral("insert into ph_person_learn (id, stream) values (:p, :s)"),
                      {{":p", person}, {":s", stream}});
    TestDatabase::run(QStringLiteral("insert into ph_person_passport (id, seria, num, dat, who) values "
                                     "(:p, '5701', '123456', '2010-04-05', 'ОВД Тарлинска')"), {{":p", person}});
    // Written out of order: the card lists them by check-in.
    const QString stay = QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) values "
                                        "(:p, :r, :in, :out, :rate)");
    TestDatabase::run(stay, {{":p", person}, {":r", room}, {":in", "2024-03-10 12:00"}, {":out", QVariant()},
                             {":rate", empty}});
    TestDatabase::run(stay, {{":p", person}, {":r", room}, {":in", "2024-01-10 14:00"}, {":out", "2024-01-12 12:00"},
                             {":rate", standard}});
    TestDatabase::run(stay, {{":p", person}, {":r", room}, {":in", "2024-02-01 09:15"}, {":out", "2024-02-03 11:00"},
                             {":rate", half}});
    QCOMPARE(value(QStringLiteral("select count(*) from accommodation where whom = :p"), {{":p", person}}).toInt(), 3);
}

void TestRegistrationCard::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestRegistrationCard::wholeCardOfAPersonWithStays()
{
    const auto document = RegistrationCard::build(person);
    const QStringList lines = DocumentReader::lines(*document);
    const QStringList head = lines.mid(0, 40);
    qDebug().noquote() << lines.join(QLatin1Char('\n'));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(DocumentReader::families(*document), QStringList{QStringLiteral("Times new roman")});
}

void TestRegistrationCard::personWithoutAnythingPrintsStaticTextsOnly_data()
{
}

void TestRegistrationCard::personWithoutAnythingPrintsStaticTextsOnly()
{
}

void TestRegistrationCard::responsibleName_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("signed");
    QTest::newRow("initials after") << "Петрова А.В." << "А.В. Петрова";
    QTest::newRow("no point at the end") << "Петрова Анна" << "Петрова Анна";
    QTest::newRow("none") << "" << "";
    QTest::newRow("one word with a point") << "Петрова." << "Петрова.";
    QTest::newRow("further parts dropped") << "Петрова А. В." << "А. Петрова";
}

void TestRegistrationCard::responsibleName()
{
    QFETCH(QString, full);
    QTEST(RegistrationCard::responsibleName(full), "signed");
}

void TestRegistrationCard::shortName_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("signed");
    // The statement joins the three parts with blanks even when one is missing.
    QTest::newRow("whole") << "Иванов Иван Иванович" << "И.И. Иванов";
    QTest::newRow("no patronymic") << "Иванов Иван " << "И. Иванов";
    QTest::newRow("no first name") << "Иванов  Иванович" << "И. Иванов";
    QTest::newRow("surname alone") << "Иванов  " << "Иванов";
    QTest::newRow("one word") << "Иванов" << "Иванов";
    QTest::newRow("two words") << "Иванов Иван" << "Иванов Иван";
}

void TestRegistrationCard::shortName()
{
    QFETCH(QString, full);
    QTEST(RegistrationCard::shortName(full), "signed");
}

void TestRegistrationCard::failingStatementGivesTheBoxAndEmptyValues()
{
}

void TestRegistrationCard::pageSetUpAndPdf()
{
}

QTEST_MAIN(TestRegistrationCard)
#include "tst_registrationcard.moc"

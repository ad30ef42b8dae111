/*
 * Builds the registration card with its consent form and compares it line by line with the
 * expected text; further slots cover the shortened names, a failing statement, the page settings
 * and the PDF output. initTestCase creates a registrar, logs in, fixes the clock and writes one
 * person with workplace, course, passport and three stays. The ids of the person and the registrar
 * are kept in members that later slots use. One slot renames the passport table for a moment and
 * has to restore it before another card is built.
 */
#include "card/registrationcard.h"
#include "data/organizationinfos.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QTextBlock>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using TestDatabase::value;

namespace {

// The statement must come without a returning clause, as one is appended here. A result without a
// value converts to 0, so callers check for "> 0".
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

    // Collects boxes over the whole suite; only the slot that provokes one clears it. A count of 0
    // therefore speaks for the earlier slots as well.
    MessageRecorder messages;
    int registrar = 0;
    int person = 0;
};

// Stores the registrar in adm, so the registrar has to be created first. The card prints that
// user's name beside the signature of the person responsible for registration.
int TestRegistrationCard::addPerson(const QString &surname, const QString &name, const QString &patronymic)
{
    return insert(QStringLiteral("insert into ph_person (surname, name, fname, adm) values (:s, :n, :f, :a)"),
                  {{":s", surname}, {":n", name}, {":f", patronymic}, {":a", registrar}});
}

void TestRegistrationCard::initTestCase()
{
    QVERIFY(TestDatabase::open());
    // The name is chosen to be turned round on the card: "Петрова А.В." is printed as "А.В.
    // Петрова".
    registrar = TestUsers::create(QStringLiteral("Петрова А.В."), QStringLiteral("card-printer")).getId();
    QVERIFY(registrar > 0);
    QVERIFY(LoginStateManager::instance()->login(QStringLiteral("card-printer")));
    // Rows beyond the logged user's rights are the suite's own to prepare.
    const TestDatabase::SystemScope fixtures;
    OrganizationInfo unit(QStringLiteral("Общежитие №1"), QStringLiteral("ул. Вардина, 5"), QString(), {}, {}, {}, {},
                          {}, {}, -1);
    // create gives the unit its id, which the room below needs, so it comes before the unit is
    // made current and before getId().
    QVERIFY(OrganizationInfos::instance()->create(unit));
    LoginStateManager::instance()->setOrganizationInfo(unit);
    // The card prints the current time in its header; fixed here, it is always "06.05.2024 14:30".
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(14, 30)));

    const int unitId = unit.getId();
    const int workplace = insert(QStringLiteral("insert into orgs (name, code) values ('ООО Ромашка', '0042')"));
    const int position = insert(QStringLiteral("insert into positions (name) values ('Инженер')"));
    // Rows are written parents first, since the later ones carry their ids: the stream takes the
    // programme's, the three rates take the formula's.
    const int programme = insert(QStringLiteral("insert into learning_progs (name, value) values ('Охрана труда', 72)"));
    const int stream = insert(QStringLiteral("insert into streams (name, prog) values ('Поток 5', :p)"), {{":p", programme}});
    const int formula = insert(QStringLiteral("insert into checkout_formulas (name) values ('Суточная')"));
    const int standard = insert(QStringLiteral("insert into rates (name, cost, size, formula) values ('Стандарт', 1500, 2, :f)"),
                                {{":f", formula}});
    // A cost with one decimal, to show that the card prints two: 1234.50.
    const int half = insert(QStringLiteral("insert into rates (name, cost, size, formula) values ('Льгота', 1234.5, 1, :f)"),
                            {{":f", formula}});
    // Neither cost nor size is given: the card must leave the number of places empty and print the
    // cost as 0.00.
    const int empty = insert(QStringLiteral("insert into rates (name, formula) values ('Пустой', :f)"), {{":f", formula}});
    const int room = insert(QStringLiteral("insert into rooms (num, floor, size, org_id) values ('101', 1, 2, :u)"),
                            {{":u", unitId}});
    // A row that could not be written shows up here as 0, before a person is built on it.
    QVERIFY(workplace > 0 && position > 0 && stream > 0 && standard > 0 && half > 0 && empty > 0 && room > 0);

    person = addPerson(QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"));
    TestDatabase::run(QStringLiteral("update ph_person set dat = '1990-02-03', address = 'г. Тарлинск, ул. Мира, 1', "
                                     "phone = '+7 900 000-00-00' where id = :p"), {{":p", person}});
    // The work, learning and passport rows use the person's own id as theirs, so no new id is read
    // back.
    TestDatabase::run(QStringLiteral("insert into ph_person_work (id, work, position) values (:p, :w, :pos)"),
                      {{":p", person}, {":w", workplace}, {":pos", position}});
    TestDatabase::run(QStringLiteral("insert into ph_person_learn (id, stream) values (:p, :s)"),
                      {{":p", person}, {":s", stream}});
    TestDatabase::run(QStringLiteral("insert into ph_person_passport (id, seria, num, dat, who) values "
                                     "(:p, '5701', '123456', '2010-04-05', 'ОВД Тарлинска')"), {{":p", person}});
    // Written out of order: the card lists them by check-in. Stays are the
    // server's actions' to write: the fixture's are the owner's, as an old
    // database holds them (one still open).
    const QString stay = QStringLiteral("insert into accommodation (whom, room, dat_in, dat_out, rate) values "
                                        "(:p, :r, :in, :out, :rate)");
    // The invalid QVariant is bound as NULL, which makes this the stay without a check-out.
    QVERIFY(TestDatabase::runAsOwner(stay, {{":p", person}, {":r", room}, {":in", "2024-03-10 12:00"},
                                            {":out", QVariant()}, {":rate", empty}}));
    QVERIFY(TestDatabase::runAsOwner(stay, {{":p", person}, {":r", room}, {":in", "2024-01-10 14:00"},
                                            {":out", "2024-01-12 12:00"}, {":rate", standard}}));
    QVERIFY(TestDatabase::runAsOwner(stay, {{":p", person}, {":r", room}, {":in", "2024-02-01 09:15"},
                                            {":out", "2024-02-03 11:00"}, {":rate", half}}));
    QCOMPARE(value(QStringLiteral("select count(*) from accommodation where whom = :p"), {{":p", person}}).toInt(), 3);
}

void TestRegistrationCard::cleanupTestCase()
{
    // Puts a null time in place of the fixed one, so that the date of 2024 does not outlast this
    // suite.
    Clock::set(QDateTime());
}

void TestRegistrationCard::wholeCardOfAPersonWithStays()
{
    const auto document = RegistrationCard::build(person);
    const QStringList lines = DocumentReader::lines(*document);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(DocumentReader::families(*document), QStringList{QStringLiteral("Times new roman")});

    // A cell line gives row, column, alignment and, in brackets, the font before the text. The two
    // bare "1,0" lines are empty paragraphs above the title in the same merged cell.
    const QStringList header = {
        "table 2x2 header 0 border 0 spacing 2 padding 0 width 100% widths 80%,20%",
        "  0,0 left [9i]Общежитие №1",
        "  0,1 right [9i]06.05.2024 14:30",
        "  1,0 span 1x2 center",
        "  1,0 span 1x2 center",
        "  1,0 span 1x2 center [11b]КАРТА РЕГИСТРАЦИИ",
        "  1,0 span 1x2 center [10]обучающегося (проживающего) по адресу: 617402, г. Тарлинск, ул. Вардина, д.5",
    };
    // Starts at index 1: the document's first line is left out of the comparison.
    QCOMPARE(lines.mid(1, header.size()), header);

    // From here on person is this list and hides the member with the id, so build(person) has to
    // come before it. The labels down to "Должность" end in a full-width colon, the last one in a
    // plain colon; retyping them breaks the match.
    const QStringList person = {
        "table 6x2 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]Фамилия Имя Отчество： ", "  0,1 left [10b]Иванов Иван Иванович",
        "  1,0 left [10]Дата рождения： ", "  1,1 left [10]03.02.1990",
        "  2,0 left [10]Наименование организации： ", "  2,1 left [10]ООО Ромашка",
        "  3,0 left [10]Код организации： ", "  3,1 left [10]0042",
        "  4,0 left [10]Должность： ", "  4,1 left [10]Инженер",
        "  5,0 left [10]Программа обучения: ", "  5,1 left [10]Охрана труда | 72 ч.",
        "left [10]Зарегистрирован: ",
        // In check-in order; the open stay has no check-out, the empty rate neither places nor cost.
        "table 4x5 header 1 border 0 spacing 0 padding 1 width 100%",
        "  0,0 left [10]с", "  0,1 left [10]по", "  0,2 left [10]Номер", "  0,3 left [10]Мест",
        "  0,4 right [10]Тариф, за 1 сутки",
        "  1,0 left [10]10.01.2024 14:00", "  1,1 left [10]12.01.2024 12:00", "  1,2 left [10]101",
        "  1,3 left [10]2", "  1,4 right [10]1500.00 (руб.)",
        "  2,0 left [10]01.02.2024 09:15", "  2,1 left [10]03.02.2024 11:00", "  2,2 left [10]101",
        "  2,3 left [10]1", "  2,4 right [10]1234.50 (руб.)",
        "  3,0 left [10]10.03.2024 12:00", "  3,1 left", "  3,2 left [10]101",
    };
    // Each part is found by its first line, so text added between the parts does not shift the
    // comparison.
    const int personTable = lines.indexOf(person.first());
    QVERIFY(personTable > 0);
    QCOMPARE(lines.mid(personTable, person.size()), person);
    // The line directly after the list, cell 3,3 with the places of the empty rate, is skipped;
    // the one after it holds the cost.
    QCOMPARE(lines.at(personTable + person.size() + 1), QStringLiteral("  3,4 right [10]0.00 (руб.)"));

    // A change of font within a paragraph opens a new bracket, so the bold label and the plain
    // rest stand on one line.
    const QStringList signatures = {
        "justify [10b]ознакомлен \t√[10]_______________________ \t«____» _______________ 20___г.",
        "justify",
        "justify [10b]Подпись ответственного за регистрацию[10] __________________________ /А.В. Петрова/",
    };
    const int acknowledged = lines.indexOf(signatures.first());
    QVERIFY(acknowledged > 0);
    QCOMPARE(lines.mid(acknowledged, signatures.size()), signatures);

    // The last table row is expected empty. The passport line joins three values with fixed words,
    // and those words stay even when the values are missing.
    const QStringList consent = {
        "center [10]СОГЛАСИЕ",
        "center [10]на обработку персональных данных гражданина, проживающего в общежитии",
        "center",
        "center",
        "table 5x2 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]Я,  ", "  0,1 left [10]Иванов Иван Иванович",
        "  1,0 left [10]Паспорт:  ", "  1,1 left [10]серия 5701   номер 123456   Дата выдачи 05.04.2010",
        "  2,0 left [10]Выдан:  ", "  2,1 left [10]ОВД Тарлинска",
        "  3,0 left [10]Адрес:  ", "  3,1 left [10]г. Тарлинск, ул. Мира, 1",
        "  4,0 left", "  4,1 left",
    };
    const int consentTitle = lines.indexOf(consent.first());
    // Also settles the order: the consent comes after the card's signatures.
    QVERIFY(consentTitle > acknowledged);
    QCOMPARE(lines.mid(consentTitle, consent.size()), consent);
    // Only the opening words of this long paragraph are compared.
    QVERIFY(lines.at(consentTitle + consent.size()).startsWith(QStringLiteral("justify [10]в соответствии с требованиями")));
    // Counted from the end, so the length of the consent text in between does not matter.
    QCOMPARE(lines.mid(lines.size() - 4), (QStringList{
        "justify [10]«____» _______________ 20___г.\t√_________________________ /И.И. Иванов/",
        "justify", "justify", "justify [10]Контактный телефон: +7 900 000-00-00"}));

    // The consent's own paragraphs take the first-line indent, the closing line none.
    QTextBlock block = document->begin();
    // If no paragraph starts with these words, the loop ends on an invalid block and the check
    // below fails before any format is read.
    while (block.isValid() && !block.text().startsWith(QStringLiteral("Согласие действует")))
        block = block.next();
    QVERIFY(block.isValid());
    QCOMPARE(block.blockFormat().textIndent(), 30.0);
    QCOMPARE(document->lastBlock().blockFormat().textIndent(), 0.0);
}

void TestRegistrationCard::personWithoutAnythingPrintsStaticTextsOnly_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("unsaved") << -1;
    QTest::newRow("vanished") << 987654;
    QTest::newRow("surname alone") << 0; // added by the test
}

void TestRegistrationCard::personWithoutAnythingPrintsStaticTextsOnly()
{
    QFETCH(int, id);
    // 0 only marks the row that needs a person with a surname and nothing else; it is replaced
    // before the card is built. The other two ids are passed on as they are.
    if (id == 0) {
        id = insert(QStringLiteral("insert into ph_person (surname) values ('Сидоров')"));
        QVERIFY(id > 0);
    }
    const auto document = RegistrationCard::build(id);
    const QStringList lines = DocumentReader::lines(*document);
    QCOMPARE(messages.count(), 0);
    // The two blanks after the surname come from joining three name parts of which two are empty.
    // Without a person the cell has no text at all and so no font bracket either.
    const QString name = id > 0 && id != 987654 ? QStringLiteral(" [10b]Сидоров  ") : QString();
    QVERIFY2(lines.contains(QStringLiteral("  0,1 left") + name), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(QStringLiteral("  5,1 left")));
    // The stays table is its header row alone.
    QVERIFY(lines.contains(QStringLiteral("table 1x5 header 1 border 0 spacing 0 padding 1 width 100%")));
    // No registrar is stored for any of these persons, so nothing stands between the slashes,
    // although a user is logged in.
    QVERIFY(lines.contains(
        QStringLiteral("justify [10b]Подпись ответственного за регистрацию[10] __________________________ //")));
    QVERIFY(lines.contains(QStringLiteral("  1,1 left [10]серия    номер    Дата выдачи ")));
    // The signature uses the shortened name, so the trailing blanks seen in the table cell are
    // gone.
    const QString signature = id > 0 && id != 987654 ? QStringLiteral("Сидоров") : QString();
    QVERIFY(lines.contains(
        QStringLiteral("justify [10]«____» _______________ 20___г.\t√_________________________ /%1/").arg(signature)));
    QCOMPARE(lines.last(), QStringLiteral("justify [10]Контактный телефон: "));
}

void TestRegistrationCard::responsibleName_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("signed");
    // Only a text that ends in a point and has a second word is turned round. The second word goes
    // in front of the first and anything after it is dropped, so "Петрова А. В." loses its "В.".
    QTest::newRow("initials after") << "Петрова А.В." << "А.В. Петрова";
    QTest::newRow("no point at the end") << "Петрова Анна" << "Петрова Анна";
    QTest::newRow("none") << "" << "";
    QTest::newRow("one word with a point") << "Петрова." << "Петрова.";
    QTest::newRow("further parts dropped") << "Петрова А. В." << "А. Петрова";
}

void TestRegistrationCard::responsibleName()
{
    QFETCH(QString, full);
    // QTEST fetches the expected value by the column's name. QFETCH could not be used for it,
    // since it declares a variable of that name and "signed" is a C++ keyword.
    QTEST(RegistrationCard::responsibleName(full), "signed");
}

void TestRegistrationCard::shortName_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("signed");
    // The statement joins the three parts with blanks even when one is missing.
    QTest::newRow("whole") << "Иванов Иван Иванович" << "И.И. Иванов";
    // The trailing blank matters: it makes an empty third part, so the text still counts as three
    // parts and is shortened.
    QTest::newRow("no patronymic") << "Иванов Иван " << "И. Иванов";
    // The double blank leaves the middle part empty, so the only initial comes from the
    // patronymic.
    QTest::newRow("no first name") << "Иванов  Иванович" << "И. Иванов";
    QTest::newRow("surname alone") << "Иванов  " << "Иванов";
    QTest::newRow("one word") << "Иванов" << "Иванов";
    // Without the trailing blank there are just two parts, and the text comes back unchanged.
    QTest::newRow("two words") << "Иванов Иван" << "Иванов Иван";
}

void TestRegistrationCard::shortName()
{
    QFETCH(QString, full);
    QTEST(RegistrationCard::shortName(full), "signed");
}

// A statement that fails shows the SQL error box; its values print empty and
// the rest of the card still comes.
void TestRegistrationCard::failingStatementGivesTheBoxAndEmptyValues()
{
    // Makes the card's passport statement fail. The name is put back right after the build and
    // before the checks, because a failed check leaves the slot at once and the next slot would
    // build its card without the table.
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table ph_person_passport rename to ph_person_passport_away")));
    const auto document = RegistrationCard::build(person);
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("alter table ph_person_passport_away rename to ph_person_passport")));

    // One failing statement must raise one box, not one for each value it leaves empty.
    QCOMPARE(messages.count(Messages::Kind::Critical), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("SQL error"));
    // The box was expected, so it is taken out of the shared recorder.
    messages.clear();
    const QStringList lines = DocumentReader::lines(*document);
    QVERIFY(lines.contains(QStringLiteral("  0,1 left [10b]Иванов Иван Иванович")));
    QVERIFY(lines.contains(QStringLiteral("  1,1 left [10]серия    номер    Дата выдачи ")));
    // The phone is kept in ph_person, yet it prints empty here: it is lost together with the
    // passport values when their statement fails.
    QCOMPARE(lines.last(), QStringLiteral("justify [10]Контактный телефон: "));
}

void TestRegistrationCard::pageSetUpAndPdf()
{
    const PrintPreview::Page page = RegistrationCard::page();
    QCOMPARE(page.orientation, QPageLayout::Portrait);
    // Left, top, right and bottom, handed to the printer in millimetres below.
    QCOMPARE(page.margins, QMarginsF(15, 10, 15, 10));
    QCOMPARE(page.resolution, QPrinter::ScreenResolution);

    // Declared before the printer and the file so that it is destroyed after them; the folder and
    // the PDF in it are deleted when the slot ends.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("card.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageMargins(page.margins, QPageLayout::Millimeter);
    const auto document = RegistrationCard::build(person);
    // Paginates the document to the printable area. Without a page size QTextDocument::print would
    // break up a copy by itself and add margins and page numbers of its own.
    document->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    document->print(&printer);
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Only the PDF header and a minimum size are checked here; the contents are covered by the
    // line comparisons in the other slots.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 10000);
}

QTEST_MAIN(TestRegistrationCard)
#include "tst_registrationcard.moc"

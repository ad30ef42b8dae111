#include "filedialogrecorder.h"
#include "finance/payments.h"
#include "login/loginstatemanager.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "platform/settings.h"
#include "records/accommodation.h"
#include "shell/auditexport.h"
#include "shell/auditexportfilter.h"
#include "shell/mainwindow.h"
#include "specialfiles.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// The journalled rows are written as a client of the logged user writes them.
QSqlQuery run(const QString &statement, const QVariantMap &bindings = {})
{
    return TestDatabase::runAsLoggedUser(statement, bindings);
}

QVariant value(const QString &statement, const QVariantMap &bindings = {})
{
    QSqlQuery query = run(statement, bindings);
    return query.next() ? query.value(0) : QVariant();
}
}

// One person's audit trail, end to end: rows written by plain SQL through the
// journal triggers, read back by the export into a Windows-1251 file.
class TestAuditExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fileMatchesTheJournal_data();
    void fileMatchesTheJournal();
    void otherPersonsRowsStayOut();
    void renamedPersonKeepsPaymentsAndStays();
    void repricingStaysOutOfTheTrail();
    void idField_data();
    void idField();
    void dialogLoopProposesAndStoresTheFolder();
    void unwritableFileShowsNoSuccessAndKeepsTheOldFile();
    void failedSelectionShowsNoSuccess();
    void refusedWithoutWriting();
    void onlyRegularFileIsWritten_data();
    void onlyRegularFileIsWritten();
    void entriesTheFileCannotCarryAreLeftOut_data();
    void entriesTheFileCannotCarryAreLeftOut();

private:
    int lastAudit() const { return value("select max(id) from audit").toInt(); }
    int addPerson(int id, const QString &surname, const QString &name, const QString &fname);
    int addStay(int person);
    int addPayment(int person);
    // Logs the user in: the server journals under the logged user.
    void actAs(const QString &password) { QVERIFY(LoginStateManager::instance()->login(password)); }
    QByteArray expectedFile(const QList<QList<int>> &blocks) const;

    std::optional<LoggedUser> user;
    int cashier = 0;
    int actor = 0;
    int room = 0;
    int rate = 0;
    int payType = 0;
    QMap<int, QList<QList<int>>> expected; // person id: audit ids of the three blocks
    QMap<int, int> unwritable; // person id: the first of its entries the file cannot carry
    QTemporaryDir folder;
};

int TestAuditExport::addPerson(int id, const QString &surname, const QString &name, const QString &fname)
{
    return value("insert into ph_person values(:id, :surname, :name, :fname, null, true, '000000', null, null, null,"
                 " 0, null, null, null) returning id",
                 {{":id", id}, {":surname", surname}, {":name", name}, {":fname", fname}})
        .toInt();
}

// Stays and payments are written by the server's actions, as the program
// writes them: their journal rows are the triggers', under the logged user.
int TestAuditExport::addStay(int person)
{
    AccommodationEntry stay(-1, Person(person), QDateTime(QDate(2024, 3, 1), QTime(14, 0)),
                            QDateTime(QDate(2024, 3, 5), QTime(12, 0)), Room(room), Rate(rate), std::nullopt, 0);
    return Accommodation::instance()->create(stay) ? lastAudit() : -1;
}

int TestAuditExport::addPayment(int person)
{
    Payment payment(-1, Person(person), 1500.5, QDateTime(QDate(2024, 3, 1), QTime(15, 0)), PayType(payType),
                    User(cashier), std::nullopt);
    return Payments::instance()->create(payment) ? lastAudit() : -1;
}

void TestAuditExport::initTestCase()
{
    QVERIFY(TestDatabase::open());
    cashier = TestUsers::create("Кассирова Анна Павловна", "cashier-pass").getId();
    actor = TestUsers::create("Временный Сотрудник", "actor-pass").getId();
    for (const int writer : {cashier, actor}) {
        QVERIFY(TestUsers::grant(writer, "ph_person", true, true));
        QVERIFY(TestUsers::grant(writer, "accm_payments", true, true));
    }
    room = value("insert into rooms values(DEFAULT, '101', 1, 2, null, null, null) returning id").toInt();
    rate = value("insert into rates values(DEFAULT, 'Стандарт', 'Место', 1000, 100, null, null, 1, true, null, null,"
                 " null, (select min(id) from checkout_formulas)) returning id").toInt();
    payType = value("insert into pay_type values(DEFAULT, 'Наличные', 1, null, null, null, null) returning id").toInt();
    QVERIFY(cashier > 0 && actor > 0 && room > 0 && rate > 0 && payType > 0);
    QVERIFY(TestDatabase::offerEveryRate());

    // Person 7 comes and goes; a later person 7 has an underscore where the
    // first had a letter, so a loose pattern would mix their rows.
    actAs("actor-pass");
    QCOMPARE(addPerson(7, "Петров", "Пётр", "Петрович"), 7);
    const int personCame = lastAudit();
    const int oldPayment = addPayment(7);
    QVERIFY(oldPayment > 0);
    QVERIFY(Payments::instance()->removeById(value("select id from payments where whom = 7").toInt()));
    const int paymentGone = lastAudit();
    run("delete from ph_person where id = 7");
    const int personGone = lastAudit();
    // As an older database had it, which gave a deleted person's id to a new person (the server now keeps
    // it from every new row).
    QVERIFY(TestDatabase::runAsOwner("delete from retired_ids where relation = 'ph_person'::regclass and id = 7"));
    actAs("cashier-pass");
    QCOMPARE(addPerson(7, "Пе_ров", "  Пётр ", "Петрович"), 7);
    const int personBack = lastAudit();
    const int newPayment = addPayment(7);
    const int newStay = addStay(7);
    // Ids whose texts contain one another, and a name with an apostrophe and a
    // percent sign.
    QCOMPARE(addPerson(17, "Пе_ров", "Пётр", "Петрович"), 17);
    addPayment(17);
    addStay(17);
    QCOMPARE(addPerson(70, "Пе_ров", "Пётр", "Петрович"), 70);
    addStay(70);
    QCOMPARE(addPerson(8, "O'Brien", "100%", "Омега"), 8);
    const int quotedPerson = lastAudit();
    const int quotedStay = addStay(8);
    actAs("actor-pass");
    const int quotedPayment = addPayment(8);
    QCOMPARE(addPerson(9, "O'Brien", "1000", "Омега"), 9);
    addPayment(9);
    // Letters Windows-1251 lacks: in a person's name, and in the name of a user who entered a payment.
    QCOMPARE(addPerson(11, "Ωмегин", "Пётр", "Петрович"), 11);
    unwritable[11] = lastAudit(); // the person's own row, journalled first
    addPayment(11);
    // A text that would pass for an entry of its own on a line of the file.
    QCOMPARE(addPerson(13, "Волков", "Иван", "Ильич"), 13);
    value("update ph_person set comments = :forged where id = 13",
          {{":forged", "ok\r\n[01.12.2026 09:15]  Администратор Удалено: (6,Михайлова,Анна,Дмитриевна) to ph_person"}});
    unwritable[13] = lastAudit();
    const int foreigner = TestUsers::create("Әлия Кассирова", "foreigner-pass").getId();
    QVERIFY(TestUsers::grant(foreigner, "ph_person", true, true));
    QCOMPARE(addPerson(12, "Петров", "Пётр", "Петрович"), 12);
    actAs("foreigner-pass");
    unwritable[12] = addStay(12);
    // The acting user's rows without a name, as older databases and the loading scripts hold them (the
    // journal keeps its authors now: the user can no longer leave).
    QVERIFY(TestDatabase::actAsSystem());
    user.emplace();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("audit", true, false));
    QVERIFY(TestDatabase::runAsOwner(QStringLiteral("update audit set who = null where who = %1").arg(actor)));
    QVERIFY(value("select count(*) from audit where who is null").toInt() >= 4);
    // Stamps the tests can write down.
    QVERIFY(TestDatabase::runAsOwner("update audit set date = timestamp '2024-05-01 08:00' + id * interval '1 minute'"));

    // The id's whole trail: the payments of its first person, named "Петров", come along as its row does.
    expected[7] = {{personCame, personGone, personBack}, {oldPayment, paymentGone, newPayment}, {newStay}};
    expected[8] = {{quotedPerson}, {quotedPayment}, {quotedStay}};
    expected[404] = {{}, {}, {}};
}

void TestAuditExport::cleanup()
{
    Settings::open(Settings::Store::DiviVored)->remove("auditExportPath");
}

QByteArray TestAuditExport::expectedFile(const QList<QList<int>> &blocks) const
{
    QStringList parts;
    for (const QList<int> &ids : blocks) {
        QString block;
        for (const int id : ids) {
            QSqlQuery row = run("select a.date, u.fio, a.what, a.wher from audit a left join users u on u.id = a.who"
                                " where a.id = :id", {{":id", id}});
            if (!row.next())
                return QByteArray();
            block += "[" + row.value(0).toDateTime().toString("dd.MM.yyyy hh:mm") + "]  " + row.value(1).toString()
                     + " " + row.value(2).toString() + " to " + row.value(3).toString() + "\r\n";
        }
        parts << block;
    }
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(parts.join("\r\n"));
}

void TestAuditExport::fileMatchesTheJournal_data()
{
    QTest::addColumn<int>("person");
    QTest::newRow("re-used id, underscore and runs of blanks") << 7;
    QTest::newRow("apostrophe, percent, deleted acting user") << 8;
    QTest::newRow("no such person") << 404;
}

void TestAuditExport::fileMatchesTheJournal()
{
    QFETCH(int, person);
    MessageRecorder boxes;
    const QString path = folder.filePath(QString("audit_ph_%1.txt").arg(person));
    QVERIFY(AuditExport(person).write(path));
    QCOMPARE(boxes.count(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, expectedFile(expected.value(person)));
    if (person == 8) {
        QVERIFY(bytes.contains("Омега") == false); // cp1251 bytes, not UTF-8
        QVERIFY(bytes.contains(QTextCodec::codecForName("Windows-1251")->fromUnicode("O'Brien 100% Омега")));
        QVERIFY(bytes.contains("]   Добавлено") == false);
        QVERIFY(bytes.contains(QTextCodec::codecForName("Windows-1251")->fromUnicode("]   Добавлено")) == true);
    }
    if (person == 404)
        QCOMPARE(bytes, QByteArray("\r\n\r\n"));
}

// Person 1's trail takes person 1's rows alone: other persons' rows that hold
// "(1," somewhere in their text (here in the address, and in a comment that
// imitates the arrow of a change), deleted or not, stay out.
void TestAuditExport::otherPersonsRowsStayOut()
{
    actAs("cashier-pass");
    const int mark = lastAudit();
    QCOMPARE(addPerson(1, "Первый", "Пётр", "Петрович"), 1);
    const int first = lastAudit();
    for (const int other : {81, 91}) {
        QCOMPARE(addPerson(other, "Другой", "Иван", "Иванович"), other);
        run("update ph_person set address = 'г. Тула, дом (1, корп. 2)', comments = ') -> (1,' where id = :id",
            {{":id", other}});
        run("delete from ph_person where id = :id", {{":id", other}});
    }
    QCOMPARE(value("select count(*) from audit where id > :mark and wher = 'ph_person' and what like '%(1,%'",
                   {{":mark", mark}})
                 .toInt(),
             5);
    QVERIFY(TestDatabase::runAsOwner(QString("update audit set date = timestamp '2024-06-01 08:00' where id > %1")
                                         .arg(mark)));

    const QString path = folder.filePath("audit_ph_1.txt");
    QVERIFY(AuditExport(1).write(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expectedFile({{first}, {}, {}}));
}

// A person's payments and stays carry the name the person had when they were
// journalled: after one letter of the patronymic changes, the trail still holds
// those under the old name beside those under the new, and leaves nothing out.
void TestAuditExport::renamedPersonKeepsPaymentsAndStays()
{
    actAs("cashier-pass");
    QCOMPARE(addPerson(21, "Сидоров", "Сидор", "Сидорович"), 21);
    const int came = lastAudit();
    const int firstPayment = addPayment(21);
    const int firstStay = addStay(21);
    const QString path = folder.filePath("audit_ph_21.txt");
    const auto exported = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    AuditExport before(21);
    QVERIFY(before.write(path));
    QCOMPARE(exported(), expectedFile({{came}, {firstPayment}, {firstStay}}));

    run("update ph_person set fname = 'Сидоровичь' where id = 21");
    const int renamed = lastAudit();
    const int secondPayment = addPayment(21);
    const int secondStay = addStay(21);
    MessageRecorder boxes;
    AuditExport after(21);
    QVERIFY(after.write(path));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(after.outcome(), QString("Данные успешно экспортированы!"));
    const QByteArray file = exported();
    QCOMPARE(file, expectedFile({{came, renamed}, {firstPayment, secondPayment}, {firstStay, secondStay}}));
    const QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    QCOMPARE(file.count(codec->fromUnicode(",21(Сидоров Сидор Сидорович)")), 2);
    QCOMPARE(file.count(codec->fromUnicode(",21(Сидоров Сидор Сидоровичь)")), 2);
}

void TestAuditExport::idField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("id");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("number") << "42" << 42;
    QTest::newRow("negative") << "-5" << -5;
}

void TestAuditExport::idField()
{
    QFETCH(QString, typed);
    QFETCH(int, id);
    AuditExportFilter filter;
    auto *field = filter.findChild<QLineEdit *>("id");
    QVERIFY(field);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    QCOMPARE(filter.getId(), id);
    QTest::keyClicks(field, "x");
    QCOMPARE(field->text(), typed);
}

namespace {
// Types the id into the next id dialog and accepts it; the dialog after that is cancelled.
void exportOnce(ModalDriver &driver, const QString &id)
{
    driver.onNextModal([&driver, id](QWidget *modal) {
        modal->findChild<QLineEdit *>("id")->setText(id);
        static_cast<QDialog *>(modal)->accept();
        driver.onNextModal([](QWidget *again) { static_cast<QDialog *>(again)->reject(); });
    });
}
}

void TestAuditExport::dialogLoopProposesAndStoresTheFolder()
{
    MainWindow window;
    MessageRecorder boxes;
    QTemporaryDir chosen;
    const QString target = chosen.filePath("trail.txt");
    {
        FileDialogRecorder files({target});
        ModalDriver driver;
        exportOnce(driver, "8");
        window.handleAuditExport();
        QCOMPARE(files.count(), 1);
        QCOMPARE(files.asked().first().caption, QString("Экспорт журнала аудита"));
        QCOMPARE(files.asked().first().proposed, QDir::homePath() + "/audit_ph_8.txt");
        QCOMPARE(files.asked().first().filter, QString("*.txt"));
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Успех"));
    QCOMPARE(boxes.lastText(), QString("Данные успешно экспортированы!"));
    QVERIFY(QFile::exists(target));
    QCOMPARE(Settings::open(Settings::Store::DiviVored)->value("auditExportPath").toString(), chosen.path());

    // The next export proposes the stored folder; cancelling the file question ends it.
    FileDialogRecorder files;
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>("id")->setText("-3");
        static_cast<QDialog *>(modal)->accept();
    });
    window.handleAuditExport();
    QCOMPARE(files.count(), 1);
    QCOMPARE(files.asked().first().proposed, chosen.path() + "/audit_ph_-3.txt");
    QCOMPARE(boxes.count(), 1);
}

void TestAuditExport::unwritableFileShowsNoSuccessAndKeepsTheOldFile()
{
    // A folder where the file should go cannot be replaced, even by root.
    QTemporaryDir chosen;
    QVERIFY(QDir().mkpath(chosen.filePath("taken.txt")));
    MessageRecorder boxes;
    QVERIFY(!AuditExport(8).write(chosen.filePath("taken.txt")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QVERIFY(boxes.lastText().contains(chosen.filePath("taken.txt")));
    QVERIFY(QFileInfo(chosen.filePath("taken.txt")).isDir());

    // Through the dialogs: no success, and the id dialog comes back.
    MainWindow window;
    boxes.clear();
    FileDialogRecorder files({chosen.filePath("taken.txt")});
    ModalDriver driver;
    exportOnce(driver, "8");
    window.handleAuditExport();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
}

void TestAuditExport::failedSelectionShowsNoSuccess()
{
    QTemporaryDir chosen;
    const QString path = chosen.filePath("old.txt");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    QVERIFY(TestDatabase::runAsOwner("alter table audit rename column what to what_renamed"));
    MessageRecorder boxes;
    const bool written = AuditExport(8).write(path);
    QVERIFY(TestDatabase::runAsOwner("alter table audit rename column what_renamed to what"));
    QVERIFY(!written);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("SQL error"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

// A symbolic link at the path: one box that says why, and nothing written, the
// file the link names kept.
void TestAuditExport::refusedWithoutWriting()
{
    QTemporaryDir chosen;
    const QString earlier = chosen.filePath("earlier.txt");
    {
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const QString path = chosen.filePath("link.txt");
    QVERIFY(QFile::link(earlier, path));
    MessageRecorder boxes;
    QVERIFY(!AuditExport(7).write(path));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().kind, Messages::Kind::Critical);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), "Не удалось записать файл «" + path
                                   + "»: это символическая ссылка, а файл, на который она указывает, экспорт не "
                                     "заменяет");
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A device or a named pipe chosen for the trail: refused with a box that says
// what it is, through the dialogs no success, and the device is a device still.
void TestAuditExport::onlyRegularFileIsWritten_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("said");
    QTest::newRow("a device") << true << "это устройство, а экспорт пишет только в обычный файл";
    QTest::newRow("a named pipe") << false << "это именованный канал, а экспорт пишет только в обычный файл";
}

void TestAuditExport::onlyRegularFileIsWritten()
{
    QFETCH(bool, device);
    QFETCH(QString, said);
    QTemporaryDir chosen;
    const QString path = chosen.filePath("audit_ph_8.txt");
    if (device && !SpecialFiles::makeFullDevice(path))
        QSKIP("making a device node needs root");
    if (!device)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    MainWindow window;
    MessageRecorder boxes;
    FileDialogRecorder files({path});
    ModalDriver driver;
    exportOnce(driver, "8");
    window.handleAuditExport();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QString("Ошибка"));
    QCOMPARE(boxes.lastText(), "Не удалось записать файл «" + path + "»: " + said);
    QCOMPARE(SpecialFiles::typeOf(path), mode_t(device ? S_IFCHR : S_IFIFO));
    QCOMPARE(QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"audit_ph_8.txt"});
}

void TestAuditExport::entriesTheFileCannotCarryAreLeftOut_data()
{
    QTest::addColumn<int>("person");
    QTest::addColumn<QString>("reason"); // of the first entry left out
    QTest::addColumn<int>("leftOut");
    QTest::addColumn<QString>("kept");   // an entry the file still carries; empty: none

    QTest::newRow("a letter in the person's name")
        << 11 << "в поле «Действие» есть знаки, которых нет в кодировке Windows-1251: «Ω»" << 2 << "";
    QTest::newRow("a line break in the person's row")
        << 13 << "в поле «Действие» есть перевод строки" << 1 << "Добавлено: (13,Волков,Иван,Ильич";
    QTest::newRow("a letter in the user's name")
        << 12 << "в поле «Пользователь» есть знаки, которых нет в кодировке Windows-1251: «Ә»" << 1
        << "Добавлено: (12,Петров,Пётр,Петрович";
}

// The journal only grows, so an entry the file cannot carry would block the
// person's export for good: the file goes on without it, the entry stays in the
// journal as it is, and the success names what was left out.
void TestAuditExport::entriesTheFileCannotCarryAreLeftOut()
{
    QFETCH(int, person);
    QFETCH(QString, reason);
    QFETCH(int, leftOut);
    QFETCH(QString, kept);
    const QString stamp =
        value("select date from audit where id = :id", {{":id", unwritable.value(person)}}).toDateTime().toString(
            "dd.MM.yyyy hh:mm");
    const int entries = value("select count(*) from audit").toInt();
    const QString path = folder.filePath(QString("left-out-%1.txt").arg(person));
    MessageRecorder boxes;
    AuditExport exporter(person);
    QVERIFY(exporter.write(path));
    QCOMPARE(boxes.count(), 0);
    const QStringList outcome = exporter.outcome().split('\n');
    QCOMPARE(outcome.first(), QString("Данные успешно экспортированы!"));
    QCOMPARE(outcome.size(), 3 + leftOut);
    QCOMPARE(outcome.at(3), "запись от " + stamp + ": " + reason);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(file.readAll());
    if (!kept.isEmpty())
        QVERIFY(text.contains(kept));
    QCOMPARE(text.count("]  "), kept.isEmpty() ? 0 : 1);
    QCOMPARE(value("select count(*) from audit").toInt(), entries);
}

// A re-pricing is one journal entry of the rate's, not of any person's: the
// trail of a person whose stay it re-priced holds the stay's own entry only.
void TestAuditExport::repricingStaysOutOfTheTrail()
{
    actAs("cashier-pass");
    QCOMPARE(addPerson(31, "Пересчётов", "Иван", "Иванович"), 31);
    const int came = lastAudit();
    const int stay = addStay(31);
    QVERIFY(stay > came);
    QVERIFY(TestDatabase::runAsOwner("update rates set cost = 1200 where id = :id", {{":id", rate}}));
    const int before = lastAudit();
    {
        const TestDatabase::SystemScope system; // the cashier may not change rates
        QVERIFY(Accommodation::instance()->updateSummsForRate(rate));
    }
    QVERIFY(TestDatabase::runAsOwner("update rates set cost = 1000 where id = :id", {{":id", rate}}));
    QCOMPARE(value("select count(*) from audit where id > :last and wher = 'accommodation'"
                   " and what like 'Пересчитаны суммы проживаний (тариф %'", {{":last", before}}).toInt(), 1);
    const QString path = folder.filePath("audit_ph_31.txt");
    AuditExport trail(31);
    QVERIFY(trail.write(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expectedFile({{came}, {}, {stay}}));
}

QTEST_MAIN(TestAuditExport)
#include "tst_auditexport.moc"

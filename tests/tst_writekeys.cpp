#include "card/personregistrationcardwindow.h"
#include "commitbreaker.h"
#include "data/commitoutcome.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/transaction.h"
#include "data/writekey.h"
#include "editors/curriculumsimportdialog.h"
#include "editors/districtswidget.h"
#include "editors/receiptsnumerationdialog.h"
#include "filedialogrecorder.h"
#include "finance/receipts.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "services/cardpanel.h"
#include "tcpproxy.h"
#include "shortlockwait.h"
#include "testdatabase.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Cut = CommitBreaker::Cut;

// The writes of the table: each is tried, broken as the case says, and tried
// again by the user as the window offers it.
enum class Write { Person, Numbering, Import, District };

// How the write is broken, and where it is held for it: at its COMMIT, or at
// its statement (then the COMMIT is never sent).
struct Failure
{
    Cut cut;
    bool atStatement;
};

} // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Cut)

// A write carries its key: the server stores it with the write, a second try
// with it stores nothing, and a lost answer is asked about by it, whatever
// the server did meanwhile (a checkpoint). Each write of the table is stored
// exactly once after the user's retry, and its window shows it.
class TestWriteKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keyStoresOnce();
    void loneWriteFoundByKey();
    void noBoxInsideTransaction();
    void keyStandsOnlyWithStoredWrite_data();
    void keyStandsOnlyWithStoredWrite();
    void manyClaimsOneWriteKeepTwo();
    void oldKeysGoByTheirIndex();
    void storedOnceAfterRetry_data();
    void storedOnceAfterRetry();
    void numberingRetriedWithOtherNumber_data();
    void numberingRetriedWithOtherNumber();

private:
    // Runs the write while the failure breaks it; false when it could not be arranged.
    bool broken(Write write, const Failure &failure, const std::function<void()> &run);
    // The write's rows as the server holds them.
    int stored(Write write, const QString &tag) const;

    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<LoggedUser> user;
    QTemporaryDir folder;
};

void TestWriteKeys::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    QVERIFY(folder.isValid());
    proxy = std::make_unique<TcpProxy>();
    QVERIFY(proxy->connectProgram());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant("ph_person", true, true));
    QVERIFY(user->grant("numeration", true, true));
    QVERIFY(user->grant("curriculums", true, true));
    QVERIFY(user->grant("districts", true, true));
}

void TestWriteKeys::cleanupTestCase()
{
    QVERIFY(TestDatabase::connectProgram());
}

void TestWriteKeys::init()
{
    proxy->setRefusing(false);
}

// A keyed transaction stores its write and what it made; the same key again
// begins nothing and answers with what the first made.
void TestWriteKeys::keyStoresOnce()
{
    const WriteKey key;
    WriteContent content(QStringLiteral("district"));
    content.field(QStringLiteral("Название"), QStringLiteral("Ключевой"));
    int made = 0;
    MessageRecorder boxes;
    const auto noBox = qScopeGuard([&boxes] { QVERIFY2(boxes.count() == 0, qPrintable(boxes.lastText())); });
    {
        Transaction transaction(key, content);
        QVERIFY(transaction.isOpen());
        QVERIFY(!transaction.alreadyStored());
        SafeSqlQuery insert;
        QVERIFY(insert.safeExec("insert into districts (name) values ('Ключевой') returning id") && insert.next());
        made = insert.value(0).toInt();
        QVERIFY(transaction.settle(made));
        QVERIFY(transaction.commit());
    }
    Transaction again(key, content);
    QVERIFY(again.alreadyStored());
    QVERIFY(!again.isOpen());
    QCOMPARE(again.storedResult(), std::optional<int>(made));
    QVERIFY(!SQLDriver::inTransaction());
    // The same key with other values: refused, told to the caller, never stored.
    WriteContent other(QStringLiteral("district"));
    other.field(QStringLiteral("Название"), QStringLiteral("Другой"));
    Transaction otherwise(key, other);
    QVERIFY(otherwise.storedOtherwise());
    QVERIFY(!otherwise.alreadyStored());
    QVERIFY(!otherwise.isOpen());
    QVERIFY(!SQLDriver::inTransaction());
    QCOMPARE(TestDatabase::value("select count(*) from districts where name = 'Ключевой'").toInt(), 1);
    const std::optional<CommitOutcome::Stored> asked = CommitOutcome::stored(key);
    QVERIFY(asked && asked->stored);
    const std::optional<CommitOutcome::Stored> unknown = CommitOutcome::stored(WriteKey());
    QVERIFY(unknown && !unknown->stored);
}

// A write sent alone whose answer is lost after a checkpoint is found stored
// by its key, and reported stored.
void TestWriteKeys::loneWriteFoundByKey()
{
    QVERIFY(CommitHolder::holdCommitsOn("districts", "insert"));
    const auto dropHold = qScopeGuard([] { CommitHolder::releaseCommitsOn("districts"); });
    CommitBreaker breaker(Cut::Checkpointed, proxy.get());
    breaker.start();
    QVERIFY(breaker.waitUntilHolding());
    MessageRecorder boxes;
    SafeSqlQuery insert;
    const bool reported = insert.safeExec("insert into districts (name) values ('Одинокий')");
    QVERIFY(breaker.wait(20000));
    QVERIFY(breaker.hasBroken());
    QCOMPARE(TestDatabase::value("select count(*) from districts where name = 'Одинокий'").toInt(), 1);
    QVERIFY2(reported, qPrintable(boxes.lastTitle() + ": " + boxes.lastText()));
    QCOMPARE(boxes.count(), 0);
}

// A write that meets another workstation's lock inside a transaction says
// "Запись занята" once the transaction has ended: nothing it took is held
// behind the box.
void TestWriteKeys::noBoxInsideTransaction()
{
    const int district = TestDatabase::value("insert into districts (name) values ('Занятый') returning id").toInt();
    QVERIFY(district > 0);
    QSqlDatabase elsewhere = TestDatabase::ownerConnection();
    QVERIFY(elsewhere.transaction());
    const auto release = qScopeGuard([&elsewhere] { elsewhere.rollback(); });
    QSqlQuery holding(elsewhere);
    QVERIFY(holding.exec(QStringLiteral("select 1 from districts where id = %1 for update").arg(district)));

    const ShortLockWait shortWait;
    QList<Messages::Shown> shown;
    bool openWhileShown = false;
    Messages::setInterceptor([&](const Messages::Shown &box) {
        shown.append(box);
        openWhileShown = openWhileShown || SQLDriver::inTransaction();
        return QMessageBox::Ok;
    });
    const auto restore = qScopeGuard([] { Messages::setInterceptor({}); });
    {
        Transaction transaction(WriteKey{}, WriteContent(QStringLiteral("rename")));
        QVERIFY(transaction.isOpen());
        SafeSqlQuery update;
        QVERIFY(!update.execute("update districts set name = 'Чужой' where id = :id", {{":id", district}}));
        QVERIFY(shown.isEmpty());
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Запись занята"));
    QVERIFY(!openWhileShown);
}

void TestWriteKeys::keyStandsOnlyWithStoredWrite_data()
{
    QTest::addColumn<QString>("write"); // empty: a claim alone
    QTest::addColumn<bool>("stands");
    QTest::newRow("a claim alone") << QString() << false;
    QTest::newRow("a write that changes no row") << "update districts set name = name where false" << false;
    QTest::newRow("a row the server journals") << "insert into districts (name) values ('Стоящий')" << true;
    // Its change is journalled on the server's own connection.
    QTest::newRow("the receipt numbering's change") << "select set_receipt_number_start(:next, :shown)" << true;
}

// A key stands only with a write that stored something: a claim whose
// transaction stores nothing leaves nothing behind, however many a client makes.
void TestWriteKeys::keyStandsOnlyWithStoredWrite()
{
    QFETCH(QString, write);
    QFETCH(bool, stands);
    const WriteKey key;
    MessageRecorder boxes;
    const int shown = Receipts::instance()->getAvailableNumber().value_or(0);
    {
        Transaction transaction(key, WriteContent(QStringLiteral("stands")));
        QVERIFY(transaction.isOpen());
        SafeSqlQuery query;
        QVERIFY(write.isEmpty()
                || query.execute(write, write.contains(":next") ? QVariantMap{{":next", shown + 10}, {":shown", shown}}
                                                                : QVariantMap{}));
        QVERIFY(transaction.commit());
    }
    QCOMPARE(boxes.count(), 0);
    const std::optional<CommitOutcome::Stored> asked = CommitOutcome::stored(key);
    QVERIFY(asked);
    QCOMPARE(asked->stored, stands);
    QCOMPARE(TestDatabase::ownerValue("select count(*) from write_keys where key = :key", {{":key", key.text()}})
                 .toInt(),
             stands ? 1 : 0);
}

// Each journal entry keeps the keys its write was sent with, two at most: a
// client's many claims with one write leave two.
void TestWriteKeys::manyClaimsOneWriteKeepTwo()
{
    const QStringList keys{WriteKey().text(), WriteKey().text(), WriteKey().text(), WriteKey().text()};
    const QString listed = "'" + keys.join("', '") + "'";
    QVERIFY(TestDatabase::runAsOwner(QString("begin; select claim_write_key(k::uuid, repeat('a', 64)) from "
                                             "unnest(array[%1]) k; insert into districts (name) values "
                                             "('Один на четыре'); commit")
                                         .arg(listed)));
    QCOMPARE(TestDatabase::ownerValue(QString("select count(*) from write_keys where key in (%1)").arg(listed)).toInt(),
             2);
}

// The keys of a week stand, the older go as keys are claimed, found by the
// index on their moment: no claim reads the whole table.
void TestWriteKeys::oldKeysGoByTheirIndex()
{
    QVERIFY(TestDatabase::runAsOwner(
        "insert into write_keys (key, moment, digest, wrote) select gen_random_uuid(), clock_timestamp() - "
        "(case when g <= 250 then interval '8 days' else g * interval '1 minute' end), '\\x00', true "
        "from generate_series(1, 5000) g; analyze write_keys"));
    MessageRecorder boxes;
    {
        // The counts of this transaction's reads and deletions before and after a claim.
        const auto counts = [] {
            SafeSqlQuery read;
            return read.safeExec("select seq_scan, n_tup_del from pg_stat_xact_user_tables "
                                 "where relname = 'write_keys'")
                       && read.next()
                ? qMakePair(read.value(0).toInt(), read.value(1).toInt())
                : qMakePair(-1, -1);
        };
        Transaction transaction(WriteKey(), WriteContent(QStringLiteral("claimed among old keys")));
        QVERIFY(transaction.isOpen());
        const QPair<int, int> before = counts();
        SafeSqlQuery claim;
        QVERIFY(claim.safeExec(QString("select claim_write_key('%1', repeat('b', 64))").arg(WriteKey().text())));
        const QPair<int, int> after = counts();
        QVERIFY(before.first >= 0);
        QCOMPARE(after.first, before.first);
        QCOMPARE(after.second - before.second, 100);
    }
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(TestDatabase::ownerValue("select count(*) from write_keys where moment < now() - interval '7 days'")
                 .toInt(),
             250);
}

void TestWriteKeys::storedOnceAfterRetry_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<bool>("atStatement");

    const QList<QPair<Write, QString>> writes{
        {Write::Person, "person"}, {Write::Numbering, "numbering"}, {Write::Import, "import"},
        {Write::District, "reference window"}};
    for (const auto &write : writes) {
        const QByteArray name = write.second.toUtf8();
        QTest::newRow(name + ", answer lost") << write.first << Cut::AfterCommit << false;
        QTest::newRow(name + ", answer lost, checkpoint after") << write.first << Cut::Checkpointed << false;
        QTest::newRow(name + ", COMMIT never sent") << write.first << Cut::BackendEnded << true;
        QTest::newRow(name + ", connection reset") << write.first << Cut::Reset << true;
        QTest::newRow(name + ", server out of reach") << write.first << Cut::ServerGone << false;
    }
    // The way hangs on the connection while the server waits for the workstation
    // inside the transaction: the retry at once neither waits for nor meets it.
    QTest::newRow("person, the way hangs") << Write::Person << Cut::WayHangs << true;
}

namespace {

QString tableOf(Write write)
{
    switch (write) {
    case Write::Person:
        return QStringLiteral("ph_person");
    case Write::Numbering:
        return QStringLiteral("receipt_number_starts");
    case Write::Import:
        return QStringLiteral("learning_progs");
    case Write::District:
        return QStringLiteral("districts");
    }
    return QString();
}

} // namespace

bool TestWriteKeys::broken(Write write, const Failure &failure, const std::function<void()> &run)
{
    const QString table = tableOf(write);
    const QString events = write == Write::Import ? QStringLiteral("insert or update") : QStringLiteral("insert");
    if (!(failure.atStatement ? CommitHolder::holdStatementsOn(table, events)
                              : CommitHolder::holdCommitsOn(table, events)))
        return false;
    const auto dropHold = qScopeGuard([this, table] {
        CommitHolder::releaseCommitsOn(table);
        proxy->setRefusing(false);
    });
    CommitBreaker breaker(failure.cut, proxy.get());
    breaker.start();
    if (!breaker.waitUntilHolding())
        return false;
    run();
    return breaker.wait(20000) && breaker.hasBroken();
}

int TestWriteKeys::stored(Write write, const QString &tag) const
{
    switch (write) {
    case Write::Person:
        return TestDatabase::value("select count(*) from ph_person where surname = :s", {{":s", tag}}).toInt();
    case Write::Numbering:
        return TestDatabase::value("select count(*) from receipt_num where num = :n", {{":n", tag.toInt()}}).toInt();
    case Write::Import:
        return TestDatabase::value("select count(*) from learning_progs where name = :n", {{":n", tag}}).toInt();
    case Write::District:
        return TestDatabase::value("select count(*) from districts where name = :n", {{":n", tag}}).toInt();
    }
    return -1;
}

void TestWriteKeys::storedOnceAfterRetry()
{
    QFETCH(Write, write);
    QFETCH(Cut, cut);
    QFETCH(bool, atStatement);
    static int run = 0;
    ++run;
    MessageRecorder boxes;

    if (write == Write::Person) {
        const QString surname = QStringLiteral("Ключев%1").arg(QChar(0x0430 + run % 32));
        QCOMPARE(stored(write, surname), 0);
        PersonRegistrationCardWindow card;
        card.clear();
        card.findChild<QLineEdit *>("fioLineEdit")->setText(surname + " Иван Иванович");
        bool first = false;
        QVERIFY(broken(write, {cut, atStatement}, [&] { first = card.write(); }));
        QVERIFY(stored(write, surname) <= 1);
        // Stored or found stored by the same OK, or by a panel's "Добавить" that
        // needs the person first: once, and the card is the stored person's.
        if (!first && cut == Cut::ServerGone) {
            auto *services = card.findChild<CardPanel *>("extraServicesInfoWidget");
            QVERIFY(services);
            emit services->writeRequested();
        } else if (!first) {
            QVERIFY2(card.write(), qPrintable(boxes.lastTitle() + ": " + boxes.lastText()));
        }
        QCOMPARE(stored(write, surname), 1);
        const int id = TestDatabase::value("select id from ph_person where surname = :s", {{":s", surname}}).toInt();
        QCOMPARE(card.getPerson().getId(), id);
        QCOMPARE(card.windowTitle(), surname + " Иван Иванович");
        // Stored, the next OK writes the person again, never a second one.
        QVERIFY(card.write());
        QCOMPARE(stored(write, surname), 1);
    } else if (write == Write::Numbering) {
        const int wanted = 7000 + run;
        ReceiptsNumerationDialog dialog;
        int result = -1;
        QVERIFY(broken(write, {cut, atStatement}, [&] {
            ModalDriver driver;
            driver.onNextModal([&](QWidget *modal) {
                modal->findChild<QLineEdit *>("numberLineEdit")->setText(QString::number(wanted));
                auto *buttons = modal->findChild<QDialogButtonBox *>();
                buttons->button(QDialogButtonBox::Ok)->click();
                // The user's retry: the same OK, once the server answers.
                proxy->setRefusing(false);
                if (modal->isVisible())
                    buttons->button(QDialogButtonBox::Ok)->click();
                if (modal->isVisible())
                    buttons->button(QDialogButtonBox::Cancel)->click();
            });
            result = dialog.exec();
        }));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(Receipts::instance()->getAvailableNumber(), std::optional<int>(wanted));
        QCOMPARE(stored(write, QString::number(wanted)), 1);
    } else if (write == Write::District) {
        // A reference window's write keeps its key with the dialog until it is settled.
        const QString name = QStringLiteral("Повторный округ %1").arg(run);
        DistrictsWidget window;
        bool closedAtOnce = false;
        QVERIFY(broken(write, {cut, atStatement}, [&] {
            ModalDriver driver;
            driver.onNextModal([&](QWidget *modal) {
                modal->findChild<QLineEdit *>("name")->setText(name);
                auto *buttons = modal->findChild<QDialogButtonBox *>("buttonBox");
                buttons->button(QDialogButtonBox::Ok)->click();
                closedAtOnce = !modal->isVisible();
                // The user's retry: the same OK, once the server answers, while the dialog is open.
                proxy->setRefusing(false);
                if (modal->isVisible())
                    buttons->button(QDialogButtonBox::Ok)->click();
                if (modal->isVisible())
                    buttons->button(QDialogButtonBox::Cancel)->click();
            });
            window.handleAdd();
        }));
        // Stored once: found by its key, or tried again while the dialog stayed open, as it
        // does after a COMMIT nobody could tell about, with what was typed.
        QCOMPARE(stored(write, name), 1);
        QCOMPARE(closedAtOnce, !atStatement && cut != Cut::ServerGone);
        // The window lists the stored row, once, as after an add that met no cut.
        const QAbstractItemModel *listed = window.getModel();
        QCOMPARE(listed->match(listed->index(0, District::Name), Qt::DisplayRole, name, -1, Qt::MatchExactly).size(),
                 1);
    } else {
        const QString name = QStringLiteral("Ключевая программа %1").arg(run);
        const QString path = folder.filePath(QStringLiteral("programmes%1.csv").arg(run));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QStringLiteral("ID;Наименование;Вид;Объем;Форма\n%1;%2;о;1;ф\n")
                               .arg(9000 + run)
                               .arg(name)
                               .toUtf8())
                > 0);
        file.close();
        const auto import = [&path] {
            FileDialogRecorder files({path});
            CurriculumsImportDialog dialog;
            dialog.import();
        };
        QVERIFY(broken(write, {cut, atStatement}, import));
        QVERIFY(stored(write, name) <= 1);
        if (boxes.lastTitle() != QStringLiteral("Успех")) {
            import();
            QCOMPARE(boxes.lastTitle(), QStringLiteral("Успех"));
        }
        QCOMPARE(stored(write, name), 1);
    }
    // "Cannot tell" only while the server could not be reached, and a lost
    // COMMIT is never told in the driver's words.
    for (const Messages::Shown &box : boxes.shown()) {
        if (box.title == QStringLiteral("Нет связи с сервером"))
            QCOMPARE(cut, Cut::ServerGone);
        QVERIFY2(!box.text.contains(QStringLiteral("Запрос: commit")), qPrintable(box.text));
    }
}

void TestWriteKeys::numberingRetriedWithOtherNumber_data()
{
    QTest::addColumn<bool>("over");
    QTest::newRow("the typed stored over it") << true;
    QTest::newRow("the stored kept") << false;
}

// The numbering dialog's first try stored, its answer lost with the server out of
// reach; the user types another number and presses OK: the counter holds the
// dialog's own try, not another workstation's change, so the box shows the
// stored next to the typed, and the typed is kept in the field.
void TestWriteKeys::numberingRetriedWithOtherNumber()
{
    QFETCH(bool, over);
    static int run = 0;
    const int first = 8000 + 10 * ++run;
    const int typed = first + 5;
    MessageRecorder boxes(over ? QMessageBox::Yes : QMessageBox::No);
    ReceiptsNumerationDialog dialog;
    int result = -1;
    QString fieldAfterBox;
    QVERIFY(broken(Write::Numbering, {Cut::ServerGone, false}, [&] {
        ModalDriver driver;
        driver.onNextModal([&](QWidget *modal) {
            auto *field = modal->findChild<QLineEdit *>("numberLineEdit");
            auto *buttons = modal->findChild<QDialogButtonBox *>();
            field->setText(QString::number(first));
            buttons->button(QDialogButtonBox::Ok)->click();
            proxy->setRefusing(false);
            if (!modal->isVisible())
                return;
            field->setText(QString::number(typed));
            buttons->button(QDialogButtonBox::Ok)->click();
            fieldAfterBox = field->text();
            if (modal->isVisible())
                buttons->button(QDialogButtonBox::Cancel)->click();
        });
        result = dialog.exec();
    }));
    QCOMPARE(boxes.shown().first().title, QStringLiteral("Нет связи с сервером"));
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Запись уже сохранена"));
    QVERIFY2(boxes.lastText().contains(QString::number(first)) && boxes.lastText().contains(QString::number(typed)),
             qPrintable(boxes.lastText()));
    QCOMPARE(result, int(QDialog::Accepted));
    // Stored over, the typed number is what the dialog closed with; kept, the stored one.
    QCOMPARE(fieldAfterBox, QString::number(over ? typed : first));
    QCOMPARE(Receipts::instance()->getAvailableNumber(), std::optional<int>(over ? typed : first));
}

QTEST_MAIN(TestWriteKeys)
#include "tst_writekeys.moc"

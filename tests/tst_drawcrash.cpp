#include "data/sqldriver.h"
#include "testdatabase.h"

#include <QAtomicInt>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The numbers one workstation was told, each kind in the order drawn.
struct Told
{
    QList<int> receipts;
    QList<int> bills;
};

// A workstation drawing receipt and bill numbers by turns, without pause,
// until the server goes away; the tests' system user draws without a bound.
class Drawer
{
public:
    explicit Drawer(int index)
        : name(QStringLiteral("drawer-%1").arg(index))
    {
    }

    void start(QAtomicInt &drawn)
    {
        thread.reset(QThread::create([this, &drawn] {
            {
                QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
                QSqlQuery query(db);
                if (db.open() && query.exec(QStringLiteral("select test_support.act_as_system()"))) {
                    for (int n = 0;; ++n) {
                        const bool receipt = n % 2 == 0;
                        if (!query.exec(receipt ? QStringLiteral("select get_new_receipt_number()")
                                                : QStringLiteral("select get_new_bill_number()"))
                            || !query.next())
                            break;
                        (receipt ? told.receipts : told.bills) << query.value(0).toInt();
                        drawn.fetchAndAddRelaxed(1);
                    }
                }
            }
            QSqlDatabase::removeDatabase(name);
        }));
        thread->start();
    }

    bool wait() { return thread->wait(60000); }

    const Told &numbers() const { return told; }

private:
    const QString name;
    std::unique_ptr<QThread> thread;
    Told told;
};

// Every process of the server stopped at one instant and killed, as a power
// cut ends them: the postmaster first, so that it starts no process more, then
// each of its children, by the server's own user (the shell runs in the data
// folder).
QString powerCut()
{
    return QStringLiteral("copy (select 1) to program '"
                          "pm=$(head -n 1 postmaster.pid); kill -STOP $pm; all=$pm; "
                          "for f in /proc/[0-9]*/stat; do set -- $(sed \"s/^.*) //\" $f 2>/dev/null); "
                          "if [ \"$2\" = \"$pm\" ]; then p=${f#/proc/}; all=\"$all ${p%/stat}\"; fi; done; "
                          "kill -STOP $all; kill -KILL $all'");
}

// The cluster started again as the scripts start it, once its crash recovery is done.
bool startCluster()
{
    QProcess cluster;
    cluster.setProcessChannelMode(QProcess::MergedChannels);
    cluster.start(QStringLiteral(DIVIVORED_SOURCE_DIR "/db/cluster"), {QStringLiteral("start")});
    if (!cluster.waitForFinished(120000) || cluster.exitStatus() != QProcess::NormalExit || cluster.exitCode() != 0) {
        qWarning() << "db/cluster start:" << cluster.readAll();
        return false;
    }
    return true;
}

// The numbers a workstation draws now, of each kind.
Told drawAgain(int count)
{
    Told drawn;
    const QString name = QStringLiteral("after the restart");
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("select test_support.act_as_system()"))) {
            for (int n = 0; n < count; ++n) {
                if (query.exec(QStringLiteral("select get_new_receipt_number()")) && query.next())
                    drawn.receipts << query.value(0).toInt();
                if (query.exec(QStringLiteral("select get_new_bill_number()")) && query.next())
                    drawn.bills << query.value(0).toInt();
            }
        }
        if (drawn.receipts.size() < count || drawn.bills.size() < count)
            qWarning() << query.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return drawn;
}

bool unique(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return std::adjacent_find(numbers.cbegin(), numbers.cend()) == numbers.cend();
}

} // namespace

// Workstations draw receipt and bill numbers while every process of the server
// is killed at once, as a power cut stops them, and the server is started
// again: a number told before the cut is never drawn again after it.
class TestDrawCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void numbersToldOutliveAPowerCut();
};

void TestDrawCrash::initTestCase()
{
    QVERIFY(TestDatabase::open());
}

// The server takes connections again, the program's and the owner's reopened.
void TestDrawCrash::cleanupTestCase()
{
    QSqlDatabase owner = TestDatabase::ownerConnection();
    owner.close();
    QVERIFY(owner.open());
    QVERIFY(TestDatabase::connectProgram());
}

void TestDrawCrash::numbersToldOutliveAPowerCut()
{
    constexpr int workstations = 8;
    QAtomicInt drawn;
    std::vector<std::unique_ptr<Drawer>> drawers;
    for (int i = 0; i < workstations; ++i) {
        drawers.push_back(std::make_unique<Drawer>(i));
        drawers.back()->start(drawn);
    }
    // Well into the draws, every workstation's kept connection of the server's own open.
    QTRY_VERIFY_WITH_TIMEOUT(drawn.loadRelaxed() >= workstations * 20, 30000);
    QSqlQuery cut(TestDatabase::ownerConnection());
    QVERIFY(!cut.exec(powerCut()));
    for (const auto &drawer : drawers)
        QVERIFY(drawer->wait());
    // At once: the killed postmaster may stand as a zombie until the system collects it, and its
    // lock file with it, which the scripts tell from a running server.
    QVERIFY(startCluster());

    Told told;
    for (const auto &drawer : drawers) {
        told.receipts << drawer->numbers().receipts;
        told.bills << drawer->numbers().bills;
    }
    QVERIFY(unique(told.receipts) && unique(told.bills));
    QVERIFY(!told.receipts.isEmpty() && !told.bills.isEmpty());

    const Told after = drawAgain(3);
    QCOMPARE(after.receipts.size(), 3);
    QCOMPARE(after.bills.size(), 3);
    const int lastReceipt = *std::max_element(told.receipts.cbegin(), told.receipts.cend());
    const int lastBill = *std::max_element(told.bills.cbegin(), told.bills.cend());
    QVERIFY2(after.receipts.first() > lastReceipt,
             qPrintable(QStringLiteral("receipt %1 drawn again, %2 told before").arg(after.receipts.first()).arg(lastReceipt)));
    QVERIFY2(after.bills.first() > lastBill,
             qPrintable(QStringLiteral("bill %1 drawn again, %2 told before").arg(after.bills.first()).arg(lastBill)));
}

QTEST_MAIN(TestDrawCrash)
#include "tst_drawcrash.moc"

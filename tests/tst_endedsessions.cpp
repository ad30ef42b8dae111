#include "data/sqldriver.h"
#include "messagerecorder.h"
#include "pickers/paidprogramselector.h"
#include "pickers/payerselector.h"
#include "pickers/routeselector.h"
#include "reports/export1cwidget.h"
#include "testdatabase.h"

#include <QAbstractItemModel>
#include <QSqlRelationalTableModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A window with a query of its own, opened; the rows it read.
using OpenWindow = std::function<int()>;

template<typename Selector>
int selectorRows()
{
    Selector selector;
    selector.show();
    return selector.getModel()->rowCount();
}

int exportRows()
{
    Export1CWidget window;
    window.show();
    return window.findChild<QTableView *>(QStringLiteral("tableView"))->model()->rowCount();
}

// What an administrator, `db/office recover` or a restart does to the
// program's login: every session of it ends, the idle one of the program too.
bool endLoginSessions()
{
    const QString others = QStringLiteral("from pg_stat_activity where usename = '%1' and datname = current_database()")
                               .arg(TestDatabase::user());
    if (!TestDatabase::runAsOwner(QStringLiteral("select pg_terminate_backend(pid) ") + others))
        return false;
    for (int waited = 0; waited < 100; ++waited) {
        if (TestDatabase::ownerValue(QStringLiteral("select count(*) ") + others).toInt() == 0)
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(OpenWindow)

// Every window that reads through a query of its own (a Qt SQL model) reads
// again after the server ended the program's sessions while it was idle: the
// connection is opened anew first, as before any statement of the program.
class TestEndedSessions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowReads_data();
    void windowReads();
    void windowMadeBeforeReads();
};

void TestEndedSessions::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestDatabase::run("insert into streams (name, start_t, end_t) values ('Поток', '2024-03-01', null)")
                .isActive());
    QVERIFY(TestDatabase::run("insert into pay_type (name, type) values ('Плательщик', 1)").isActive());
    QVERIFY(TestDatabase::run("insert into extra_usl (name, external_id) values ('Маршрут', 5)").isActive());
    QVERIFY(TestDatabase::run("insert into learning_progs (name, paid) values ('Программа', true)").isActive());
}

void TestEndedSessions::windowReads_data()
{
    QTest::addColumn<OpenWindow>("open");
    QTest::addColumn<QString>("table");
    QTest::newRow("1C export") << OpenWindow(exportRows) << "streams";
    QTest::newRow("payer picker") << OpenWindow(selectorRows<PayerSelector>) << "pay_type";
    QTest::newRow("route picker") << OpenWindow(selectorRows<RouteSelector>) << "extra_usl";
    QTest::newRow("programme picker") << OpenWindow(selectorRows<PaidProgramSelector>) << "learning_progs";
}

void TestEndedSessions::windowReads()
{
    QFETCH(OpenWindow, open);
    QFETCH(QString, table);
    const int rows = TestDatabase::value(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    QVERIFY(rows > 0);
    QVERIFY(endLoginSessions());

    MessageRecorder boxes;
    const int read = open();
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.lastTitle() + ": " + boxes.lastText()));
    QCOMPARE(read, rows);
    QVERIFY(SQLDriver::currentDB().isOpen());
}

// The main window makes the export's window at start-up; it is opened later.
void TestEndedSessions::windowMadeBeforeReads()
{
    Export1CWidget window;
    const int rows = TestDatabase::value(QStringLiteral("select count(*) from streams")).toInt();
    QVERIFY(endLoginSessions());
    MessageRecorder boxes;
    window.show();
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.lastTitle() + ": " + boxes.lastText()));
    QCOMPARE(window.findChild<QTableView *>(QStringLiteral("tableView"))->model()->rowCount(), rows);
}

QTEST_MAIN(TestEndedSessions)
#include "tst_endedsessions.moc"

#include "data/organizationinfo.h"
#include "documentreader.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/cassreportprovider.h"
#include "reports/svodcassreportprovider.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QDateEdit>
#include <QTextDocument>
#include <QtTest>

namespace {

const QDateTime pinnedNow(QDate(2030, 6, 15), QTime(14, 37, 12));
const QDate payDay(2030, 6, 10);

// Three payers on the pay day, with a same-named pair of pay types, an
// awaiting-payment kind and a return; payments just outside the day on both
// sides; and the day's receipts for each service.
const char *const fixture = R"(
insert into users (id, fio, position) values (101, 'Иванова Ирина', 'Кассир');
insert into pay_type (id, name, type) values (11, 'Наличные', 1), (12, 'Карта', 1), (13, 'Ожидание', 0),
    (14, 'Возврат денег', -1), (15, 'Наличные', 1);
insert into streams (id, name, start_t, end_t) values (21, 'Поток А', '2030-06-01', '2030-06-30');
insert into ph_person (id, surname, name, fname, bill_num) values
    (31, 'Алексеев', 'Иван', 'Петрович', 7), (32, 'Борисова', 'Анна', null, 12345),
    (33, 'Васильев', 'Олег', 'Игоревич', 0), (34, 'Безымянный', null, null, 9);
insert into ph_person_learn (id, stream) values (31, 21), (33, null);
insert into payments (whom, summ, pay_date, pay_type, cassir) values
    (31, 0.10, '2030-06-10 09:00', 11, 101),
    (31, 0.20, '2030-06-10 10:00', 15, 101),
    (32, 100.00, '2030-06-10 23:59:30', 13, 101),
    (33, 50.00, '2030-06-10 12:00', 14, 101),
    (34, 70.00, '2030-06-10 12:00', 11, 101),
    (31, 1000.00, '2030-06-09 23:59:59', 11, 101),
    (32, 500.00, '2030-06-11 00:00', 12, 101);
insert into extra_usl (id, name, ed_izm, rate) values (41, 'Стирка', 'шт', 10.05), (42, 'Маршрут Казань', 'место', 500);
insert into receipts (ph, usl, cassir, amount, pay_date, pay_type) values
    (31, 41, 101, 3, '2030-06-10', 11), (32, 41, 101, 1, '2030-06-10', 14), (33, 41, 101, 5, '2030-06-11', 11);
insert into learning_progs (id, name, paid, cost) values (51, 'Курсы А', true, 1000.50);
insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (5, 51, '2030-06-10', 11, 101, 31, '2030-06-01', '2030-06-30'),
       (null, 51, '2030-06-10', 14, 101, 33, '2030-06-01', '2030-06-30');
insert into transport_services_receipts (number, route, amount, pay_type, pay_date, cassir, whom)
values (1, 42, 2, 11, '2030-06-10', 101, 31);
)";

void setDate(QDialog *filter, const char *name, const QDate &date)
{
    filter->findChild<QDateEdit *>(QLatin1String(name))->setDate(date);
}

} // namespace

// The daily cash report and the cash summary, read from the preview.
class TestCashReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dump();

private:
    QStringList cassLines(const QDate &day);
    QStringList svodLines(const QDate &start, const QDate &end);
};

void TestCashReports::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestUsers::run(QString::fromUtf8(fixture)));
    OrganizationInfo unit(7);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

void TestCashReports::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestCashReports::init()
{
    Clock::set(pinnedNow);
}

QStringList TestCashReports::cassLines(const QDate &day)
{
    CassReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([day](QDialog *filter) { setDate(filter, "dateEdit", day); }).cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

QStringList TestCashReports::svodLines(const QDate &start, const QDate &end)
{
    SvodCassReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([start, end](QDialog *filter) {
             setDate(filter, "start", start);
             setDate(filter, "end", end);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

void TestCashReports::dump()
{
    qDebug().noquote() << cassLines(payDay).join(QLatin1Char('\n'));
    qDebug().noquote() << svodLines(payDay, payDay).join(QLatin1Char('\n'));
}

QTEST_MAIN(TestCashReports)
#include "tst_cashreports.moc"

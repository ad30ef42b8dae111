#include "data/organizationinfo.h"
#include "documentreader.h"
#include "loggeduser.h"
#include "login/loginstatemanager.h"
#include "messagerecorder.h"
#include "platform/clock.h"
#include "reportcycledriver.h"
#include "reports/paideducationpaymentsreportprovider.h"
#include "reports/payerpaymentsreportprovider.h"
#include "reports/paymentsreportprovider.h"
#include "reports/reportspaideducationpaymentsfilter.h"
#include "reports/reportspayerpaymentsfilter.h"
#include "testdatabase.h"
#include "testusers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QtTest>

namespace {

const QDateTime pinnedNow(QDate(2030, 7, 15), QTime(9, 5));
const QDate periodStart(2030, 6, 1);
const QDate periodEnd(2030, 6, 30);

// Persons with stays around the period's end bound, a payer found through the
// workplace's parent organisation, payments under two contracts, a return, an
// awaiting-payment kind, two pay types of one name and kopeck residues.
const char *const fixture = R"(
insert into org_info (name) values ('Головная организация'), ('Второе подразделение');
insert into users (id, fio, position, rv, rv_0) values (101, 'Иванова Ирина', 'Кассир', 2, null),
    (102, 'Петрова Мария', 'Бухгалтер', 1, 2), (103, 'Сидоров Павел', 'Директор', null, 1);
insert into orgs (id, name, code) values (81, 'Министерство', '0100'), (82, 'Филиал', '0105'),
    (83, 'Другая', '0200');
insert into pay_type (id, name, type, payer, date_start, date_end) values
    (11, 'Наличные', 1, null, null, null), (12, 'Карта', 1, null, null, null), (13, 'Ожидание', 0, null, null, null),
    (14, 'Возврат денег', -1, null, null, null), (15, 'Наличные', 1, null, null, null),
    (91, 'Контракт 1', 0, 81, '2000-01-01', '2099-12-31'), (92, 'Контракт 2', 0, 83, '2000-01-01', '2099-12-31');
insert into streams (id, name, start_t, end_t) values (21, 'Поток А', '2030-06-01', '2030-06-30');
insert into rooms (id, num) values (61, '101'), (62, '202');
insert into rates (id, name, cost, cost_hour, formula) values
    (71, 'Обычный', 1500, 100, (select min(id) from checkout_formulas)),
    (72, 'Без часов', 1000, null, (select min(id) from checkout_formulas));
insert into ph_person (id, surname, name, fname, bill_num) values
    (31, 'Алексеев', 'Иван', 'Петрович', 7), (32, 'Борисова', 'Анна', null, 12345),
    (33, 'Васильев', 'Олег', 'Игоревич', 3), (34, 'Григорьев', 'Пётр', 'Сергеевич', 4),
    (35, 'Дмитриев', 'Олег', 'Ильич', 5), (36, 'Безымянный', null, null, 6), (37, 'Егоров', 'Ефим', null, 8);
insert into ph_person_learn (id, stream) values (31, 21), (33, 21), (35, 21), (37, null);
insert into ph_person_work (id, work) values (31, 82), (35, 83);
insert into accommodation (id, whom, room, rate, dat_in, dat_out) values
    (1, 31, 61, 71, '2030-05-01 12:00', '2030-05-10 12:00'),
    (2, 31, 62, 71, '2030-06-01 12:00', '2030-06-30 23:59:00'),
    (3, 32, 61, 71, '2030-06-05 12:00', '2030-06-20 12:00'),
    (4, 33, 61, 71, '2030-06-10 12:00', '2030-06-20 12:00'),
    (5, 33, 61, 71, '2030-07-01 12:00', '2030-07-05 12:00'),
    (6, 34, 61, 71, '2030-06-10 12:00', '2030-06-30 23:59:30'),
    (7, 35, 62, 72, '2030-06-10 12:00', '2030-06-12 12:00'),
    (8, 36, 61, 71, '2030-06-10 12:00', '2030-06-12 12:00'),
    (9, 37, 61, 71, '2030-06-15 12:00', '2030-06-16 12:00');
update accommodation set summ = case id when 1 then 1000.10 when 2 then 2000.20 when 3 then 0.30
    when 7 then 3000.00 when 9 then 700.00 else summ end;
insert into payments (id, whom, summ, pay_date, pay_type, payer, cassir) values
    (1001, 32, 0.10, '2030-06-05 13:00', 11, null, 101),
    (1002, 32, 0.20, '2030-06-06 13:00', 15, null, 101),
    (1003, 35, 1000.00, '2030-06-10 13:00', 11, null, 101),
    (1004, 35, 500.00, '2030-06-11 13:00', 11, 91, 101),
    (1005, 35, 200.00, '2030-06-12 13:00', 14, null, 101),
    (1006, 37, 300.00, '2030-06-15 13:00', 12, 92, 101),
    (1007, 37, 1000.00, '2030-06-16 13:00', 13, 91, 101),
    (1008, 34, 50.00, '2030-06-16 13:00', 11, 91, 101);
insert into learning_progs (id, name, paid, cost) values (51, 'Курсы А', true, 1000.50), (52, 'Курсы Б', true, 200);
insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
values (5, 51, '2030-06-10', 11, 101, 31, '2030-06-01', '2030-06-30'),
       (null, 51, '2030-06-10', 11, 101, 33, '2030-06-02', '2030-06-30'),
       (6, 51, '2030-06-11', 14, 101, 32, '2030-06-30', '2030-07-30'),
       (7, 52, '2030-06-11', 13, 101, 37, '2030-06-15', '2030-06-20'),
       (8, 52, null, null, 101, 35, '2030-06-15', '2030-06-21'),
       (9, 51, '2030-06-11', 11, 101, 34, '2030-05-31', '2030-06-30');
)";

void setDate(QDialog *filter, const char *name, const QDate &date)
{
    filter->findChild<QDateEdit *>(QLatin1String(name))->setDate(date);
}

} // namespace

// The settlement sheets of accommodation, of contracts and of paid education,
// read from the preview.
class TestSettlementSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dump();

private:
    QStringList paymentsLines(const PaymentsReportProvider::Inputs &inputs);
    QStringList payerLines(const QDate &start, const QDate &end, int contract);
    QStringList paidEducationLines(const QDate &start, const QDate &end, int program);

    LoggedUser *user = nullptr;
};

void TestSettlementSheets::initTestCase()
{
    QVERIFY(TestDatabase::open());
    QVERIFY(TestUsers::run(QString::fromUtf8(fixture)));
    static LoggedUser logged;
    user = &logged;
    QVERIFY(user->isLoggedIn());
    QVERIFY(user->grant(QStringLiteral("payments_report"), true, true));
    OrganizationInfo unit(7);
    unit.setName(QStringLiteral("Учебный центр"));
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

void TestSettlementSheets::cleanupTestCase()
{
    Clock::set(QDateTime());
}

void TestSettlementSheets::init()
{
    Clock::set(pinnedNow);
}

QStringList TestSettlementSheets::paymentsLines(const PaymentsReportProvider::Inputs &inputs)
{
    PaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([inputs](QDialog *filter) {
             setDate(filter, "per_start", inputs.start);
             setDate(filter, "per_end", inputs.end);
             auto *stream = filter->findChild<QComboBox *>(QStringLiteral("stream"));
             stream->setCurrentIndex(stream->findData(inputs.stream));
             filter->findChild<QCheckBox *>(QStringLiteral("dolg_only"))->setChecked(inputs.debtorsOnly);
             const char *category = inputs.category == 1 ? "listeners" : inputs.category == 2 ? "guests" : "all";
             filter->findChild<QRadioButton *>(QLatin1String(category))->setChecked(true);
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

QStringList TestSettlementSheets::payerLines(const QDate &start, const QDate &end, int contract)
{
    PayerPaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([=](QDialog *filter) {
             setDate(filter, "dateStart", start);
             setDate(filter, "dateEnd", end);
             if (contract != -1)
                 static_cast<ReportsPayerPaymentsFilter *>(filter)->selectPayer(contract, QString());
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

QStringList TestSettlementSheets::paidEducationLines(const QDate &start, const QDate &end, int program)
{
    PaidEducationPaymentsReportProvider report;
    ReportCycleDriver cycle;
    cycle.accept([=](QDialog *filter) {
             setDate(filter, "date_start", start);
             setDate(filter, "date_end", end);
             if (program != -1)
                 static_cast<ReportsPaidEducationPaymentsFilter *>(filter)->programSelected(program, QString());
         })
        .cancel();
    if (!cycle.run([&report] { report.handle(); }) || cycle.previews().count() != 1)
        return {};
    return cycle.lines();
}

void TestSettlementSheets::dump()
{
    qDebug().noquote() << paymentsLines({periodStart, periodEnd, -1, false, 3}).join(QLatin1Char('\n'));
    qDebug().noquote() << payerLines(periodStart, periodEnd, -1).join(QLatin1Char('\n'));
    qDebug().noquote() << paidEducationLines(periodStart, periodEnd, -1).join(QLatin1Char('\n'));
}

QTEST_MAIN(TestSettlementSheets)
#include "tst_settlementsheets.moc"

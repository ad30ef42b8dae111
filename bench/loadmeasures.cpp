// The office under load: sixteen workstations, each on a connection of its own
// and logged in as a user of its own, take accommodation payments, receipts of
// the three kinds (a return of some of them) and stays for the persons of the
// largest legal unit, and register new persons with their first stay, without
// pause, through the program's repositories. Numbers are drawn as the card
// draws them: a bill number for a new person's first stay, a receipt number
// for each receipt. Read as writes per second and the time of a draw;
// afterwards the numbers, the stays' sums and the persons' figures are
// checked, what the load wrote is deleted and the database vacuumed.
//   DIVIVORED_LOAD_SECONDS: how long the load runs (default 180, 10 to 1800).

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/curriculums.h"
#include "data/extraservices.h"
#include "data/paytypes.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "data/threadconnection.h"
#include "finance/paideducationreceipts.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipts.h"
#include "platform/messages.h"
#include "records/accommodation.h"
#include "records/persons.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Bench::Sample;

constexpr int workstations = 16;
// Persons the workstations serve: few enough that two of them now and then
// take money from one person at once.
constexpr int servedPersons = 400;

// What a write is of; a return is counted as a return whatever its kind. A
// registration is a new person stored with a bill number drawn for it (its
// first stay counts among the stays).
enum Kind { PaymentWrite, StayWrite, LineWrite, EducationWrite, TransportWrite, ReturnWrite, RegistrationWrite,
            KindCount };

const std::array<QString, KindCount> kindNames{QStringLiteral("payments"),
                                                QStringLiteral("stays"),
                                                QStringLiteral("extra-service lines"),
                                                QStringLiteral("paid-education receipts"),
                                                QStringLiteral("transport receipts"),
                                                QStringLiteral("returns"),
                                                QStringLiteral("registrations")};

int loadSeconds()
{
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("DIVIVORED_LOAD_SECONDS", &given);
    return given ? qBound(10, seconds, 1800) : 180;
}

// Runs the statement on the benchmark's own (superuser) connection with those
// of the values it names.
bool run(QSqlQuery &query, const QString &statement, const QVariantMap &values = {})
{
    query.prepare(statement);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (statement.contains(it.key()))
            query.bindValue(it.key(), it.value());
    }
    return query.exec();
}

// A statement's rows of ints.
QList<int> ids(const QString &statement, const QVariantMap &values = {})
{
    QSqlQuery query;
    QList<int> found;
    if (run(query, statement, values)) {
        while (query.next())
            found << query.value(0).toInt();
    }
    return found;
}

template<typename Repository>
auto byIds(const Repository &repository, const QList<int> &keys)
{
    QList<typename std::remove_reference_t<decltype(*repository.byId(0, false))>> found;
    for (const int key : keys) {
        if (const auto entity = repository.byId(key, false))
            found << *entity;
    }
    return found;
}

QString intArray(const QList<int> &values)
{
    QStringList texts;
    for (const int value : values)
        texts << QString::number(value);
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

qint64 kopecks(const QVariant &value)
{
    return qRound64(value.toDouble() * 100);
}

// What the workstations choose from, and where the tables stood before the
// load: rows above these ids are the load's.
struct Office
{
    int unit = 0;
    QList<int> persons;
    QList<QPair<Room, Rate>> places;
    QList<PayType> payTypes; // that take money in, in force today
    QList<ExtraService> services;
    QList<ExtraService> routes;
    QList<Curriculum> programmes;
    QHash<int, qint64> paidBefore; // person_figures.paid per served person, in kopecks
    QVariantMap marks;             // the tables' highest ids, the counter
    QDate today;

    bool load()
    {
        if (!Bench::loadSample())
            return false;
        unit = Sample::get().unit;
        const QVariantMap inUnit{{QStringLiteral(":unit"), unit}};
        today = Sample::get().today;
        persons = ids(QStringLiteral("select p.id from ph_person p where p.org_id = :unit and exists "
                                     "(select 1 from accommodation a where a.whom = p.id) order by p.id limit %1")
                          .arg(servedPersons),
                      inUnit);
        QSqlQuery pairs;
        if (run(pairs,
                QStringLiteral("select m.room_id, m.rate_id from rate_room_mappings m join rooms r on r.id = m.room_id "
                               "join rates t on t.id = m.rate_id where r.org_id = :unit and (r.end_date is null "
                               "or r.end_date > current_date) and current_date between t.start_date and t.end_date "
                               "order by 1, 2 limit 60"),
                inUnit)) {
            while (pairs.next()) {
                const auto room = Rooms::instance()->byId(pairs.value(0).toInt(), false);
                const auto rate = Rates::instance()->byId(pairs.value(1).toInt(), false);
                if (room && rate)
                    places.append({*room, *rate});
            }
        }
        payTypes = byIds(*PayTypes::instance(),
                         ids(QStringLiteral("select id from pay_type where type = 1 and payer is null "
                                            "and current_date between date_start and date_end order by id")));
        services = byIds(*ExtraServices::instance(),
                         ids(QStringLiteral("select id from extra_usl where coalesce(external_id, 0) = 0 and "
                                            "current_date between start_date and coalesce(end_date, current_date) "
                                            "order by id")));
        routes = byIds(*ExtraServices::instance(),
                       ids(QStringLiteral("select id from extra_usl where coalesce(external_id, 0) <> 0 and "
                                          "current_date between start_date and coalesce(end_date, current_date) "
                                          "order by id")));
        programmes = byIds(*Curriculums::instance(),
                           ids(QStringLiteral("select id from learning_progs where paid and not archive order by id")));
        if (persons.isEmpty() || places.isEmpty() || payTypes.isEmpty() || services.isEmpty()
            || routes.isEmpty() || programmes.isEmpty())
            return false;
        return readMarks();
    }

    bool readMarks()
    {
        QSqlQuery query;
        if (!query.exec(QStringLiteral(
                "select (select coalesce(max(id), 0) from payments), (select coalesce(max(id), 0) from accommodation), "
                "(select coalesce(max(id), 0) from receipts), (select coalesce(max(id), 0) from paid_education_receipts), "
                "(select coalesce(max(id), 0) from transport_services_receipts), "
                "(select coalesce(max(id), 0) from audit), (select num from receipt_num), "
                "(select coalesce(max(id), 0) from ph_person), (select last_value from bill_num_seq)"))
            || !query.next())
            return false;
        const QStringList names{QStringLiteral(":payments"), QStringLiteral(":stays"),
                                QStringLiteral(":lines"),    QStringLiteral(":education"),
                                QStringLiteral(":transport"), QStringLiteral(":audit"),
                                QStringLiteral(":counter"),  QStringLiteral(":registered"),
                                QStringLiteral(":bills")};
        for (int i = 0; i < names.size(); ++i)
            marks.insert(names.at(i), query.value(i));
        QSqlQuery paid;
        if (!run(paid, QStringLiteral("select person, paid from person_figures where person = any(:persons::integer[])"),
                 {{QStringLiteral(":persons"), intArray(persons)}}))
            return false;
        while (paid.next())
            paidBefore.insert(paid.value(0).toInt(), kopecks(paid.value(1)));
        return paidBefore.size() == persons.size();
    }
};

// One workstation: its user, logged in on its thread's connection, writing
// until it is stopped. A failed write has shown its box and is counted.
class Workstation
{
public:
    Workstation(const Office &office, int place)
        : office(office)
        , user(QStringList{QStringLiteral("ph_person"), QStringLiteral("accm_payments")}, 0,
               BenchUser::Login::OnThread)
        , cashier(user.userId())
        , random(quint32(place + 1))
    {
    }

    bool isReady() const { return user.isReady(); }
    bool isLoggedIn() const { return loggedIn; }
    int userId() const { return user.userId(); }
    const std::array<qint64, KindCount> &writes() const { return written; }
    const std::array<qint64, KindCount> &failures() const { return failed; }
    const QList<int> &numbers() const { return drawn; }
    const QList<int> &billNumbers() const { return bills; }
    const QList<double> &drawTimes() const { return drawMs; }
    const QSet<int> &served() const { return touched; }

    // On the workstation's thread: logs in, says it is ready, and writes while `going`.
    void work(QSemaphore &started, const std::atomic_bool &going)
    {
        const ThreadConnection connection;
        loggedIn = connection.isOpen() && user.logInOnThread();
        started.release();
        if (!loggedIn)
            return;
        while (going.load())
            serve(Person(office.persons.at(random.bounded(office.persons.size()))));
        user.logOutOnThread();
    }

private:
    void serve(const Person &person)
    {
        touched.insert(person.getId());
        const int pick = random.bounded(100);
        if (pick < 10)
            registration();
        else if (pick < 35)
            payment(person);
        else if (pick < 50)
            stay(person);
        else if (pick < 75)
            lines(person);
        else if (pick < 85)
            education(person);
        else
            transport(person);
    }

    // Counts a write stored, or one that failed.
    bool count(bool ok, Kind kind)
    {
        ++(ok ? written : failed)[kind];
        return ok;
    }

    // Counts the write that a step before it (a number drawn, a receipt read) failed.
    bool step(bool ok, Kind kind)
    {
        if (!ok)
            ++failed[kind];
        return ok;
    }

    bool oneIn(int n) { return random.bounded(n) == 0; }

    template<typename T>
    const T &any(const QList<T> &list)
    {
        return list.at(random.bounded(list.size()));
    }

    void payment(const Person &person)
    {
        const Payments &payments = *Payments::instance();
        Payment payment(-1, person, 500 + random.bounded(45) * 100, QDateTime::currentDateTime(),
                        any(office.payTypes), cashier, std::nullopt);
        if (!count(payments.create(payment), PaymentWrite))
            return;
        if (oneIn(5)) {
            payment.setSumm(payment.getSumm() + 100);
            count(payments.update(payment), PaymentWrite);
        }
        if (oneIn(10))
            count(payments.removeById(payment.getId()), PaymentWrite);
    }

    // A new person, as the card registers one with its first stay: a bill
    // number drawn for it, the person stored with it, then the stay.
    void registration()
    {
        Person person;
        person.setSurname(QStringLiteral("Нагрузочный"));
        person.setName(QStringLiteral("Гость %1").arg(++registered));
        person.setAdmin(cashier);
        person.setOrganizationInfo(OrganizationInfo(office.unit));
        if (!step(timed([&person] { return Persons::instance()->assignBillNumber(person); }), RegistrationWrite))
            return;
        bills << person.getBillNumber();
        if (!count(Persons::instance()->create(person), RegistrationWrite))
            return;
        touched.insert(person.getId());
        stay(person);
    }

    void stay(const Person &person)
    {
        const Accommodation &stays = *Accommodation::instance();
        const QPair<Room, Rate> &place = any(office.places);
        // A check-in within the rate's period, as the stay dialog offers it.
        const QDateTime in(std::max(office.today.addDays(-random.bounded(7)), place.second.getStartDate()), QTime(14, 0));
        AccommodationEntry entry(-1, person, in, QDateTime(in.date().addDays(1 + random.bounded(5)), QTime(12, 0)),
                                 place.first, place.second, cashier, 0);
        if (!count(stays.create(entry), StayWrite))
            return;
        if (oneIn(5)) {
            entry.setDateOut(entry.getDateOut().addDays(1));
            count(stays.update(entry), StayWrite);
        }
        if (oneIn(10))
            count(stays.removeById(entry.getId()), StayWrite);
    }

    // A receipt of one or two lines under one drawn number.
    void lines(const Person &person)
    {
        const Receipts &receipts = *Receipts::instance();
        Receipt line;
        line.setPerson(person);
        line.setService(any(office.services));
        line.setCassir(cashier);
        line.setStartDate(QDateTime::currentDateTime());
        line.setEndDate(line.getStartDate().addDays(1));
        line.setAmount(1 + random.bounded(3));
        line.setPayDate(office.today);
        line.setPayType(any(office.payTypes));
        if (!drawInto(receipts, line, LineWrite) || !count(receipts.create(line), LineWrite))
            return;
        if (oneIn(2)) {
            Receipt second = line;
            second.setService(any(office.services));
            count(receipts.create(second), LineWrite);
        }
        if (oneIn(4))
            storeReturn(receipts, line.getId());
        else if (oneIn(8)) {
            line.setAmount(line.getAmount() + 1);
            count(receipts.update(line), LineWrite);
        } else if (oneIn(10))
            count(receipts.removeById(line.getId()), LineWrite);
    }

    void education(const Person &person)
    {
        PaidEducationReceipt receipt;
        receipt.setWhom(person);
        receipt.setProgram(any(office.programmes));
        receipt.setStartDate(office.today);
        receipt.setEndDate(office.today.addDays(14));
        typed(*PaidEducationReceipts::instance(), receipt, EducationWrite,
              [](PaidEducationReceipt &stored) { stored.setEndDate(stored.getEndDate().addDays(1)); });
    }

    void transport(const Person &person)
    {
        TransportServiceReceipt receipt;
        receipt.setWhom(person);
        receipt.setRoute(any(office.routes));
        receipt.setDate(QDateTime(office.today.addDays(1 + random.bounded(10)), QTime(9, 0)));
        receipt.setAmount(1 + random.bounded(3));
        typed(*TransportServiceReceipts::instance(), receipt, TransportWrite,
              [](TransportServiceReceipt &stored) { stored.setAmount(stored.getAmount() + 1); });
    }

    // A paid receipt of a typed kind, as its panel stores one: a number drawn,
    // the workstation's user as cashier; then returned, edited or deleted now and then.
    template<typename Repository, typename Row, typename Edit>
    void typed(const Repository &repository, Row &receipt, Kind kind, const Edit &edit)
    {
        receipt.setPayType(any(office.payTypes));
        receipt.setPayDate(office.today);
        receipt.setCassir(cashier);
        if (!drawInto(repository, receipt, kind) || !count(repository.create(receipt), kind))
            return;
        if (oneIn(4))
            storeReturn(repository, receipt.getId());
        else if (oneIn(8)) {
            edit(receipt);
            count(repository.update(receipt), kind);
        } else if (oneIn(10))
            count(repository.removeById(receipt.getId()), kind);
    }

    // A failed draw fails the write it was for. Receipt numbers are ints, and
    // optional ones on the typed kinds.
    template<typename Repository, typename Row>
    bool drawInto(const Repository &repository, Row &receipt, Kind kind)
    {
        if (!step(timed([&repository, &receipt] { return repository.assignNumber(receipt); }), kind))
            return false;
        drawn << std::optional<int>(receipt.getNumber()).value_or(0);
        return true;
    }

    // A number's draw, its time kept.
    template<typename Draw>
    bool timed(const Draw &draw)
    {
        QElapsedTimer timer;
        timer.start();
        const bool ok = draw();
        drawMs << timer.nsecsElapsed() / 1e6;
        return ok;
    }

    // The card's return: the stored receipt read again and stored anew with the return pay type.
    template<typename Repository>
    void storeReturn(const Repository &repository, int id)
    {
        count(repository.storeReturn(id, WriteKey()).has_value(), ReturnWrite);
    }

    const Office &office;
    BenchUser user;
    const User cashier;
    QRandomGenerator random;
    bool loggedIn = false;
    std::array<qint64, KindCount> written{};
    std::array<qint64, KindCount> failed{};
    QList<int> drawn;
    QList<int> bills;
    QList<double> drawMs;
    int registered = 0;
    QSet<int> touched;
};

// What one load gave: writes per second in all and by kind, and the writes
// that failed; or why the load or its check failed.
struct Outcome
{
    double total = 0;
    std::array<double, KindCount> byKind{};
    double failed = 0;
    double drawMs = 0; // the median draw
    QString failure;
};

// The first of the checks that fails, with its first offenders; empty when all hold.
QString firstOffence(const QString &what, const QString &statement, const QVariantMap &values)
{
    QSqlQuery query;
    if (!run(query, statement, values))
        return QStringLiteral("the check of %1 did not run: %2").arg(what, query.lastError().text());
    QStringList offenders;
    while (query.next() && offenders.size() < 5)
        offenders << query.value(0).toString();
    return offenders.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(what, offenders.join(QStringLiteral("; ")));
}

// Every number drawn names one paper, of one person and one kind: one receipt,
// but for the lines of an extra-service receipt and the returns; and its
// returns are never more than what it took.
const QString numbersHeld = QStringLiteral(
    "with numbered as ("
    " select p.kind, r.id > :lines as mine, p.person, p.num, p.year, r.pay_type"
    "  from receipts r join receipt_papers p on p.kind = 'receipts' and p.line = r.id"
    " union all select p.kind, e.id > :education, p.person, p.num, p.year, e.pay_type"
    "  from paid_education_receipts e join receipt_papers p on p.kind = 'paid_education_receipts' and p.line = e.id"
    " union all select p.kind, t.id > :transport, p.person, p.num, p.year, t.pay_type"
    "  from transport_services_receipts t join receipt_papers p on p.kind = 'transport_services_receipts'"
    "  and p.line = t.id),"
    " held as (select distinct num, year from numbered where mine)"
    " select format('number %s (%s): %s persons, %s kinds, %s receipts, %s returns', n.num, n.year,"
    "  count(distinct n.person), count(distinct n.kind), count(*) filter (where p.type = 1),"
    "  count(*) filter (where p.type = -1))"
    " from numbered n join held h on h.num = n.num and h.year = n.year left join pay_type p on p.id = n.pay_type"
    " group by n.num, n.year"
    " having count(distinct n.person) > 1 or count(distinct n.kind) > 1"
    "  or (min(n.kind) <> 'receipts' and count(*) filter (where p.type is distinct from -1) > 1)"
    "  or count(*) filter (where p.type = -1) > count(*) filter (where p.type = 1)"
    " order by n.num");

const QString staySums = QStringLiteral(
    "select format('stay %s: %s stored, %s computed', a.id, a.summ, calc_accommodation_summ(a))"
    " from accommodation a where a.id > :stays and a.summ is distinct from calc_accommodation_summ(a) order by a.id");

// The first number of the kind drawn twice, or nothing.
QString drawnTwice(const std::vector<std::unique_ptr<Workstation>> &stations,
                   const QList<int> &(Workstation::*numbers)() const, const QString &kind)
{
    QSet<int> seen;
    for (const auto &station : stations) {
        for (const int number : (*station.*numbers)()) {
            if (seen.contains(number))
                return QStringLiteral("%1 %2 drawn twice").arg(kind).arg(number);
            seen.insert(number);
        }
    }
    return {};
}

QString checkNumbers(const std::vector<std::unique_ptr<Workstation>> &stations, const Office &office)
{
    QString twice = drawnTwice(stations, &Workstation::numbers, QStringLiteral("receipt number"));
    if (twice.isEmpty())
        twice = drawnTwice(stations, &Workstation::billNumbers, QStringLiteral("bill number"));
    if (!twice.isEmpty())
        return twice;
    return firstOffence(QStringLiteral("a receipt number held twice"), numbersHeld, office.marks);
}

// A served person's figures: charged is the sum of the person's stays, and
// paid moved by the sum of the payments the load left (all of them take money in).
QString checkFigures(const QSet<int> &served, const Office &office)
{
    QVariantMap values = office.marks;
    values.insert(QStringLiteral(":persons"), intArray(served.values()));
    QSqlQuery query;
    if (!run(query,
             QStringLiteral("select f.person, f.charged, (select coalesce(sum(a.summ), 0) from accommodation a "
                            "where a.whom = f.person), f.paid, (select coalesce(sum(p.summ), 0) from payments p "
                            "where p.whom = f.person and p.id > :payments) from person_figures f "
                            "where f.person = any(:persons::integer[]) order by f.person"),
             values))
        return QStringLiteral("the check of the persons' figures did not run: ") + query.lastError().text();
    int read = 0;
    while (query.next()) {
        ++read;
        const int person = query.value(0).toInt();
        if (kopecks(query.value(1)) != kopecks(query.value(2)))
            return QStringLiteral("person %1: charged %2, the stays give %3")
                .arg(person)
                .arg(query.value(1).toString(), query.value(2).toString());
        const qint64 expected = office.paidBefore.value(person) + kopecks(query.value(4));
        if (kopecks(query.value(3)) != expected)
            return QStringLiteral("person %1: paid %2, the payments give %3")
                .arg(person)
                .arg(query.value(3).toString())
                .arg(expected / 100.0, 0, 'f', 2);
    }
    return read == served.size() ? QString() : QStringLiteral("persons without figures");
}

// One statement of the clean-up, as the benchmark's superuser.
void cleanUp(const QString &statement, const QVariantMap &values)
{
    QSqlQuery query;
    if (!run(query, statement, values))
        QTextStream(stderr) << "office load: not cleaned up: " << statement << ": " << query.lastError().text() << '\n';
}

// Deletes what the load wrote, as the benchmark's superuser: returns with what
// they return, each table in one statement, the persons it registered, the
// load's draws, and the counter and the bill numbers as they stood.
void cleanUp(const Office &office, const QList<int> &users)
{
    const QStringList statements{
        QStringLiteral("delete from receipts where id > :lines"),
        QStringLiteral("delete from paid_education_receipts where id > :education"),
        QStringLiteral("delete from transport_services_receipts where id > :transport"),
        QStringLiteral("delete from payments where id > :payments"),
        QStringLiteral("delete from accommodation where id > :stays"),
        QStringLiteral("delete from ph_person where id > :registered"),
        QStringLiteral("delete from drawn_receipt_numbers where user_id = any(:users::integer[])"),
        QStringLiteral("delete from drawn_bill_numbers where user_id = any(:users::integer[])"),
        QStringLiteral("update receipt_num set num = :counter"),
        QStringLiteral("select setval('bill_num_seq', :bills)")};
    QVariantMap values = office.marks;
    values.insert(QStringLiteral(":users"), intArray(users));
    for (const QString &statement : statements)
        cleanUp(statement, values);
}

Outcome runLoad()
{
    Outcome outcome;
    Office office;
    if (!office.load()) {
        outcome.failure = QStringLiteral("the generated data lacks persons, rooms, pay types, services or programmes");
        return outcome;
    }
    // Boxes of the workstations arrive here; each is a failed write, counted there.
    Messages::setInterceptor([](const Messages::Shown &shown) {
        QTextStream(stderr) << "box: " << shown.title << ": " << shown.text << '\n';
        return QMessageBox::Ok;
    });
    std::vector<std::unique_ptr<Workstation>> stations;
    for (int i = 0; i < workstations; ++i)
        stations.push_back(std::make_unique<Workstation>(office, i));
    std::atomic_bool going{true};
    QSemaphore started;
    std::vector<std::unique_ptr<QThread>> threads;
    for (const auto &station : stations) {
        Workstation *working = station.get();
        threads.emplace_back(QThread::create([working, &started, &going] { working->work(started, going); }));
        threads.back()->start();
    }
    started.acquire(workstations);
    QElapsedTimer timer;
    timer.start();
    QEventLoop waiting;
    QTimer::singleShot(loadSeconds() * 1000, &waiting, &QEventLoop::quit);
    waiting.exec();
    going.store(false);
    for (const auto &thread : threads) {
        while (!thread->wait(50))
            QCoreApplication::processEvents();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();

    std::array<qint64, KindCount> writes{};
    std::array<qint64, KindCount> failures{};
    QSet<int> served;
    QList<int> users;
    QList<double> draws;
    bool everyoneIn = true;
    for (const auto &station : stations) {
        everyoneIn = everyoneIn && station->isReady() && station->isLoggedIn();
        for (int kind = 0; kind < KindCount; ++kind) {
            writes[kind] += station->writes()[kind];
            failures[kind] += station->failures()[kind];
        }
        served.unite(station->served());
        users << station->userId();
        draws << station->drawTimes();
    }
    QStringList counts;
    for (int kind = 0; kind < KindCount; ++kind) {
        outcome.byKind[kind] = writes[kind] / seconds;
        outcome.total += outcome.byKind[kind];
        outcome.failed += failures[kind];
        counts << QStringLiteral("%1 %2 (%3 failed)").arg(kindNames.at(kind)).arg(writes[kind]).arg(failures[kind]);
    }
    QTextStream(stderr) << QStringLiteral("office load: %1 workstations, %2 s: %3\n")
                               .arg(workstations)
                               .arg(seconds, 0, 'f', 1)
                               .arg(counts.join(QStringLiteral(", ")));
    std::sort(draws.begin(), draws.end());
    if (!draws.isEmpty()) {
        outcome.drawMs = draws.at(draws.size() / 2);
        QTextStream(stderr) << QStringLiteral("office load: %1 draws, median %2 ms, 90th percentile %3 ms, longest %4 ms\n")
                                   .arg(draws.size())
                                   .arg(outcome.drawMs, 0, 'f', 1)
                                   .arg(draws.at(draws.size() * 9 / 10), 0, 'f', 1)
                                   .arg(draws.last(), 0, 'f', 1);
    }
    if (!everyoneIn)
        outcome.failure = QStringLiteral("a workstation's user was not made or did not log in");
    if (outcome.failure.isEmpty())
        outcome.failure = checkNumbers(stations, office);
    if (outcome.failure.isEmpty())
        outcome.failure = firstOffence(QStringLiteral("a stay's sum other than computed"), staySums, office.marks);
    if (outcome.failure.isEmpty())
        outcome.failure = checkFigures(served, office);
    cleanUp(office, users);
    // The users go, and then the journal's entries from the load on, the server's of the users' removal among them.
    stations.clear();
    cleanUp(QStringLiteral("delete from audit where id > :audit"), office.marks);
    // What the load wrote and deleted, more or less as the machine ran, leaves no dead rows or index entries
    // behind for what follows it; nor statistics taken in the middle of the load.
    QSqlQuery vacuum;
    if (!vacuum.exec(QStringLiteral("vacuum (analyze, index_cleanup on)")))
        QTextStream(stderr) << "office load: not vacuumed: " << vacuum.lastError().text() << '\n';
    Messages::setInterceptor({});
    return outcome;
}

// The load runs once, for whichever of its readings comes first.
const Outcome &outcome()
{
    static const Outcome once = runLoad();
    if (!once.failure.isEmpty())
        throw Bench::Failed(once.failure);
    return once;
}

const QString perSecond = QStringLiteral("/s");

const Bench::ReadingRegistrar total({QStringLiteral("office load: writes, %1 workstations").arg(workstations), {},
                                     [] { return outcome().total; }, perSecond});

Bench::Reading kindReading(Kind kind)
{
    return {QStringLiteral("office load: %1").arg(kindNames.at(kind)), {},
            [kind] { return outcome().byKind.at(kind); }, perSecond};
}

const Bench::ReadingRegistrar payments(kindReading(PaymentWrite));
const Bench::ReadingRegistrar stays(kindReading(StayWrite));
const Bench::ReadingRegistrar lines(kindReading(LineWrite));
const Bench::ReadingRegistrar education(kindReading(EducationWrite));
const Bench::ReadingRegistrar transport(kindReading(TransportWrite));
const Bench::ReadingRegistrar returns(kindReading(ReturnWrite));
const Bench::ReadingRegistrar registrations(kindReading(RegistrationWrite));

// A number's draw (a bill number or a receipt number) as a workstation waits
// for it among the sixteen: the median.
const Bench::ReadingRegistrar draw({QStringLiteral("office load: a number's draw, %1 workstations").arg(workstations),
                                    {}, [] { return outcome().drawMs; }, QStringLiteral("ms"), 20});

// A write refused or cancelled under the load (its box written to stderr), such
// as a number draw that waited out its bound.
const Bench::ReadingRegistrar failed({QStringLiteral("office load: writes failed"), {},
                                      [] { return outcome().failed; }, QStringLiteral("writes"), 1});

} // namespace

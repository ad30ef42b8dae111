// The card's money writes, one at a time, as a logged-in cashier makes them
// through the repositories: an accommodation payment taken, an extra-service
// receipt stored under a number drawn for it, and a receipt returned as the
// card returns one. What a run wrote is deleted after it, untimed.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/extraservices.h"
#include "data/paytypes.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "login/loginstatemanager.h"

#include <QSqlQuery>

#include <memory>
#include <optional>

namespace {

using Bench::Sample;

// The cashier, and what the writes take: a pay type that takes money in and a
// service in force (the server picks the return pay type of a return).
struct Till
{
    std::unique_ptr<BenchUser> cashier;
    PayType cash;
    ExtraService service;

    bool open()
    {
        if (!Bench::loadSample())
            return false;
        QSqlQuery query;
        query.exec(QStringLiteral("select (select min(id) from pay_type where type = 1 and payer is null and "
                                  "current_date between date_start and date_end), (select min(id) from extra_usl "
                                  "where coalesce(external_id, 0) = 0 and current_date between start_date and "
                                  "coalesce(end_date, current_date))"));
        if (!query.next())
            return false;
        const std::optional<PayType> in = PayTypes::instance()->byId(query.value(0).toInt(), false);
        const std::optional<ExtraService> line = ExtraServices::instance()->byId(query.value(1).toInt(), false);
        if (!in || !line)
            return false;
        cash = *in;
        service = *line;
        cashier = std::make_unique<BenchUser>(QStringList{QStringLiteral("ph_person"), QStringLiteral("accm_payments")});
        return cashier->isLoggedIn();
    }

    void close() { cashier.reset(); }

    User user() const { return LoginStateManager::instance()->getLoggedUser(); }
};

Till till;

// The ids a run wrote, removed after it (a return before what it returns).
QList<int> written;

const Bench::Goal writeGoal{30, 0, 0};

Payment newPayment(int run)
{
    return Payment(-1, Person(Sample::get().person(run)), 1500, QDateTime::currentDateTime(), till.cash, till.user(),
                   std::nullopt);
}

const Bench::Registrar paymentTaken({QStringLiteral("money write: a payment taken"), [] { return till.open(); },
    [](int run) {
        Payment payment = newPayment(run);
        if (!Payments::instance()->create(payment))
            throw Bench::Failed(QStringLiteral("the payment was not stored"));
        written = {payment.getId()};
    },
    {}, false, writeGoal, [] { till.close(); }, [](int) { written.clear(); },
    [](int) {
        for (const int id : written)
            Payments::instance()->removeById(id);
    }});

Receipt newLine(int run)
{
    Receipt line;
    line.setPerson(Person(Sample::get().person(run)));
    line.setService(till.service);
    line.setCassir(till.user());
    line.setStartDate(QDateTime::currentDateTime());
    line.setEndDate(line.getStartDate().addDays(1));
    line.setAmount(1);
    line.setPayDate(Sample::get().today);
    line.setPayType(till.cash);
    return line;
}

// A line stored as the panel stores it, with a number drawn for it; its id.
int storedLine(int run)
{
    Receipt line = newLine(run);
    if (!Receipts::instance()->assignNumber(line) || !Receipts::instance()->create(line))
        throw Bench::Failed(QStringLiteral("the receipt was not stored"));
    return line.getId();
}

void removeLines()
{
    for (auto id = written.crbegin(); id != written.crend(); ++id)
        Receipts::instance()->removeById(*id);
    written.clear();
}

// The extra-service panel's add: a number drawn, the line stored.
// The draw is most of it: its own goal (financemeasures.cpp) and the write's.
const Bench::Registrar receiptStored({QStringLiteral("money write: a receipt, a number drawn"),
    [] { return till.open(); },
    [](int run) { written = {storedLine(run)}; },
    {}, false, {130, 0, 0}, [] { till.close(); }, [](int) { written.clear(); }, [](int) { removeLines(); }});

// The card's return of the line stored before the run (CardPanel::storeReturn).
const Bench::Registrar receiptReturned({QStringLiteral("money write: a receipt returned"), [] { return till.open(); },
    [](int) {
        const std::optional<int> returned = Receipts::instance()->storeReturn(written.value(0), WriteKey());
        if (!returned)
            throw Bench::Failed(QStringLiteral("the return was not stored"));
        written << *returned;
    },
    {}, false, writeGoal, [] { till.close(); },
    [](int run) { written = {storedLine(run)}; },
    [](int) { removeLines(); }});

} // namespace

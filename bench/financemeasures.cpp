// The financial records: a person's payments and receipts as the card and the
// bills read them, one receipt number drawn while eight other workstations
// draw at once, and one drawn at a logged-in workstation.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/threadconnection.h"
#include "finance/paideducationreceipts.h"
#include "finance/payments.h"
#include "finance/receipts.h"
#include "finance/transportservicereceipts.h"
#include "framework/entitytablemodel.h"

#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <vector>

namespace {

using Bench::Sample;

QString forPerson(const QString &statement, int run)
{
    return Bench::withValues(statement, {{QStringLiteral(":id"), Sample::get().person(run)}});
}

// The card's panels show the rows through a table model.
template<typename Row>
void show(const QList<Row> &rows)
{
    EntityTableModel<Row> model;
    model.setEntries(rows);
}

const Bench::Goal personGoal{20, 0, 0};

const Bench::Registrar paymentsOfPerson({QStringLiteral("a person's payments (card)"), Bench::loadSample,
    [](int run) { show(Payments::instance()->viewByPersonId(Sample::get().person(run))); },
    [](int run) { return forPerson(Payments::personStatement(Payments::PersonRead::View), run); }, true,
    personGoal});

const Bench::Registrar joinedPaymentsOfPerson({QStringLiteral("a person's payments joined (bills)"),
    Bench::loadSample,
    [](int run) { Payments::instance()->byPerson(Person(Sample::get().person(run)), true); },
    [](int run) { return forPerson(Payments::personStatement(Payments::PersonRead::Joined), run); }, true,
    personGoal});

const Bench::Registrar receiptsOfPerson({QStringLiteral("a person's extra-service lines (card)"),
    Bench::loadSample,
    [](int run) {
        MoneyFigures figures;
        show(Receipts::instance()->viewFor(Sample::get().person(run), figures));
    },
    [](int run) { return forPerson(Receipts::personStatement(Receipts::PersonRead::View), run); }, true,
    personGoal});

const Bench::Registrar propertyOfPerson({QStringLiteral("a person's rented property (card)"), Bench::loadSample,
    [](int run) { show(Receipts::instance()->propertyForPerson(Sample::get().person(run))); },
    [](int run) { return forPerson(Receipts::personStatement(Receipts::PersonRead::Property), run); }, true,
    personGoal});

const Bench::Registrar educationOfPerson({QStringLiteral("a person's paid education (card)"), Bench::loadSample,
    [](int run) {
        MoneyFigures figures;
        show(PaidEducationReceipts::instance()->viewFor(Sample::get().person(run), figures));
    },
    [](int run) { return forPerson(PaidEducationReceipts::viewStatement(), run); }, true, personGoal});

const Bench::Registrar transportOfPerson({QStringLiteral("a person's transport receipts (card)"),
    Bench::loadSample,
    [](int run) {
        MoneyFigures figures;
        show(TransportServiceReceipts::instance()->viewFor(Sample::get().person(run), figures));
    },
    [](int run) { return forPerson(TransportServiceReceipts::viewStatement(), run); }, true, personGoal});

// Eight workstations drawing receipt numbers without pause, each on a
// connection of its own, until they are stopped.
class Crowd
{
public:
    static constexpr int size = 8;

    bool start()
    {
        stopping.storeRelaxed(0);
        QSemaphore connected;
        for (int i = 0; i < size; ++i) {
            threads.emplace_back(QThread::create([this, &connected] {
                const ThreadConnection connection;
                connected.release();
                while (!stopping.loadRelaxed())
                    Receipts::instance()->drawNumber();
            }));
            threads.back()->start();
        }
        connected.acquire(size);
        return true;
    }

    void stop()
    {
        stopping.storeRelaxed(1);
        for (const auto &thread : threads)
            thread->wait();
        threads.clear();
    }

private:
    QAtomicInt stopping;
    std::vector<std::unique_ptr<QThread>> threads;
};

Crowd crowd;

const Bench::Registrar drawAmongWorkstations({QStringLiteral("a receipt number, 8 others drawing"),
    [] { return crowd.start(); },
    [](int) {
        Receipt receipt;
        Receipts::instance()->assignNumber(receipt);
    },
    [](int) { return QStringLiteral("select get_new_receipt_number()"); }, true, {5, 0, 0},
    [] { crowd.stop(); }});

// A logged-in user's draw goes through the server's own connection, which the
// server starts for it: the start is most of its time. A few runs stay well
// under the user's bound of unused draws.
std::unique_ptr<BenchUser> drawer;

const Bench::Registrar drawAtWorkstation({QStringLiteral("a receipt number drawn by a logged-in user"),
    [] {
        drawer = std::make_unique<BenchUser>(QStringList{QStringLiteral("ph_person")});
        return drawer->isLoggedIn();
    },
    [](int) {
        Receipt receipt;
        Receipts::instance()->assignNumber(receipt);
    },
    {}, false, {100, 0, 0}, [] { drawer.reset(); }});

} // namespace

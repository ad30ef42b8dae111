// A login and a receipt number's draw, each on the server's bookkeeping of an
// empty day and among a busy office's week of draw records (250 000, planted
// by the benchmark's superuser, none old enough to go): every login's first
// step sweeps what no session needs any more, and a draw is recorded among
// them. The sweeps read by their indexes, so the two stay alike.

#include "benchuser.h"
#include "measure.h"

#include "finance/receipts.h"
#include "login/loginstatemanager.h"

#include <QSqlQuery>

#include <memory>

namespace {

// The planted draws are sixteen workstations' users', of ids no user has, so that they are found and removed
// after the measure.
constexpr int plantedUsers = 16;
constexpr int weekOfReceipts = 200000;
constexpr int weekOfBills = 50000;

std::unique_ptr<BenchUser> worker;

void removePlanted()
{
    QSqlQuery query;
    query.exec(QStringLiteral("delete from drawn_receipt_numbers where user_id < 0"));
    query.exec(QStringLiteral("delete from drawn_bill_numbers where user_id < 0"));
}

// Draws of ended sessions, each given to a person, spread over the last 23 hours.
bool plant(const QString &table, int count)
{
    QSqlQuery query;
    return query.exec(QStringLiteral("insert into %1 (num, token, person, user_id, moment) "
                                     "select g, sha256(g::text::bytea), 1 + g % 1000, -1 - g % %2, "
                                     "clock_timestamp() - (g % 82800) * interval '1 second' "
                                     "from generate_series(1, %3) g")
                          .arg(table)
                          .arg(plantedUsers)
                          .arg(count))
           && query.exec(QStringLiteral("analyze %1").arg(table));
}

bool logIn(bool planted)
{
    removePlanted();
    if (planted
        && !(plant(QStringLiteral("drawn_receipt_numbers"), weekOfReceipts)
             && plant(QStringLiteral("drawn_bill_numbers"), weekOfBills)))
        return false;
    worker = std::make_unique<BenchUser>(QStringList{QStringLiteral("ph_person")});
    return worker->isLoggedIn();
}

void finish()
{
    worker.reset();
    removePlanted();
}

void login(int)
{
    if (!LoginStateManager::instance()->login(worker->password()))
        throw Bench::Failed(QStringLiteral("the password was not taken"));
}

void draw(int)
{
    Receipt receipt;
    if (!Receipts::instance()->assignNumber(receipt))
        throw Bench::Failed(QStringLiteral("no number was drawn"));
}

// The login's time is mostly the password's hash, worked out on purpose slowly.
const Bench::Goal loginGoal{300, 0, 0};
const Bench::Goal drawGoal{100, 0, 0};

const Bench::Registrar loginEmpty({QStringLiteral("login: no draws recorded"), [] { return logIn(false); }, login,
                                   {}, false, loginGoal, finish});

const Bench::Registrar loginWeek({QStringLiteral("login: a busy office's week of draws recorded (250 000)"),
                                  [] { return logIn(true); }, login, {}, false, loginGoal, finish});

const Bench::Registrar drawEmpty({QStringLiteral("a receipt number drawn: no draws recorded"),
                                  [] { return logIn(false); }, draw, {}, false, drawGoal, finish});

const Bench::Registrar drawWeek({QStringLiteral("a receipt number drawn: a busy office's week of draws recorded"
                                                " (250 000)"),
                                 [] { return logIn(true); }, draw, {}, false, drawGoal, finish});

} // namespace

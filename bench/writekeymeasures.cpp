// A write's key claimed as every keyed write of the program claims it (the
// transaction begun, the key claimed with the digest of what it stores, here
// ended undone): among a busy office's week of keys (60 000, planted by the
// benchmark's superuser, none old enough to go), and on an empty table. The
// claim reads the keys it lets go by their index, so the two stay alike.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/transaction.h"

#include <QSqlQuery>

#include <memory>

namespace {

// The planted keys carry a user of their own, so that they are found and removed after the measure.
constexpr int plantedUser = -1;
constexpr int weekOfKeys = 60000;

std::unique_ptr<BenchUser> writer;

bool logIn(int planted)
{
    if (!Bench::loadSample())
        return false;
    QSqlQuery query;
    // The benchmark's own database: its keys record no office's work.
    if (!query.exec(QStringLiteral("delete from write_keys")))
        return false;
    if (planted > 0
        && !query.exec(QStringLiteral("insert into write_keys (key, user_id, moment, digest, wrote) "
                                      "select gen_random_uuid(), %1, clock_timestamp() - g * interval '10 seconds', "
                                      "sha256(g::text::bytea), true from generate_series(1, %2) g")
                           .arg(plantedUser)
                           .arg(planted)))
        return false;
    if (!query.exec(QStringLiteral("analyze write_keys")))
        return false;
    writer = std::make_unique<BenchUser>(QStringList{QStringLiteral("ph_person")});
    return writer->isLoggedIn();
}

void finish()
{
    writer.reset();
    QSqlQuery query;
    query.exec(QStringLiteral("delete from write_keys where user_id = %1").arg(plantedUser));
}

void claim(int run)
{
    WriteContent content(QStringLiteral("write key measure"));
    content.hidden(QStringLiteral("run"), run);
    Transaction transaction(WriteKey(), content);
    if (!transaction.isOpen())
        throw Bench::Failed(QStringLiteral("the key was not claimed"));
}

// The same on the server: the transaction begun, the key claimed, ended undone.
QString serverClaim(int)
{
    return Bench::each({QStringLiteral("begin"),
                        QStringLiteral("select claim_write_key(gen_random_uuid(), repeat('a', 64))"),
                        QStringLiteral("rollback")});
}

// The server's column is a new psql process's, which first compiles the
// claim's functions: no goal of its own. The two program lines, against an
// empty table and a week's keys, are the comparison.
const Bench::Goal claimGoal{10, 0, 0};

const Bench::Registrar emptyTable({QStringLiteral("write key claimed: no keys stored"), [] { return logIn(0); },
                                   claim, serverClaim, false, claimGoal, finish});

const Bench::Registrar weekOfOffice({QStringLiteral("write key claimed: a busy office's week of keys (60 000)"),
                                     [] { return logIn(weekOfKeys); }, claim, serverClaim, false, claimGoal, finish});

} // namespace

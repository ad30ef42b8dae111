/*
 * Makes a throwaway user under a random password, turns on its rights node by node and, for the
 * program's connection, logs it in. The constructor returns at the first step that fails, leaving
 * ready false, and the destructor undoes only what the fields show was done. Logging in on a
 * thread uses just the id and the secret and leaves loggedIn as it was.
 */
#include "benchuser.h"

#include "data/organizationinfos.h"
#include "data/resultrows.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"

#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

namespace {

// Updates a row and inserts none: a node without a row for this user changes 0 rows, which counts
// as failure.
bool grant(int userId, const QString &node)
{
    SafeSqlQuery query;
    query.prepare(QStringLiteral("update permissions set rd = true, wr = true where usr = :usr "
                                 "and node = (select id from permission_nodes where node = :node)"));
    query.bindValue(QStringLiteral(":usr"), userId);
    query.bindValue(QStringLiteral(":node"), node);
    return query.safeExec() && query.numRowsAffected() == 1;
}

} // namespace

BenchUser::BenchUser(const QStringList &nodes, int unit, Login login)
    : secret(QUuid::createUuid().toString())
    , intercepting(login == Login::Program)
{
    if (intercepting) {
        // Set before the user is created, so that a box raised by any later step is answered too.
        Messages::setInterceptor([](const Messages::Shown &shown) {
            QTextStream(stderr) << "box: " << shown.title << ": " << shown.text << '\n';
            return QMessageBox::Ok;
        });
    }
    User user(QStringLiteral("Замер"), secret, QString(), std::nullopt, std::nullopt, std::nullopt, -1);
    // On failure id stays -1, which the destructor reads as no user to remove.
    if (!Users::instance()->create(user))
        return;
    id = user.getId();
    for (const QString &node : nodes) {
        if (!grant(id, node))
            return;
    }
    if (unit > 0 && !OrganizationInfos::instance()->bindUser(unit, id))
        return;
    if (login == Login::Program)
        loggedIn = LoginStateManager::instance()->login(secret);
    ready = login == Login::OnThread || loggedIn;
}

bool BenchUser::logInOnThread() const
{
    // The login counts only if the one row returned holds this user's id.
    ResultRows called;
    return id > 0 && called.exec(QStringLiteral("call login(:password, null, null)"), {{QStringLiteral(":password"), secret}})
           && called.size() == 1 && called.toInt(0, 0) == id;
}

void BenchUser::logOutOnThread() const
{
    QSqlQuery query(SQLDriver::getDB());
    query.exec(QStringLiteral("call end_session()"));
}

// The session ends first: the benchmark's own login removes the user, not the
// user itself. The server refuses to remove a user whom the journal names, so
// the benchmark, which connects as the superuser, first drops the entries its
// measures wrote: they record no office's work.
BenchUser::~BenchUser()
{
    if (loggedIn)
        LoginStateManager::instance()->logout();
    if (id > 0) {
        SafeSqlQuery entries;
        entries.prepare(QStringLiteral("delete from audit where who = :who"));
        entries.bindValue(QStringLiteral(":who"), id);
        if (entries.safeExec())
            Users::instance()->removeById(id);
    }
    // Comes last, so that boxes from the logout and the removal are still answered.
    if (intercepting)
        Messages::setInterceptor({});
}

#include "data/numberdraw.h"

#include "data/commitoutcome.h"
#include "data/connectionfailure.h"
#include "data/pacedrounds.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

namespace {

QString drawCall(NumberDraw::Kind kind)
{
    return kind == NumberDraw::Kind::Receipt ? QStringLiteral("select get_new_receipt_number('%1')")
                                             : QStringLiteral("select get_new_bill_number('%1')");
}

QString draws(NumberDraw::Kind kind)
{
    return kind == NumberDraw::Kind::Receipt ? QStringLiteral("drawn_receipt_numbers")
                                             : QStringLiteral("drawn_bill_numbers");
}

// Runs the statement; true with its one row. The server's refusal (the
// connection still open) is shown in its box, a lost draw's as the refusal of a
// write whose earlier try may be stored (`untold`). A lost connection, and the
// server's word that the draw's step got no answer, are the caller's to settle.
bool answered(const QSqlDatabase &connection, QSqlQuery &query, const QString &statement, bool untold)
{
    if (SQLDriver::runOn(connection, [&query, &statement] { return query.exec(statement); }) && query.next())
        return true;
    if (connection.isOpen() && !CommitOutcome::unansweredStep(query.lastError()))
        SafeSqlQuery::reportFailure(query.lastError().text(), query.lastError().nativeErrorCode(), statement, {},
                                    true, untold);
    return false;
}

} // namespace

NumberDraw::NumberDraw(Kind kind)
    : kind(kind)
{
}

std::optional<int> NumberDraw::once(Kind kind)
{
    return NumberDraw(kind).number();
}

void NumberDraw::reset()
{
    drawn.reset();
    lost.reset();
}

// A lost draw is asked about before anything is drawn again; one the server
// answered drew nothing is drawn anew, as often as it answers so. A connection
// lost round after round (each opened again at once) is given the step's wait
// for the server, from the first loss: after it, a draw the server answered
// drew nothing stored nothing, and one it could not be asked about is one
// nobody can tell yet, for the next try. Each round after the first loss waits
// its turn, a pause that doubles from round to round within that wait, rather
// than asking the server again and again.
std::optional<int> NumberDraw::number()
{
    std::optional<PacedRounds> rounds;
    const auto over = [&rounds] { return rounds && rounds->over(); };
    while (!drawn) {
        if (rounds)
            rounds->waitTurn();
        if (lost) {
            if (!askLost())
                return std::nullopt;
            if (lost && over()) {
                CommitOutcome::reportUnknown(true);
                return std::nullopt;
            }
            continue;
        }
        if (over()) {
            CommitOutcome::reportLostUnstored();
            return std::nullopt;
        }
        if (!draw())
            return std::nullopt;
        if (lost && !rounds)
            rounds.emplace();
    }
    return drawn;
}

// Sent alone, outside any transaction: a lost draw is settled by its own key.
bool NumberDraw::draw()
{
    // Nothing is sent to a server out of reach: the box says why.
    if (!ConnectionFailure::connected())
        return false;
    QSqlDatabase &connection = SQLDriver::currentDB();
    // The server process the draw is sent to: settled first, should the answer be lost.
    const PGconn *handle = SQLDriver::handle(connection);
    const Lost sent{WriteKey(), handle ? PQbackendPID(handle) : 0};
    // Not prepared: the key is the workstation's own uuid.
    QSqlQuery query(connection);
    if (answered(connection, query, drawCall(kind).arg(sent.key.text()), false)) {
        drawn = query.value(0).toInt();
        return true;
    }
    const bool unanswered = CommitOutcome::unansweredStep(query.lastError());
    if (connection.isOpen() && !unanswered)
        return false;
    lost = sent;
    // The server gave its step up: asked about at the next try, once that step's process has ended.
    if (unanswered)
        CommitOutcome::reportUnknown(true, query.lastError());
    return !unanswered;
}

bool NumberDraw::askLost()
{
    if (!SQLDriver::getDB().isOpen()) {
        CommitOutcome::reportUnknown(true);
        return false;
    }
    QSqlDatabase &connection = SQLDriver::currentDB();
    QSqlQuery asked(connection);
    if (answered(connection, asked,
                 QStringLiteral("select lost_draw('%1', '%2', %3)")
                     .arg(draws(kind), lost->key.text())
                     .arg(lost->process),
                 true)) {
        lost.reset();
        if (!asked.isNull(0))
            drawn = asked.value(0).toInt();
        return true;
    }
    // Its step's process did not end when asked (stopped): it may still draw.
    if (CommitOutcome::unansweredStep(asked.lastError())) {
        CommitOutcome::reportUnknown(true, asked.lastError());
        return false;
    }
    // Lost again: asked again once the connection opens, within the step's wait.
    return !connection.isOpen();
}

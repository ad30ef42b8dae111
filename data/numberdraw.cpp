#include "data/numberdraw.h"

#include "data/connectionfailure.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QElapsedTimer>
#include <QVariant>

#include <libpq-fe.h>

namespace {

QString drawCall(NumberDraw::Kind kind)
{
    return kind == NumberDraw::Kind::Receipt ? QStringLiteral("select get_new_receipt_number()")
                                             : QStringLiteral("select get_new_bill_number()");
}

QString draws(NumberDraw::Kind kind)
{
    return kind == NumberDraw::Kind::Receipt ? QStringLiteral("drawn_receipt_numbers")
                                             : QStringLiteral("drawn_bill_numbers");
}

} // namespace

std::optional<int> NumberDraw::draw(Kind kind)
{
    QElapsedTimer sent;
    sent.start();
    // The server process the draw is sent to: settled first, should the answer be lost.
    int process = 0;
    {
        SafeSqlQuery query;
        const PGconn *handle = SQLDriver::handle(SQLDriver::currentDB());
        process = handle ? PQbackendPID(handle) : 0;
        query.passOverLoss();
        if (query.safeExec(drawCall(kind)) && query.next())
            return query.value(0).toInt();
        // Refused: its box has said why.
        if (SQLDriver::currentDB().isOpen())
            return std::nullopt;
    }
    if (!SQLDriver::getDB().isOpen()) {
        ConnectionFailure::report();
        return std::nullopt;
    }
    SafeSqlQuery lost;
    if (!lost.safeExec(QStringLiteral("select lost_draw('%1', %2, %3)")
                           .arg(draws(kind))
                           .arg(sent.elapsed() + marginMilliseconds)
                           .arg(process))
        || !lost.next())
        return std::nullopt;
    if (!lost.isNull(0))
        return lost.value(0).toInt();
    SafeSqlQuery again;
    if (!again.safeExec(drawCall(kind)) || !again.next())
        return std::nullopt;
    return again.value(0).toInt();
}

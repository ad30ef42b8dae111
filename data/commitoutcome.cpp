#include "data/commitoutcome.h"

#include "data/connectdeadline.h"
#include "data/connectionwatch.h"
#include "data/ownconnection.h"
#include "data/pacedrounds.h"
#include "data/sqldriver.h"
#include "data/writekey.h"
#include "platform/messages.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <libpq-fe.h>

#include <optional>

namespace {
constexpr int pollMilliseconds = 100;

const QString lostCode = QStringLiteral("lost-unstored");
// A COMMIT whose server process did not progress (ConnectionWatch::foundStalled) and could not be ended.
const QString haltedCode = QStringLiteral("halted-untold");
// The server's code of a step of its own connection whose process did not answer (server_link_answer).
const QString unansweredCode = QStringLiteral("DV002");

// A COMMIT whose connection was lost, and that the server says it did not store.
QSqlError lostError()
{
    return QSqlError(QString(), QStringLiteral("связь с сервером прервалась во время записи, и сервер "
                                                         "её не сохранил"),
                     QSqlError::ConnectionError, lostCode);
}

// Why the connection was lost, where the program knows more than that, as an aside of its sentence.
QString aside(const QString &why)
{
    return why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
}

QAtomicInt unknownCommits;
QAtomicInt unknownKeptCommits;

// The open transaction as the server knows it: its id, and the server's last
// checkpoint. A server that fails and recovers writes a checkpoint as it comes
// back, and may give the id of a transaction it lost to another.
struct Asked
{
    qint64 transaction = 0;
    QString checkpoint;
};

const QString checkpoint = QStringLiteral("(pg_control_checkpoint()).checkpoint_lsn::text");

// None when the transaction has written nothing (it has no id, and nothing to
// lose either) or the server did not answer (then the COMMIT cannot succeed).
std::optional<Asked> current(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    if (!SQLDriver::runOn(connection, [&query] {
            return query.exec(QStringLiteral("select txid_current_if_assigned(), %1").arg(checkpoint));
        })
        || !query.next() || query.isNull(0))
        return std::nullopt;
    return Asked{query.value(0).toLongLong(), query.value(1).toString()};
}

// The server's word on the transaction, asked on the lost connection opened
// again (with the session restored); an empty text when it gave none, or when
// a checkpoint came meanwhile (the server may have failed, and then its word
// may be about another transaction of the same id).
QString status(QSqlDatabase &connection, const Asked &asked)
{
    if (!SQLDriver::reopened(connection))
        return QString();
    QSqlQuery query(connection);
    // Not prepared: nothing is left on the server to free as the query goes.
    if (!SQLDriver::runOn(connection, [&query, &asked] {
            return query.exec(QStringLiteral("select txid_status(%1), %2").arg(asked.transaction).arg(checkpoint));
        })
        || !query.next() || query.value(1).toString() != asked.checkpoint)
        return QString();
    return query.value(0).toString();
}

// Whether a write with the key is stored, asked on the connection as it stands.
std::optional<CommitOutcome::Stored> storedOn(const QSqlDatabase &connection, const WriteKey &key)
{
    QSqlQuery query(connection);
    // Not prepared, as the id's question; the key is the workstation's own uuid.
    if (!SQLDriver::runOn(connection, [&query, &key] {
            return query.exec(QStringLiteral("select stored, result from write_stored('%1')").arg(key.text()));
        })
        || !query.next())
        return std::nullopt;
    CommitOutcome::Stored answer;
    answer.stored = query.value(0).toBool();
    if (!query.isNull(1))
        answer.result = query.value(1).toInt();
    return answer;
}

// Settles the server process of the lost connection before the key is asked
// about, so that its last word is in what the question reads: the server waits
// a few seconds for its transaction to end (its COMMIT may be under way), then
// ends it, touching only a process of this session (end_lost_backend). Whether
// it has ended; none when the server could not be asked, or refused.
std::optional<bool> ended(const QSqlDatabase &connection, int process, int patience)
{
    if (process == 0)
        return true;
    QSqlQuery query(connection);
    if (!SQLDriver::runOn(connection, [&query, process, patience] {
            return query.exec(QStringLiteral("select end_lost_backend(%1, %2)").arg(process).arg(patience));
        })
        || !query.next())
        return std::nullopt;
    return query.value(0).toBool();
}

// False also when the server could not be asked.
bool settled(const QSqlDatabase &connection, int process, int patience)
{
    return ended(connection, process, patience).value_or(false);
}

// Asked by the key once the lost connection's transaction has ended: stored is
// stored, not stored is final, whenever asked. Asked on the lost connection
// opened again, a new one, whatever became of the others (a relay that hangs
// on those open while it passes new ones). A connection lost again while it
// asks, or one that cannot be opened for the moment (a server restarting after
// a crash ends the sessions it took just before it noticed, a way that breaks
// again and again), is opened again and asks again, each round after a pause
// twice the last, for the step's one wait for the server from the loss: nobody
// can tell only when the server could not be asked within it. The lost
// process's transaction is waited for `patience` milliseconds before it is ended.
CommitOutcome::State askByKey(QSqlDatabase &connection, const WriteKey &key, int process, int patience)
{
    PacedRounds rounds;
    for (;;) {
        const bool reopened = SQLDriver::reopened(connection);
        if (reopened && settled(connection, process, patience)) {
            if (const std::optional<CommitOutcome::Stored> answer = storedOn(connection, key))
                return answer->stored ? CommitOutcome::State::Committed : CommitOutcome::State::RolledBack;
        }
        // A server that answered without telling, or a wait for it that is over.
        if (connection.isOpen() || rounds.over() || (!reopened && ConnectDeadline::millisecondsLeft() == 0))
            return CommitOutcome::State::Unknown;
        rounds.waitTurn();
    }
}

CommitOutcome::State ask(QSqlDatabase &connection, const Asked &asked)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString answer = status(connection, asked);
        if (answer == QLatin1String("committed"))
            return CommitOutcome::State::Committed;
        if (answer == QLatin1String("aborted"))
            return CommitOutcome::State::RolledBack;
        // "in progress" (its session has not ended yet), no answer, or an id too old to tell.
        if (answer != QLatin1String("in progress") || waited.elapsed() >= CommitOutcome::settleMilliseconds)
            return CommitOutcome::State::Unknown;
        QThread::msleep(pollMilliseconds);
    }
}
}

CommitOutcome::State CommitOutcome::commit(QSqlError &error)
{
    return commit(SQLDriver::currentDB(), error);
}

CommitOutcome::State CommitOutcome::commit(QSqlDatabase &connection, QSqlError &error)
{
    // Taken before the COMMIT goes out: should the connection be lost on the way,
    // the server is asked afterwards whether it stored the transaction.
    const std::optional<Asked> asked = current(connection);
    // The driver reports the commit of a transaction that a failed statement
    // aborted as a failure: the server has rolled it back.
    if (SQLDriver::commitTransaction(connection))
        return State::Committed;
    error = connection.lastError();
    if (connection.isOpen())
        return State::RolledBack;
    // No id: the connection was lost before the COMMIT went out.
    const State state = asked ? ask(connection, *asked) : State::RolledBack;
    if (state == State::Unknown)
        unknownCommits.ref();
    if (state == State::RolledBack)
        error = lostError();
    return state;
}

CommitOutcome::State CommitOutcome::commit(const WriteKey &key, QSqlError &error)
{
    return commit(SQLDriver::currentDB(), key, error);
}

CommitOutcome::State CommitOutcome::commit(QSqlDatabase &connection, const WriteKey &key, QSqlError &error)
{
    // Known to the client library without a word to the server.
    const PGconn *handle = SQLDriver::handle(connection);
    const int process = handle ? PQbackendPID(handle) : 0;
    if (SQLDriver::commitTransaction(connection))
        return State::Committed;
    error = connection.lastError();
    if (connection.isOpen())
        return unansweredStep(error) ? State::Unknown : State::RolledBack;
    // A process the watch found not progressing is ended at once: its
    // transaction would end for nothing else. Read before the connection opens again.
    const bool halted = ConnectionWatch::foundStalled(connection.connectionName());
    const QString why = halted ? ConnectionWatch::explanation(connection.connectionName()) : QString();
    const State state = askByKey(connection, key, process, halted ? 0 : settleMilliseconds);
    if (state == State::RolledBack)
        error = lostError();
    else if (state == State::Unknown && halted)
        error = QSqlError(QString(), why, QSqlError::ConnectionError, haltedCode);
    return state;
}

std::optional<CommitOutcome::Stored> CommitOutcome::stored(const WriteKey &key)
{
    return storedOn(SQLDriver::getDB(), key);
}

void CommitOutcome::endLost(int process)
{
    if (process == 0)
        return;
    OwnConnection own;
    if (own.isOpen())
        settled(own.database(), process, 0);
}

bool CommitOutcome::earlierTryEnded(int process)
{
    if (process == 0)
        return true;
    QSqlDatabase &connection = SQLDriver::getDB();
    if (!connection.isOpen() || ended(connection, process, 0).value_or(true))
        return true;
    reportUnknown(true, QSqlError(QString(), QString(), QSqlError::ConnectionError, haltedCode));
    return false;
}

void CommitOutcome::endStalled(const QSqlDatabase &connection)
{
    if (!ConnectionWatch::foundStalled(connection.connectionName()))
        return;
    if (const PGconn *handle = SQLDriver::handle(connection))
        endLost(PQbackendPID(handle));
}

bool CommitOutcome::lostUnstored(const QSqlError &error)
{
    return error.nativeErrorCode() == lostCode;
}

bool CommitOutcome::unansweredStep(const QSqlError &error)
{
    return error.nativeErrorCode() == unansweredCode;
}

bool CommitOutcome::processHalted(const QSqlError &error)
{
    return unansweredStep(error) || error.nativeErrorCode() == haltedCode;
}

void CommitOutcome::reportLostUnstored(const QString &why)
{
    Messages::critical(nullptr, QStringLiteral("Ошибка"),
                       QStringLiteral("Связь с сервером прервалась во время записи, и сервер её не сохранил%1. "
                                      "Ничего не сохранено: повторите то же действие.")
                           .arg(aside(why)));
}

void CommitOutcome::reportLostRead(const QString &why)
{
    Messages::critical(nullptr, QStringLiteral("Ошибка"),
                       QStringLiteral("Связь с сервером прервалась во время запроса%1. Повторите то же действие.")
                           .arg(aside(why)));
}

void CommitOutcome::countUnknown()
{
    unknownCommits.ref();
}

int CommitOutcome::unknownSoFar()
{
    return unknownCommits.loadRelaxed();
}

int CommitOutcome::unknownKeptSoFar()
{
    return unknownKeptCommits.loadRelaxed();
}

void CommitOutcome::reportUnknown(bool kept, const QSqlError &error)
{
    if (kept)
        unknownKeptCommits.ref();
    // The network was fine where the server's own process stands still: the
    // write waits for that process, which an administrator's recovery ends.
    const bool halted = processHalted(error);
    QString then;
    if (halted)
        then = kept ? QStringLiteral("Введённое осталось на месте: повторите то же действие позже, в течение недели — "
                                     "сохранённое второй раз не сохранится.")
                    : QStringLiteral("Позже проверьте данные, прежде чем вводить их снова.");
    else
        then = kept ? QStringLiteral("Введённое осталось на месте: когда связь восстановится, повторите то же действие "
                                     "в течение недели — сохранённое второй раз не сохранится.")
                    : QStringLiteral("Когда связь восстановится, проверьте данные, прежде чем вводить их снова.");
    const QString text = halted ? QStringLiteral("Процесс сервера БД, который выполнял запись, не отвечает, и узнать, "
                                                 "сохранена ли она, пока не удалось. %1 Если так и останется, "
                                                 "администратору нужно выполнить db/office recover — она завершит "
                                                 "остановившийся процесс.")
                                : QStringLiteral("Связь с сервером прервалась во время записи, и узнать, сохранена ли "
                                                 "она, пока не удалось. %1");
    Messages::critical(nullptr, QStringLiteral("Нет связи с сервером"), text.arg(then));
}

#pragma once

#include "data/serverprobe.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>

struct pg_conn;

// Holder of the program's one database connection. Every QSqlQuery and Qt SQL
// model created without a connection name runs on it. A thread other than the
// GUI thread works on a connection of its own (ThreadConnection); a long write
// may keep its transaction on another (OwnConnection). While a
// read runs on it in the background (BackgroundRead), taking the connection
// here waits for that read's rows first.
//
// A connection the server ended while it was idle (a restart, a terminated
// session) is found so before the next statement, which opens it anew with the
// session settings and goes on; one lost under a statement (a broken network)
// fails that statement, and the next one opens it anew. Not so inside a
// transaction: its work is gone, and the rest of it fails too. Every wait on
// the network is bounded (deadPeerSeconds, ConnectionWatch); the connecting,
// the transactions and the query wrapper's statements wait through
// NetworkWait, which keeps the windows drawn.
class SQLDriver
{
public:
    SQLDriver() = delete;

    static bool connect(const QString &address, const QString &database,
                        const QString &user, const QString &password);
    // Sets the program's one connection up as connect() does, without opening it.
    static void configure(const QString &address, const QString &database, const QString &user,
                          const QString &password);
    static void reconnect();
    // Why the calling thread's connection did not open: the reason a server was
    // refused before it was contacted, or the driver's text, explained when the
    // server failed the checks of its identity (ConnectionSecurity).
    static QString failure();
    static QString failure(const QSqlDatabase &connection);
    // Whether the calling thread's connection is closed because the server
    // refused its last opening for the password (SQLSTATE 28P01, whatever the
    // language of its words): a password changed on the server since.
    static bool passwordRefused();
    // The connection of the calling thread: its own while a ThreadConnection is
    // open on it, else the program's one; opened anew first when it was lost.
    static QSqlDatabase &getDB();
    // The same connection as it stands, without opening a lost one.
    static QSqlDatabase &currentDB();
    // The client library's connection under it; null when there is none.
    static pg_conn *handle(const QSqlDatabase &connection);

    // Host and port as the settings' address gives them: "host[:port[:ignored]]".
    struct Address
    {
        QString host;
        int port = 5432;
    };
    static Address parseAddress(const QString &address);
    static void applyAddress(const QString &address);
    // The connection given (an OwnConnection's too), opened anew first when it
    // was lost, as getDB() does for the calling thread's. Whether it is open.
    static bool reopened(QSqlDatabase &connection);

    // A setting of the database session (such as the logged user's id that the
    // audit triggers read), applied now and again after every reconnect. Kept
    // only once the server has applied it.
    static bool setSessionSetting(const QString &name, const QString &value);

    // The token of the server session that the login opened (Session): every
    // connection opened later, a reopened one or a thread's, presents it, so
    // the server knows the logged user there too. Empty: nobody is logged in.
    static void setSessionToken(const QString &token);

    // One transaction at a time on the calling thread's connection: a second
    // begin while one is open is refused without a statement.
    static bool beginTransaction();
    static bool commitTransaction();
    static bool rollbackTransaction();
    static bool inTransaction();
    // Runs the call (a box that says why a statement failed) once the calling
    // thread's transaction has ended, undone or not, or at once when none is
    // open: no box waits inside a transaction, holding what it took. Only the
    // first call of a transaction is kept; what fails after it fails for it.
    static void afterTransaction(const std::function<void()> &call);
    // The same on a connection given, an OwnConnection's.
    static bool beginTransaction(QSqlDatabase &connection);
    static bool commitTransaction(QSqlDatabase &connection);
    static bool rollbackTransaction(QSqlDatabase &connection);
    // Runs a call that waits on that connection for the server, with the
    // windows drawn meanwhile (NetworkWait) and the connection watched for a
    // silence without end (ConnectionWatch). The call's own result.
    static bool runOn(const QSqlDatabase &connection, const std::function<bool()> &call);
    // The same for a call that stores nothing (a statement's preparation, a
    // BEGIN). When the server ended the connection as the call left (a restart,
    // an administrator), nothing of it ran: it runs once more on the connection
    // opened again, as the next statement would. Not in a transaction, which
    // the loss ended, nor once the watch found the server out of reach or the
    // call's server process stalled.
    static bool runStoringNothing(QSqlDatabase &connection, const std::function<bool()> &call);

    static constexpr int defaultPort = 5432;
    // Seconds a dead or unreachable server may keep the connection attempts of
    // one step waiting, all of them together (ConnectDeadline).
    static constexpr int connectTimeout = 5;
    // Seconds after which a peer that answers nothing on an open connection
    // (the network between gone dead) is given up: TCP keepalives and the
    // user timeout on the connection. A silent one that still answers TCP is
    // ConnectionWatch's.
    static constexpr int deadPeerSeconds = 10;
    // Seconds the server keeps a transaction of the program that waits for
    // nothing (the program never waits for a person inside one) before it ends
    // the session: the locks of a workstation gone silent mid-transaction are
    // freed after that at most.
    static constexpr int idleTransactionSeconds = 10;

private:
    friend class OwnConnection;
    friend class ThreadConnection;

    // The time zone and the session settings, applied to an opened connection.
    static void prepareSession(QSqlDatabase &connection);
    static bool applySessionSetting(QSqlDatabase &connection, const QString &name, const QString &value);
    static void resumeServerSession(QSqlDatabase &connection);
    static void setThreadConnection(QSqlDatabase *connection);
    // Opens the connection and applies the session; it counts as established from then on.
    // Waits for the server within the step's deadline (ConnectDeadline); over a
    // link the watch found too slow, asks the server before it tries.
    static bool open(QSqlDatabase &connection, bool foundSlow = false);
    // The connection's options, TLS and the server's verification among them, as the
    // workstation's settings stand, and the time to wait for the server; false when
    // the server must not be contacted.
    static bool secure(QSqlDatabase &connection, int milliseconds);
    // What the server says of new connections, asked within the time; one that
    // takes none yet, or answers nothing, has been left a moment, to be tried again.
    static ServerProbe::Readiness readiness(QSqlDatabase &connection, int milliseconds);
    // Records whether the server, which refused the connection for a reason of
    // its own, refused its password: asked within the time.
    static void noteRefusedPassword(const QSqlDatabase &connection, int milliseconds);
    static void restoreIfLost(QSqlDatabase &connection);
    static void forget(const QSqlDatabase &connection);
    static void setTransactionOpen(const QSqlDatabase &connection, bool open);
    // Runs what waited for the connection's transaction to end.
    static void runAfterTransaction(const QSqlDatabase &connection);

    static QSqlDatabase db;
    static QMap<QString, QString> sessionSettings; // guarded by mutex
    static QString sessionToken;                   // guarded by mutex
    // By connection name: open transactions, and connections that were open once
    // and are opened again when found lost.
    static QSet<QString> transactions; // guarded by mutex
    static QSet<QString> established;  // guarded by mutex
    static QMap<QString, std::function<void()>> afterTransactions; // guarded by mutex; by connection name
    static QMap<QString, QString> refusals; // guarded by mutex; by connection name
    static QSet<QString> refusedPasswords;  // guarded by mutex; by connection name
    static QMutex mutex;
};

#pragma once

#include <QSqlDatabase>
#include <QString>

// A database connection of its own, open while this object lives, beside the
// calling thread's: it has the program's connection parameters and the session
// settings of the program's connection (time zone, logged user). Only what is
// sent on it explicitly runs on it, so that a long write keeps its transaction
// here, and no other window's statement made meanwhile joins it or is undone
// with it. Closing it ends a transaction still open there, undone.
class OwnConnection
{
public:
    OwnConnection();
    ~OwnConnection();

    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    bool isOpen() const;
    QSqlDatabase &database() { return connection; }
    // Why it did not open, as SQLDriver::failure says it.
    QString failure() const;

private:
    QString name;
    QSqlDatabase connection;
};

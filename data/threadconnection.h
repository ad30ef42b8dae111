#pragma once

#include "data/ownconnection.h"

// A database connection of the calling thread's own, open while this object
// lives: it has the program's connection parameters and the session settings
// of the program's connection (time zone, logged user), and every SafeSqlQuery,
// Transaction and repository statement made on the thread runs on it. Create it
// on the thread that uses it; one at a time per thread.
class ThreadConnection
{
public:
    ThreadConnection();
    ~ThreadConnection();

    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

    // False (after the "SQL error" box) when the connection could not be opened;
    // the thread's statements then fail as on a closed connection.
    bool isOpen() const;

private:
    OwnConnection connection;
};

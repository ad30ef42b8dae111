#pragma once

#include <QStringList>

// A user of the benchmark's own, with read and write on the given nodes: the
// windows check their rights and journal their changes under the logged user.
// Logged in on the program's connection for as long as it lives, boxes then
// written to stderr and answered OK meanwhile, so that no measure can block on
// one; or, for a workstation of its own, only on the threads that log it in.
// The user is removed at the end.
class BenchUser
{
public:
    enum class Login { Program, OnThread };

    // With a legal unit, the user works in it (the unit's persons list opens at start).
    explicit BenchUser(const QStringList &nodes, int unit = 0, Login login = Login::Program);
    ~BenchUser();

    BenchUser(const BenchUser &) = delete;
    BenchUser &operator=(const BenchUser &) = delete;

    bool isLoggedIn() const { return loggedIn; }
    // Whether the user is made with every right asked for (and logged in, on the program's connection).
    bool isReady() const { return ready; }
    // What the user logs in with, for measures that log in themselves.
    const QString &password() const { return secret; }
    int userId() const { return id; }

    // Logs the calling thread's own connection (a ThreadConnection's) in as the
    // user, and out again: the session is that connection's alone.
    bool logInOnThread() const;
    void logOutOnThread() const;

private:
    int id = -1;
    QString secret;
    bool loggedIn = false;
    bool ready = false;
    bool intercepting = false;
};

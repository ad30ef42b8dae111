#pragma once

#include <QStringList>

// A user of the benchmark's own, logged in for as long as it lives, with read
// and write on the given nodes: the windows check their rights and journal their
// changes under the logged user. Boxes are written to stderr and answered OK
// meanwhile, so that no measure can block on one. The user is removed at the end.
class BenchUser
{
public:
    // With a legal unit, the user works in it (the unit's persons list opens at start).
    explicit BenchUser(const QStringList &nodes, int unit = 0);
    ~BenchUser();

    BenchUser(const BenchUser &) = delete;
    BenchUser &operator=(const BenchUser &) = delete;

    bool isLoggedIn() const { return loggedIn; }
    // What the user logs in with, for measures that log in themselves.
    const QString &password() const { return secret; }
    int userId() const { return id; }

private:
    int id = -1;
    QString secret;
    bool loggedIn = false;
};

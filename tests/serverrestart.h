#pragma once

#include <QString>

// A suite that kills a server process has the server end every session and
// recover from its log before it takes connections again: until then a new
// connection is refused ("система баз данных в режиме восстановления"), and a
// suite that ends sooner leaves that to the suites after it. Made before the
// kill, on the thread that waits afterwards: it opens a connection of the
// owner's, which the server ends once it has noticed the killed process (the
// server ends every session then). The same serves a server stopped and started
// again whole.
class ServerRestart
{
public:
    ServerRestart();
    ~ServerRestart();
    ServerRestart(const ServerRestart &) = delete;
    ServerRestart &operator=(const ServerRestart &) = delete;

    // Whether the observing connection opened.
    bool isWatching() const { return watching; }
    // Whether the server has ended the observing connection within a minute:
    // it has noticed the kill, and restarts.
    bool noticed();
    // Whether, within a minute, the server noticed the kill and then took a new
    // connection and answered on it as a server out of recovery.
    bool waitedOut();

    // How often the server is asked meanwhile.
    static constexpr int pollMilliseconds = 50;

private:
    const QString name;
    bool watching = false;
    bool ended = false;
};

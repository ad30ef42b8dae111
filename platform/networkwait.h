#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// A call that may wait on the network (a statement, a connection being opened)
// runs on a thread of its own while the GUI thread waits for it, so that the
// windows stay drawn: after a moment the active window says that the program
// waits for the server, with the seconds waited, until the call returns. The
// seconds are those of the user's step: the calls that follow one another
// before the event loop runs again count on from one to the next. The
// GUI thread handles no event meanwhile (it repaints the windows), so nothing
// can send another statement on the connection the call uses. Off the GUI
// thread, or without windows, the call runs at once where it is made.
class NetworkWait
{
public:
    NetworkWait() = delete;

    // The call's own result.
    static bool run(const std::function<bool()> &call);

    // Gets the notice's text each time it is drawn, and an empty text once it
    // is gone; for the suites, which cannot look at the screen while it waits.
    using Observer = std::function<void(const QString &notice)>;
    static void setObserver(Observer observer);

    // How long a call runs before the notice shows.
    static constexpr int noticeAfterMs = 300;
};

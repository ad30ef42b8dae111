#pragma once

#include <functional>

class QString;
class QWidget;

// The box that says the database cannot be reached, with the reason
// (SQLDriver::failure): at start, when new connection settings fail, and
// instead of a statement that could not be sent.
namespace ConnectionFailure {

void report(QWidget *parent = nullptr);
// The same box for another connection's reason (OwnConnection::failure).
void report(const QString &reason, QWidget *parent);
// Whether the calling thread's connection is open, a lost one opened anew
// first; when it cannot be, the box says why. Asked before a write, and before
// a read whose rows replace those shown, so that no connection leaves them as
// they are. A password the server refused (changed there since) is then asked
// for on the GUI thread, over the window that waits (a write's dialog keeps its
// input and key meanwhile), until the connection opens with the new one or the
// user gives up: true once it is open.
bool connected(QWidget *parent = nullptr);

// Asks the user for the program login's new password and opens the connection
// with it, over the window given (none: the one the user works in); whether the
// user gave one. The shell's connection settings; none: the box alone.
using PasswordRenewal = std::function<bool(QWidget *parent)>;
void setPasswordRenewal(PasswordRenewal renewal);

} // namespace ConnectionFailure

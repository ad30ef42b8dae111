#pragma once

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
// first; when it cannot be, the box says why. Asked before a read whose rows
// replace those shown, so that no connection leaves them as they are.
bool connected(QWidget *parent = nullptr);

} // namespace ConnectionFailure

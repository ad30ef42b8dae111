#pragma once

#include "data/resultrows.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// A long read on the program's connection whose rows arrive while the event
// loop runs, so that the program answers meanwhile. The connection carries one
// statement at a time: until the rows are in, the connection's next use on the
// GUI thread (SQLDriver) first waits for them, and their owner still gets them
// from the event loop. One such read runs at a time; each object makes one.
class BackgroundRead : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundRead(QObject *parent = nullptr);
    // A read still running is waited for and its rows dropped.
    ~BackgroundRead() override;

    // Sends the statement with its ":name" values, its rows handed to `take`
    // one by one as they arrive when one is given (see ResultRows); false,
    // after the "SQL error" box, when it could not be sent.
    bool start(const QString &statement, const QVariantMap &bindings = {}, const ResultRows::RowTaker &take = {});
    bool isRunning() const;
    // The rows once finished() has come; none after a failure.
    const ResultRows &rows() const { return result; }

    // Takes the rows of the read running on the program's connection, if any,
    // waiting for them; their owner gets them from the event loop.
    static void settleRunning();

signals:
    // The rows are in, or the read failed and the box has been shown.
    void finished(bool ok);

private:
    void readArrived();
    void settle();
    void deliver();

    ResultRows result;
    // Watches the socket while the rows come; a child, replaced by each read.
    QSocketNotifier *arrival = nullptr;
    QTimer poll;
    bool succeeded = false;

    static BackgroundRead *running;
};

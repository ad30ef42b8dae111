#include "data/backgroundread.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSocketNotifier>

namespace {
// TLS may hold bytes already taken from the socket, which the socket then no
// longer announces: while the rows come, they are looked for this often too.
constexpr int pollMs = 10;
}

BackgroundRead *BackgroundRead::running = nullptr;

BackgroundRead::BackgroundRead(QObject *parent)
    : QObject(parent)
{
    poll.setInterval(pollMs);
    connect(&poll, &QTimer::timeout, this, &BackgroundRead::readArrived);
}

BackgroundRead::~BackgroundRead()
{
    if (running == this)
        settle();
}

bool BackgroundRead::start(const QString &statement, const QVariantMap &bindings, const ResultRows::RowTaker &take)
{
    settleRunning();
    succeeded = false;
    if (!result.send(statement, bindings, take)) {
        result.reportFailure();
        return false;
    }
    running = this;
    arrival = new QSocketNotifier(result.socket(), QSocketNotifier::Read, this);
    connect(arrival, &QSocketNotifier::activated, this, &BackgroundRead::readArrived);
    poll.start();
    return true;
}

bool BackgroundRead::isRunning() const
{
    return running == this;
}

void BackgroundRead::settleRunning()
{
    BackgroundRead *read = running;
    if (!read)
        return;
    // The statement waits for the rows still arriving, which may take a second:
    // the pointer shows that it waits.
    const bool onScreen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (onScreen)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    read->settle();
    if (onScreen)
        QGuiApplication::restoreOverrideCursor();
    // The statement that called here goes first; the owner takes the rows after it.
    QMetaObject::invokeMethod(read, &BackgroundRead::deliver, Qt::QueuedConnection);
}

void BackgroundRead::readArrived()
{
    if (!result.readArrived())
        return;
    settle();
    deliver();
}

// Takes the result off the connection, which is free again from here on.
void BackgroundRead::settle()
{
    running = nullptr;
    poll.stop();
    // This may run in the notifier's own signal.
    if (arrival) {
        arrival->setEnabled(false);
        arrival->deleteLater();
        arrival = nullptr;
    }
    succeeded = result.receive();
}

void BackgroundRead::deliver()
{
    if (!succeeded)
        result.reportFailure();
    emit finished(succeeded);
}

/*
 * Polls for the active modal widget on a repeating timer, which still fires inside a dialog's own
 * event loop, and hands the first one that is no progress dialog to the stored action.
 */
#include "modaldriver.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

namespace {
constexpr int pollInterval = 20;
}

ModalDriver::ModalDriver(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
}

void ModalDriver::onNextModal(Action action, int timeoutMs)
{
    m_action = std::move(action);
    // The limit is counted in polls, not clock time: 5000 ms gives 250 of them.
    m_remainingPolls = timeoutMs / pollInterval;
    m_acted = false;
    m_timedOut = false;
    m_timer.start();
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A progress shows while work runs: it is no dialog to answer.
    if (modal && !qobject_cast<QProgressDialog *>(modal)) {
        // Stopped before the action runs, so that an event loop inside it cannot trigger a second
        // call.
        m_timer.stop();
        m_acted = true;
        m_action(modal);
        return;
    }
    if (--m_remainingPolls <= 0) {
        m_timer.stop();
        m_timedOut = true;
    }
}

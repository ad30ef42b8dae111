#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Acts on the next modal widget from a timer, so that a test can run a dialog's
// exec() without blocking: the action fills and accepts or rejects it.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QWidget *modal)>;

    explicit ModalDriver(QObject *parent = nullptr);

    // Runs the action once on the first active modal widget that appears.
    // After timeoutMs without one, the driver gives up and reports it.
    void onNextModal(Action action, int timeoutMs = 5000);

    bool acted() const { return m_acted; }
    bool timedOut() const { return m_timedOut; }

private:
    void poll();

    QTimer m_timer;
    Action m_action;
    int m_remainingPolls = 0;
    bool m_acted = false;
    bool m_timedOut = false;
};

#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

// Every progress of a long task goes through here, so that tests can follow
// its steps and cancel at one of them instead of timing a dialog. The dialog
// shows with the first step, before the work goes on, blocks the other
// windows and keeps them drawn: each step lets the pending events run.
class Progress
{
public:
    struct Step
    {
        QString text;
        int value = 0;
        int maximum = 0; // 0: no count, a busy bar
    };

    // Receives every step instead of the screen; returns false to cancel.
    using Interceptor = std::function<bool(const Step &step)>;

    // A progress that may be cancelled shows "Отмена".
    Progress(QWidget *parent, bool cancellable);
    ~Progress();

    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Shows the step; returns false once the user has cancelled.
    bool show(const Step &step);

    static void setInterceptor(Interceptor interceptor);

private:
    void showDialog(const Step &step);

    QWidget *const m_parent;
    const bool m_cancellable;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceEvents;
    bool m_cancelled = false;
};

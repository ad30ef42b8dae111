#include "platform/progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <QWindow>

namespace {

Progress::Interceptor &interceptor()
{
    static Progress::Interceptor instance;
    return instance;
}

// Steps may come faster than a screen needs them: the dialog is drawn and the
// events run at most this often, which keeps the windows drawn and hears
// "Отмена" at once without slowing the work.
const qint64 eventsEveryMs = 40;
// How long the first step waits for its dialog to be on the screen.
const qint64 exposeWaitMs = 500;

bool isOnScreen(const QWidget &widget)
{
    const QWindow *window = widget.windowHandle();
    return window && window->isExposed();
}

} // namespace

Progress::Progress(QWidget *parent, bool cancellable)
    : m_parent(parent)
    , m_cancellable(cancellable)
{
}

Progress::~Progress()
{
    delete m_dialog;
}

bool Progress::show(const Step &step)
{
    if (m_cancelled)
        return false;
    if (interceptor()) {
        m_cancelled = !interceptor()(step);
        return !m_cancelled;
    }
    if (!m_dialog) {
        showDialog(step);
    } else if (m_sinceEvents.hasExpired(eventsEveryMs)) {
        m_dialog->setLabelText(step.text);
        m_dialog->setMaximum(step.maximum);
        m_dialog->setValue(step.value);
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    m_cancelled = m_dialog->wasCanceled();
    return !m_cancelled;
}

void Progress::showDialog(const Step &step)
{
    m_dialog = new QProgressDialog(m_parent);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    if (m_cancellable)
        m_dialog->setCancelButtonText(QStringLiteral("Отмена"));
    else
        m_dialog->setCancelButton(nullptr);
    m_dialog->setLabelText(step.text);
    m_dialog->setRange(0, step.maximum);
    m_dialog->setValue(step.value);
    m_dialog->show();
    // On the screen before the work goes on, which may hold the events for seconds.
    QElapsedTimer waited;
    waited.start();
    while (!isOnScreen(*m_dialog) && !waited.hasExpired(exposeWaitMs)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceEvents.start();
}

void Progress::setInterceptor(Interceptor newInterceptor)
{
    interceptor() = std::move(newInterceptor);
}

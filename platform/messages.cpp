/*
 * Funnels the four kinds of message box into show, which moves the request to the GUI thread if
 * needed, counts it, calls the hook and then asks the interceptor or opens the Qt box. The
 * counter, hook and interceptor are shared by the whole process.
 */
#include "platform/messages.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QThread>

namespace {
// Atomic, so that a thread other than the one showing boxes can read it too.
QAtomicInt shown;

Messages::Interceptor &interceptor()
{
    static Messages::Interceptor instance;
    return instance;
}

std::function<void()> &beforeBox()
{
    static std::function<void()> instance;
    return instance;
}
}

QMessageBox::StandardButton Messages::critical(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return show(Kind::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Messages::information(QWidget *parent, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return show(Kind::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Messages::warning(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    return show(Kind::Warning, parent, title, text, buttons, defaultButton);
}

// Off the GUI thread the answer is NoButton, neither Yes nor No, so a caller there must not take
// it for a decision.
QMessageBox::StandardButton Messages::question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return show(Kind::Question, parent, title, text, buttons, defaultButton);
}

void Messages::setInterceptor(Interceptor newInterceptor)
{
    // An empty function sends the boxes to the screen again.
    interceptor() = std::move(newInterceptor);
}

int Messages::shownSoFar()
{
    // Relaxed order is enough for a bare number; it does not make other data written by another
    // thread visible.
    return shown.loadRelaxed();
}

void Messages::setBeforeBox(std::function<void()> call)
{
    beforeBox() = std::move(call);
}

QMessageBox::StandardButton Messages::show(Kind kind, QWidget *parent, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    // A widget may be built on the GUI thread only: a box asked for on another
    // thread is shown there once its event loop runs, and the asking thread
    // gets no answer.
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, and the call goes straight
    // on.
    if (application && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application,
            [kind, title, text, buttons, defaultButton] {
                // Runs show afresh on the GUI thread, where the test above lets it through, so the
                // box is counted once, there and not here. The parent is dropped because it may be
                // gone by the time the queue is served; the texts are captured by value for the
                // same reason.
                show(kind, nullptr, title, text, buttons, defaultButton);
            },
            Qt::QueuedConnection);
        return QMessageBox::NoButton;
    }

    // Counted before the hook and the box, so code running in either already sees the new number.
    shown.ref();
    if (beforeBox())
        beforeBox()();
    // The interceptor's result goes to the caller as the pressed button; it is not checked against
    // the buttons offered.
    if (interceptor())
        return interceptor()(Shown{kind, title, text});

    switch (kind) {
    case Kind::Critical:
        return QMessageBox::critical(parent, title, text, buttons, defaultButton);
    case Kind::Information:
        return QMessageBox::information(parent, title, text, buttons, defaultButton);
    case Kind::Warning:
        return QMessageBox::warning(parent, title, text, buttons, defaultButton);
    case Kind::Question:
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    }
    // Reached only by a value outside the four enumerators.
    return QMessageBox::NoButton;
}

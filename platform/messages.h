#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, so that tests can record
// the boxes and answer them instead of blocking on a modal loop. A box asked
// for off the GUI thread is queued to the GUI thread and answered NoButton.
class Messages
{
public:
    enum class Kind { Critical, Information, Warning, Question };

    struct Shown
    {
        Kind kind;
        QString title;
        QString text;
    };

    // Receives every box instead of the screen; returns the button "pressed".
    using Interceptor = std::function<QMessageBox::StandardButton(const Shown &)>;

    Messages() = delete;

    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static void setInterceptor(Interceptor interceptor);

    // How many boxes the GUI thread has shown so far, the intercepted ones too:
    // a failure is shown in a box, so a step that sees the count grow under a
    // read knows that the read failed and why was said.
    static int shownSoFar();

    // Called on the GUI thread before each box, the intercepted ones too: a box
    // ends what the user asked for, and the answer begins the next step.
    static void setBeforeBox(std::function<void()> call);

private:
    static QMessageBox::StandardButton show(Kind kind, QWidget *parent, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
};

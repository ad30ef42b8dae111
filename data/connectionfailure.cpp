#include "data/connectionfailure.h"

#include "data/sqldriver.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace ConnectionFailure {

namespace {

PasswordRenewal &passwordRenewal()
{
    static PasswordRenewal instance;
    return instance;
}

// A dialog can be shown on the GUI thread alone; other threads' connections are their own.
bool onGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

void report(QWidget *parent)
{
    report(SQLDriver::failure(), parent);
}

void report(const QString &reason, QWidget *parent)
{
    Messages::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось подключиться к БД: ") + reason);
}

bool connected(QWidget *parent)
{
    if (SQLDriver::getDB().isOpen())
        return true;
    report(parent);
    // New settings that fail say so themselves, and a password refused again is asked for again.
    while (onGuiThread() && passwordRenewal() && SQLDriver::passwordRefused()) {
        if (!passwordRenewal()(parent))
            return false;
        if (SQLDriver::currentDB().isOpen())
            return true;
    }
    return false;
}

void setPasswordRenewal(PasswordRenewal renewal)
{
    passwordRenewal() = std::move(renewal);
}

} // namespace ConnectionFailure

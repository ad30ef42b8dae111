#include "data/session.h"

#include "data/resultrows.h"
#include "data/sqldriver.h"
#include "data/users.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

User Session::user;

namespace {

Session::Renewal &renewal()
{
    static Session::Renewal instance;
    return instance;
}

bool renewalPending = false;

// What became of the action that met the end, as far as it is known.
QString endSentence(Session::Met met)
{
    switch (met) {
    case Session::Met::Write:
        return QStringLiteral("Изменение не сохранено. Введите пароль и повторите действие.");
    case Session::Met::UntoldWrite:
        return QStringLiteral("Сохранена ли прерванная ранее запись, станет известно после входа: введите пароль и "
                              "повторите то же действие — сохранённое второй раз не сохранится.");
    case Session::Met::Reconnect:
        break;
    }
    return QStringLiteral("Введите пароль.");
}

} // namespace

User Session::loggedUser()
{
    return user;
}

Session::Check Session::logIn(const QString &password)
{
    ResultRows called;
    const Check checked = callChecking(called, QStringLiteral("call login(:password, null, null)"), password);
    if (checked != Check::Passed)
        return checked;
    if (called.isNull(0, 0))
        return Check::Refused;
    const std::optional<User> found = Users::instance()->byId(called.toInt(0, 0), false);
    SQLDriver::setSessionToken(called.toString(0, 1));
    if (!found)
        return Check::Refused;
    user = *found;
    return Check::Passed;
}

Session::Check Session::verify(const QString &password)
{
    ResultRows called;
    const Check checked = callChecking(called, QStringLiteral("call verify_password(:password, null)"), password);
    if (checked != Check::Passed)
        return checked;
    return called.toString(0, 0) == QLatin1String("t") ? Check::Passed : Check::Refused;
}

// The server checks a password in procedures (CALL, which the driver cannot
// prepare: read whole). Never inside a transaction, whose rollback would take
// back the session a login started. Passed here: the server answered the call.
Session::Check Session::callChecking(ResultRows &called, const QString &statement, const QString &password)
{
    if (password.isEmpty() || SQLDriver::inTransaction())
        return Check::Refused;
    if (!called.exec(statement, {{QStringLiteral(":password"), password}}))
        return Check::Unchecked;
    return called.size() == 1 ? Check::Passed : Check::Refused;
}

// On a connection already lost the server ends nothing: the token is forgotten
// here all the same, and nothing presents it again.
void Session::logOut()
{
    QSqlDatabase &connection = SQLDriver::currentDB();
    if (connection.isOpen()) {
        QSqlQuery query(connection);
        query.exec(QStringLiteral("call end_session()"));
    }
    SQLDriver::setSessionToken(QString());
    user = User();
}

// The server refuses what needs a session with "insufficient_privilege" and
// these words (require_session, check_write_right, the journal's trigger).
bool Session::endedOnServer(const QString &sqlState, const QString &serverText)
{
    return user.getId() > 0 && sqlState == QLatin1String("42501")
           && serverText.contains(QStringLiteral("Вход в систему не выполнен"));
}

bool Session::heldOnServer()
{
    if (user.getId() <= 0)
        return true;
    QSqlQuery query(SQLDriver::currentDB());
    if (!query.exec(QStringLiteral("select logged_user_id()")) || !query.next())
        return true;
    return !query.isNull(0) && query.value(0).toInt() == user.getId();
}

void Session::renewAfterEnd(Met met)
{
    if (renewalPending || !QCoreApplication::instance())
        return;
    renewalPending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [met] {
            renewalPending = false;
            Messages::warning(nullptr, QStringLiteral("Сеанс завершён"),
                              QStringLiteral("Сервер завершил сеанс работы: пароль пользователя изменён, рабочий "
                                             "день истёк или администратор закрыл сеансы. %1")
                                  .arg(endSentence(met)));
            if (renewal())
                renewal()();
        },
        Qt::QueuedConnection);
}

void Session::setRenewal(Renewal newRenewal)
{
    renewal() = std::move(newRenewal);
}

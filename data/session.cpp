#include "data/session.h"

#include "data/safesqlquery.h"
#include "data/sqldriver.h"
#include "data/users.h"

#include <QSqlQuery>
#include <QVariant>

User Session::user;

User Session::loggedUser()
{
    return user;
}

std::optional<User> Session::logIn(const QString &password)
{
    if (password.isEmpty())
        return std::nullopt;
    if (!checkPassword(QStringLiteral("select check_login(:password)"), password))
        return std::nullopt;
    SafeSqlQuery query;
    if (!query.safeExec(QStringLiteral("select u.*, l.token from login() l join users u on u.id = l.user_id"))
        || !query.next())
        return std::nullopt;
    constexpr int tokenColumn = 7;
    SQLDriver::setSessionToken(query.value(tokenColumn).toString());
    user = Users::instance()->fromQuery(query, 0);
    return user;
}

bool Session::verify(const QString &password)
{
    if (password.isEmpty())
        return false;
    if (!checkPassword(QStringLiteral("select check_password(:password)"), password))
        return false;
    SafeSqlQuery query;
    return query.safeExec(QStringLiteral("select verify_password()")) && query.next() && query.value(0).toBool();
}

// The server checks a password in a statement of its own, outside any
// transaction, and tells the outcome only to the next: a failure is counted
// and journalled before anybody learns of it.
bool Session::checkPassword(const QString &statement, const QString &password)
{
    if (SQLDriver::inTransaction())
        return false;
    SafeSqlQuery query;
    query.prepare(statement);
    query.bindValue(QStringLiteral(":password"), password);
    return query.safeExec();
}

// On a connection already lost the server ends nothing: the token is forgotten
// here all the same, and nothing presents it again.
void Session::logOut()
{
    QSqlDatabase &connection = SQLDriver::currentDB();
    if (connection.isOpen()) {
        QSqlQuery query(connection);
        query.exec(QStringLiteral("select end_session()"));
    }
    SQLDriver::setSessionToken(QString());
    user = User();
}

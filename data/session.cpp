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
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select u.*, l.token from login(:password) l join users u on u.id = l.user_id"));
    query.bindValue(QStringLiteral(":password"), password);
    if (!query.safeExec() || !query.next())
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
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select verify_password(:password)"));
    query.bindValue(QStringLiteral(":password"), password);
    return query.safeExec() && query.next() && query.value(0).toBool();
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

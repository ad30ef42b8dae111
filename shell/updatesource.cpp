/*
 * Picks the update address and carries a GET through its redirects, one reply at a time. When a
 * reply from get() finishes, its caller hands it to follow(), which sends the next GET or returns
 * null; givenUpFor(), failure() and endedOnRedirect() then tell why nothing came. What is known of
 * a chain, its addresses and the reason it stopped, travels in dynamic properties of the replies.
 */
#include "shell/updatesource.h"

#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

namespace {
const char *const reasonProperty = "givenUpFor";
const char *const passedProperty = "redirectsPassed";

QString endless()
{
    return QStringLiteral("Сервер обновления переадресует запрос снова и снова, по кругу или без конца: ответа по "
                          "адресу обновления нет.");
}

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed; endedOnRedirect() words those.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Keeps why a finished reply brought nothing, as giveUp() does for one given up.
void refuse(QNetworkReply *reply, const QString &reason)
{
    reply->setProperty(reasonProperty, reason);
}

// The address typed in the connection settings dialog that the store could not keep.
std::optional<QString> &unstored()
{
    static std::optional<QString> typed;
    return typed;
}

// The addresses the chain of the reply came through, the reply's own last.
QList<QUrl> passed(const QNetworkReply &reply)
{
    QList<QUrl> urls;
    for (const QVariant &url : reply.property(passedProperty).toList())
        urls << url.toUrl();
    // The first reply has no such property, so its own address starts the chain and the list is
    // never empty.
    return urls.isEmpty() ? QList<QUrl>{reply.url()} : urls;
}
}

namespace UpdateSource {

const QString defaultAddress = QStringLiteral("https://updates.divivored.org/meta");

QString address()
{
    const QString key = QStringLiteral("updateUrl");
    const auto own = Settings::open(Settings::Store::DiviVored);
    // Presence decides, not content: an empty value stored here is returned as it is and turns the
    // check off, whatever the later sources hold.
    if (own->contains(key))
        return own->value(key).toString();
    if (unstored())
        return *unstored();
    const auto velm = Settings::open(Settings::Store::Velm);
    if (velm->contains(key))
        return velm->value(key).toString();
    return defaultAddress;
}

void setUnstoredAddress(const std::optional<QString> &typed)
{
    unstored() = typed;
}

QString refusal(const QUrl &url)
{
    return QStringLiteral("Адрес «%1» отклонён: обновления загружаются только по HTTPS, "
                          "а по HTTP — только с этого компьютера.")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo));
}

QNetworkReply *get(QNetworkAccessManager &manager, QNetworkRequest request)
{
    // Set on the function's own copy of the request. Qt then finishes the reply on the redirect
    // itself, which leaves the choice of the next address to follow().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return manager.get(request);
}

QNetworkReply *follow(QNetworkAccessManager &manager, QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    // No reason is recorded here: the caller can still read the error, the earlier reason or the
    // status from the reply.
    if (reply->error() != QNetworkReply::NoError || !givenUpFor(reply).isEmpty() || !isRedirect(status)
        || location.isEmpty())
        return nullptr;
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
    QList<QUrl> chain = passed(*reply);
    if (!target.isValid()) {
        refuse(reply, QStringLiteral("Сервер обновления переадресует запрос на неверный адрес «%1»: ответа по "
                                     "адресу обновления нет.")
                          .arg(QString::fromLatin1(location.left(200))));
        return nullptr;
    }
    // Checked at every step, since an allowed first address says nothing about where its server
    // sends the request.
    if (!NetworkHelper::isAllowed(target)) {
        refuse(reply, QStringLiteral("Сервер обновления переадресует запрос на другой адрес. ") + refusal(target));
        return nullptr;
    }
    if (chain.contains(target)) {
        refuse(reply, QStringLiteral("Сервер обновления переадресует запрос по кругу: адрес «%1» уже был на этом "
                                     "пути.")
                          .arg(target.toDisplayString(QUrl::RemoveUserInfo)));
        return nullptr;
    }
    // The chain counts the first address too: with a limit of 10, a size of 10 still lets the
    // tenth redirect through, and 11 refuses the eleventh.
    if (chain.size() > maxRedirects) {
        refuse(reply, endless());
        return nullptr;
    }
    // The copy keeps the headers of the first request, such as the Accept-Encoding that
    // VersionChecker sets.
    QNetworkRequest request = reply->request();
    request.setUrl(target);
    QNetworkReply *next = get(manager, request);
    // This carries over the caller's deadline, so a redirect does not restart the time allowed.
    // Signal connections are not carried over; the caller makes them anew on the returned reply.
    for (const QByteArray &name : reply->dynamicPropertyNames())
        next->setProperty(name.constData(), reply->property(name.constData()));
    chain << target;
    QVariantList urls;
    for (const QUrl &url : chain)
        urls << url;
    // Must come after the copying above, which brings the old, shorter chain along.
    next->setProperty(passedProperty, urls);
    return next;
}

QString endedOnRedirect(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status >= 400)
        return QString();
    const QByteArray location = reply.rawHeader("Location");
    // Reached with a code that follow() does not take, such as 300 with a Location. A refused
    // redirect has its reason in givenUpFor(), so callers ask that first.
    if (!location.isEmpty())
        return QStringLiteral("Сервер обновления ответил кодом HTTP %1 с адресом «%2», по которому программа не "
                              "переходит: ответа по адресу обновления нет.")
            .arg(status)
            .arg(QString::fromLatin1(location.left(200)));
    return QStringLiteral("Сервер обновления ответил переадресацией (код HTTP %1), не указав адреса: ответа по "
                          "адресу обновления нет.")
        .arg(status);
}

QString failure(const QNetworkReply &reply)
{
    // Kept as a QVariant because its validity tells whether a response head arrived; a plain
    // number would turn a missing status into 0 and pass for an answer begun.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer begun that ends in a network error was cut short: the server is reachable.
    if (status.isValid() && status.toInt() < 400)
        return QStringLiteral("Сервер обновления начал ответ, но не дослал его: ") + NetworkHelper::failure(reply)
               + QLatin1Char('.');
    // The server answered, refusing.
    if (status.isValid())
        return QStringLiteral("Сервер обновления отказал: ") + NetworkHelper::failure(reply) + QLatin1Char('.');
    // Reached, it closed the connection before its head was whole (or sent none).
    if (reply.error() == QNetworkReply::RemoteHostClosedError)
        return QStringLiteral("Сервер обновления закрыл соединение, не дослав ответа.");
    return QStringLiteral("Сервер обновления недоступен: ") + NetworkHelper::failure(reply);
}

void giveUp(QNetworkReply *reply, const QString &reason)
{
    // A finished reply keeps its outcome, so when a timeout and a size limit both fire, the first
    // reason stands.
    if (reply->isFinished())
        return;
    // Stored before the abort, which emits finished() from inside itself: a slot connected
    // directly would otherwise find no reason.
    reply->setProperty(reasonProperty, reason);
    reply->abort();
}

QString givenUpFor(const QNetworkReply *reply)
{
    return reply->property(reasonProperty).toString();
}

} // namespace UpdateSource

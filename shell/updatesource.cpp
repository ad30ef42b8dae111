#include "shell/updatesource.h"

#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
const char *const reasonProperty = "givenUpFor";
const char *const redirectsProperty = "redirectsFollowed";

QString endless()
{
    return QStringLiteral("Сервер обновления переадресует запрос снова и снова, по кругу или без конца: ответа по "
                          "адресу обновления нет.");
}
}

namespace UpdateSource {

const QString defaultAddress = QStringLiteral("https://updates.divivored.org/meta");

QString address()
{
    const QString key = QStringLiteral("updateUrl");
    const auto own = Settings::open(Settings::Store::DiviVored);
    if (own->contains(key))
        return own->value(key).toString();
    const auto velm = Settings::open(Settings::Store::Velm);
    if (velm->contains(key))
        return velm->value(key).toString();
    return defaultAddress;
}

QString refusal(const QUrl &url)
{
    return QStringLiteral("Адрес «%1» отклонён: обновления загружаются только по HTTPS, "
                          "а по HTTP — только с этого компьютера.")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo));
}

// Qt may ask the address before a redirect again, and so report the same
// redirect twice in a row: only a return to an earlier address is a loop.
void guardRedirects(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, passed = QList<QUrl>{reply->url()}](const QUrl &target) mutable {
                         if (!NetworkHelper::isAllowed(target)) {
                             giveUp(reply, refusal(target));
                             return;
                         }
                         const bool again = passed.size() > 1 && passed.last() == target;
                         if (!again && passed.contains(target)) {
                             giveUp(reply, QStringLiteral("Сервер обновления переадресует запрос по кругу: адрес "
                                                          "«%1» уже был на этом пути.")
                                               .arg(target.toDisplayString(QUrl::RemoveUserInfo)));
                             return;
                         }
                         if (!again)
                             passed << target;
                         if (passed.size() > maxRedirects + 1) {
                             giveUp(reply, endless());
                             return;
                         }
                         reply->setProperty(redirectsProperty, passed.size() - 1);
                         emit reply->redirectAllowed();
                     });
}

// Qt ends a long chain of redirects early, with the last redirect's status or
// none it could read.
QString endedOnRedirect(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirected = reply.property(redirectsProperty).toInt() > 0;
    if ((status >= 200 && status < 300) || (!redirected && (status < 300 || status >= 400)))
        return QString();
    return endless();
}

QString failure(const QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply.rawHeader("Location");
    if (reply.error() == QNetworkReply::ProtocolUnknownError && status >= 300 && status < 400 && !location.isEmpty()) {
        const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
        return QStringLiteral("Сервер обновления переадресует запрос на другой адрес. ") + refusal(target);
    }
    return QStringLiteral("Сервер обновления недоступен: ") + NetworkHelper::failure(reply);
}

void giveUp(QNetworkReply *reply, const QString &reason)
{
    if (reply->isFinished())
        return;
    reply->setProperty(reasonProperty, reason);
    reply->abort();
}

QString givenUpFor(const QNetworkReply *reply)
{
    return reply->property(reasonProperty).toString();
}

} // namespace UpdateSource

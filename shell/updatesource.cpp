#include "shell/updatesource.h"

#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
const char *const reasonProperty = "givenUpFor";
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

void guardRedirects(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (NetworkHelper::isAllowed(target))
            emit reply->redirectAllowed();
        else
            giveUp(reply, refusal(target));
    });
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

#include "shell/updatesource.h"

#include "platform/networkhelper.h"
#include "platform/settings.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
const char *const refusedProperty = "refusedRedirect";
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
        if (NetworkHelper::isAllowed(target)) {
            emit reply->redirectAllowed();
            return;
        }
        reply->setProperty(refusedProperty, target);
        reply->abort();
    });
}

QUrl refusedRedirect(const QNetworkReply *reply)
{
    return reply->property(refusedProperty).toUrl();
}

} // namespace UpdateSource

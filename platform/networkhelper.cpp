/*
 * Sends requests through an owned QNetworkAccessManager and passes each finished reply to the
 * helper's listeners before releasing it. One QNetworkRequest is reused, so its timeout and
 * headers carry over from call to call. The manager can outlive the helper, in which case it
 * deletes itself after the last reply. Static functions judge addresses and put failures into
 * words.
 */
#include "platform/networkhelper.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>

namespace {
bool anyRunning(const QNetworkAccessManager *manager)
{
    // The manager is the parent of its replies. Finished ones awaiting deletion are still among
    // them, hence the isRunning test.
    const QList<QNetworkReply *> replies = manager->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) { return reply->isRunning(); });
}
}

// The manager has no parent: it must outlive the helper while a request runs.
NetworkHelper::NetworkHelper(QObject *parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager)
{
    // The helper as receiver means that this connection ends with it, and no signal reaches a
    // destroyed object.
    connect(manager, &QNetworkAccessManager::finished, this, &NetworkHelper::handleFinished);
    // Connected second, so it runs after the helper's listeners, and also once
    // the helper is gone.
    connect(manager, &QNetworkAccessManager::finished, manager,
            [](QNetworkReply *reply) { reply->deleteLater(); });
    setTimeout(defaultTimeout);
}

// A request still running keeps the manager until its reply has finished.
NetworkHelper::~NetworkHelper()
{
    if (!anyRunning(manager)) {
        delete manager;
        return;
    }
    // The lambda outlives this object, so it captures a local copy of the pointer rather than the
    // member.
    QNetworkAccessManager *orphan = manager;
    connect(orphan, &QNetworkAccessManager::finished, orphan, [orphan] {
        // With two requests under way, the first to finish leaves the other running and the
        // manager stays; the second releases it.
        if (!anyRunning(orphan))
            orphan->deleteLater();
    });
}

void NetworkHelper::setTimeout(std::chrono::milliseconds timeout)
{
    // Counts time without any data moving, not the total length, so a slow but steady transfer is
    // not cut off. Zero turns the limit off.
    request.setTransferTimeout(int(timeout.count()));
}

void NetworkHelper::doRequest(QNetworkAccessManager::Operation operation, const QString &url,
                              const QByteArray &body, const QMap<QString, QString> &headers)
{
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key().toLocal8Bit(), header.value().toLocal8Bit());
    // Tolerant parsing mends small slips in the address, such as a space, which becomes %20.
    request.setUrl(QUrl(url, QUrl::TolerantMode));
    if (operation == QNetworkAccessManager::GetOperation)
        manager->get(request);
    else if (operation == QNetworkAccessManager::PostOperation)
        manager->post(request, body);
}

bool NetworkHelper::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(url.host());
}

bool NetworkHelper::isLoopback(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

void NetworkHelper::handleFinished(QNetworkReply *reply)
{
    emit requestCompleted(reply);
}

QString NetworkHelper::failure(const QNetworkReply &reply)
{
    // Zero when no HTTP answer came, so the switch below decides. A status of 400 or more goes
    // first: a 404 is reported with its number, not as ContentNotFoundError.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("сервер ответил ошибкой HTTP %1").arg(status);
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("сервер отказал в соединении");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("адрес сервера не найден");
    case QNetworkReply::TimeoutError:
    // Qt aborts a reply whose transfer timeout runs out and reports it as cancelled, so both codes
    // read as a late server.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("сервер не ответил вовремя");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("не удалось установить защищённое соединение: сертификат сервера не подтверждён");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("нет сети");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("прокси-сервер недоступен");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("на сервере нет такого файла");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("сервер отказал в доступе");
    default:
        // NoError ends up here too, as code 0, so ask only about a reply that failed.
        return QStringLiteral("ошибка сети (код %1)").arg(int(reply.error()));
    }
}

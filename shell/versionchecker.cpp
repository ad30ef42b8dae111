#include "shell/versionchecker.h"

#include "platform/messages.h"
#include "shell/updatesource.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrl>

namespace {
const QString ownVersion = QStringLiteral(DIVIVORED_VERSION);

// The metadata is read up to its first NUL byte; text that is not a JSON
// object reads as an empty object.
QJsonObject metadata(QByteArray body)
{
    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    return QJsonDocument::fromJson(body).object();
}

// A "sha256" that is there but empty or not a string can match no download.
QString checksum(const QJsonObject &answer)
{
    if (!answer.contains(QLatin1String("sha256")))
        return QString();
    const QString value = answer.value(QLatin1String("sha256")).toString();
    return value.isEmpty() ? QStringLiteral("-") : value;
}
}

VersionChecker::VersionChecker(QObject *parent)
    : QObject(parent)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    connect(&manager, &QNetworkAccessManager::finished, this, &VersionChecker::replyReceived);
}

bool VersionChecker::compareVersions(const QString &a, const QString &b)
{
    const QStringList ours = a.split(QLatin1Char('.'));
    const QStringList theirs = b.split(QLatin1Char('.'));
    if (ours.size() != theirs.size())
        return theirs.size() > ours.size();
    for (int i = 0; i < ours.size(); ++i) {
        if (ours.at(i) != theirs.at(i))
            return ours.at(i).toInt() < theirs.at(i).toInt();
    }
    return false;
}

void VersionChecker::check(const QString &updateUrl, bool emitNotFound)
{
    if (updateUrl.isEmpty())
        return;
    this->emitNotFound = emitNotFound;
    const QUrl url(updateUrl, QUrl::TolerantMode);
    if (!UpdateSource::isAllowed(url)) {
        Messages::critical(nullptr, QStringLiteral("Error"), UpdateSource::refusal(url));
        return;
    }
    request.setUrl(url);
    UpdateSource::guardRedirects(manager.get(request));
}

void VersionChecker::replyReceived(QNetworkReply *reply)
{
    reply->deleteLater();
    const QUrl refused = UpdateSource::refusedRedirect(reply);
    if (!refused.isEmpty()) {
        Messages::critical(nullptr, QStringLiteral("Error"), UpdateSource::refusal(refused));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Messages::critical(nullptr, QStringLiteral("Error"),
                           QStringLiteral("Сервер обновления недоступен: ") + reply->errorString());
        return;
    }
    const QJsonObject answer = metadata(reply->readAll());
    const QString version = answer.value(QLatin1String("version")).toString();
    if (compareVersions(ownVersion, version)) {
        emit newVersionFound(version, answer.value(QLatin1String("downloadUrl")).toString(), checksum(answer));
    } else if (emitNotFound) {
        emit newVersionNotFound();
    }
}

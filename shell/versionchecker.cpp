#include "shell/versionchecker.h"

#include "platform/messages.h"
#include "platform/networkhelper.h"
#include "shell/updatesignature.h"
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

// The publisher must have signed the version and the file's checksum; the
// Russian sentence that refuses an update that fails the check, or none.
QString refusal(const QString &version, const QJsonObject &answer)
{
    const QString sha256 = answer.value(QLatin1String("sha256")).toString();
    const QString signature = answer.value(QLatin1String("signature")).toString();
    switch (UpdateSignature::verify(version, sha256, signature)) {
    case UpdateSignature::Verdict::Valid:
        return QString();
    case UpdateSignature::Verdict::NoKey:
        return QStringLiteral("Обновление %1 не установить: в эту сборку программы не встроен ключ издателя "
                              "обновлений, которым проверяется их подпись.")
            .arg(version);
    case UpdateSignature::Verdict::Missing:
        return QStringLiteral("Обновление %1 отклонено: сервер обновления не прислал подписи издателя "
                              "над версией и контрольной суммой файла.")
            .arg(version);
    case UpdateSignature::Verdict::Wrong:
        break;
    }
    return QStringLiteral("Обновление %1 отклонено: подпись издателя не подтверждает версию и контрольную "
                          "сумму файла.")
        .arg(version);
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
    if (!NetworkHelper::isAllowed(url)) {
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
        const QString refused = refusal(version, answer);
        if (!refused.isEmpty()) {
            Messages::critical(nullptr, QStringLiteral("Error"), refused);
            return;
        }
        emit newVersionFound(version, answer.value(QLatin1String("downloadUrl")).toString(),
                             answer.value(QLatin1String("sha256")).toString());
    } else if (emitNotFound) {
        emit newVersionNotFound();
    }
}

#include "shell/versionchecker.h"

#include "platform/messages.h"
#include "platform/networkhelper.h"
#include "shell/updatesignature.h"
#include "shell/updatesource.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {
// The version, also as plain text in the program's file: publish/sign-update reads it there and signs an
// update only as the version its program is.
const char versionMark[] = "DiviVored version " DIVIVORED_VERSION "\n";
// When the check of a reply, its redirects included, is given up (QDeadlineTimer::deadline()).
const char *const deadlineProperty = "checkDeadline";

// The metadata is read up to its first NUL byte: a JSON object with a version
// in a string, or none.
std::optional<QJsonObject> metadata(QByteArray body)
{
    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject() || document.object().value(QLatin1String("version")).toString().isEmpty())
        return std::nullopt;
    return document.object();
}

// Whether the version keeps within the bounds of a program's version, so that
// a box can name it.
bool bounded(const QString &version)
{
    return version.size() <= VersionChecker::maxVersionLength
           && version.count(QLatin1Char('.')) < VersionChecker::maxVersionParts;
}

// The parts of a version, each its decimal digits without leading zeros (zero is
// empty, as a missing part is); none when a part is anything but digits, or the
// version is beyond the bounds.
std::optional<QStringList> versionParts(const QString &version)
{
    if (!bounded(version))
        return std::nullopt;
    QStringList parts;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        if (part.isEmpty() || std::any_of(part.cbegin(), part.cend(), [](QChar c) {
                return c < QLatin1Char('0') || c > QLatin1Char('9');
            }))
            return std::nullopt;
        int zeros = 0;
        while (zeros < part.size() && part.at(zeros) == QLatin1Char('0'))
            ++zeros;
        parts << part.mid(zeros);
    }
    return parts;
}

// Two such parts compared as numbers of any length: below 0, 0 or above 0.
int compareNumbers(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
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

QString VersionChecker::ownVersion()
{
    static const QString version = QString::fromLatin1(versionMark).section(QLatin1Char(' '), 2).trimmed();
    return version;
}

VersionChecker::VersionChecker(QObject *parent)
    : QObject(parent)
{
    // Qt unpacks a compressed answer it asked for itself, with no bound on what it unpacks to;
    // asked for the answer as it is, it hands over only the bytes that arrive.
    request.setRawHeader("Accept-Encoding", "identity");
    // Queued: a reply given up announces its end from inside its abort, which
    // closes the connection only after the announcement; a box shown there
    // would keep the connection open, and its answer arriving, while it shows.
    connect(&manager, &QNetworkAccessManager::finished, this, &VersionChecker::replyReceived, Qt::QueuedConnection);
}

void VersionChecker::setTimeout(std::chrono::milliseconds timeout)
{
    this->timeout = timeout;
}

bool VersionChecker::compareVersions(const QString &a, const QString &b)
{
    const std::optional<QStringList> ours = versionParts(a);
    const std::optional<QStringList> theirs = versionParts(b);
    if (!ours || !theirs)
        return false;
    for (int i = 0; i < std::max(ours->size(), theirs->size()); ++i) {
        const int order = compareNumbers(ours->value(i), theirs->value(i));
        if (order != 0)
            return order < 0;
    }
    return false;
}

void VersionChecker::check(const QString &updateUrl, bool emitNotFound)
{
    if (updateUrl.isEmpty()) {
        // Asked for, the check says why it makes none; the silent ones say nothing.
        if (emitNotFound)
            Messages::information(nullptr, QStringLiteral("Проверка обновлений"),
                                  QStringLiteral("Адрес сервера обновлений не задан, поэтому обновления не "
                                                 "проверяются. Укажите его в настройках подключения, в поле «URL "
                                                 "для обновления»."));
        return;
    }
    this->emitNotFound = emitNotFound;
    const QUrl url(updateUrl, QUrl::TolerantMode);
    if (!NetworkHelper::isAllowed(url)) {
        Messages::critical(nullptr, QStringLiteral("Error"), UpdateSource::refusal(url));
        return;
    }
    request.setUrl(url);
    QNetworkReply *reply = UpdateSource::get(manager, request);
    // The whole check, its redirects included, within the one timeout.
    reply->setProperty(deadlineProperty, QDeadlineTimer(timeout).deadline());
    bound(reply);
}

void VersionChecker::bound(QNetworkReply *reply) const
{
    // Qt reads no further ahead of the checks below than one byte past the limit.
    reply->setReadBufferSize(answerLimit + 1);
    const qint64 seconds = (timeout.count() + 999) / 1000;
    QDeadlineTimer deadline;
    deadline.setDeadline(reply->property(deadlineProperty).toLongLong());
    // An answer whose head is in and not its end comes too slowly. Qt says nothing of a head
    // still arriving, so one without a head is either missing or slow: the box says both.
    QTimer::singleShot(deadline.remainingTime(), reply, [reply, seconds] {
        const bool begun = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        UpdateSource::giveUp(reply, begun ? QStringLiteral("Проверка обновлений не удалась: сервер обновления "
                                                           "отвечает слишком медленно, его ответ не пришёл целиком "
                                                           "за %1 с.")
                                                .arg(seconds)
                                          : QStringLiteral("Сервер обновления не ответил за %1 с: он недоступен или "
                                                           "отвечает слишком медленно.")
                                                .arg(seconds));
    });
    const auto limit = [reply](qint64 bytes) {
        if (bytes > answerLimit)
            UpdateSource::giveUp(reply,
                                 QStringLiteral("Проверка обновлений не удалась: ответ сервера обновления больше "
                                                "%1 КБ, это не описание обновления.")
                                     .arg(answerLimit / 1024));
    };
    // A longer answer announced is not read at all, nor a compressed one, which the metadata
    // never is. Qt reports the progress only every so often, and the bytes that arrived each time.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity")
            UpdateSource::giveUp(reply, QStringLiteral("Проверка обновлений не удалась: сервер обновления прислал "
                                                       "ответ сжатым, а описание обновления принимается только "
                                                       "несжатым."));
        else
            limit(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, limit] { limit(reply->bytesAvailable()); });
}

void VersionChecker::replyReceived(QNetworkReply *reply)
{
    reply->deleteLater();
    if (QNetworkReply *next = UpdateSource::follow(manager, reply)) {
        bound(next);
        return;
    }
    const QString givenUp = UpdateSource::givenUpFor(reply);
    if (!givenUp.isEmpty()) {
        Messages::critical(nullptr, QStringLiteral("Error"), givenUp);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Messages::critical(nullptr, QStringLiteral("Error"), UpdateSource::failure(*reply));
        return;
    }
    const QString redirected = UpdateSource::endedOnRedirect(*reply);
    if (!redirected.isEmpty()) {
        Messages::critical(nullptr, QStringLiteral("Error"), redirected);
        return;
    }
    const std::optional<QJsonObject> read = metadata(reply->readAll());
    if (!read) {
        Messages::critical(nullptr, QStringLiteral("Error"),
                           QStringLiteral("Проверка обновлений не удалась: ответ сервера обновления не описание "
                                          "обновления (объект JSON с версией)."));
        return;
    }
    const QJsonObject &answer = *read;
    const QString version = answer.value(QLatin1String("version")).toString();
    if (!bounded(version)) {
        Messages::critical(nullptr, QStringLiteral("Error"),
                           QStringLiteral("Проверка обновлений не удалась: версия в описании обновления длиннее %1 "
                                          "знаков или состоит больше чем из %2 частей, это не версия программы.")
                               .arg(maxVersionLength)
                               .arg(maxVersionParts));
        return;
    }
    if (compareVersions(ownVersion(), version)) {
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

/*
 * Downloads the update from the target address, compares its SHA-256 with the expected one and
 * hands over the name of a temporary file through done(). Target and checksum are set before
 * download(), which starts the request and then runs the modal progress dialog, whose event loop
 * delivers progress, stall and finish. `reply` is the request under way, replaced when a redirect
 * is followed. A request's end, whether finished, cancelled or given up, is sorted out in
 * downloadFinished().
 */
#include "shell/filedownloader.h"

#include "platform/messages.h"
#include "platform/networkhelper.h"
#include "shell/updatesource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

#include <limits>

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
    // Queued, as the update check's: a download given up is closed before its box shows.
    connect(&manager, &QNetworkAccessManager::finished, this, &FileDownloader::downloadFinished,
            Qt::QueuedConnection);
    // Closing the progress dialog gives the download up.
    connect(&progressDialog, &QDialog::rejected, this, [this] {
        // The abort comes back to downloadFinished() as a cancelled reply. When the dialog is
        // closed from there, `reply` is already null and nothing is aborted.
        if (reply)
            reply->abort();
    });
    // Measures silence, not the whole duration: watch() and each progress signal start it over.
    stall.setSingleShot(true);
    setStallTimeout(defaultStallTimeout);
    connect(&stall, &QTimer::timeout, this, [this] {
        // The text is kept with the reply for downloadFinished() to show. Seconds are rounded up:
        // 1500 ms gives 2.
        if (reply)
            UpdateSource::giveUp(reply, QStringLiteral("Загрузка обновления прервана: сервер обновления ничего не "
                                                       "присылал %1 с.")
                                            .arg((stall.interval() + 999) / 1000));
    });
}

void FileDownloader::setStallTimeout(std::chrono::milliseconds timeout)
{
    stall.setInterval(timeout);
}

void FileDownloader::watch(QNetworkReply *data)
{
    reply = data;
    connect(reply, &QNetworkReply::downloadProgress, this, &FileDownloader::downloadProgress);
    stall.start();
}

void FileDownloader::setTarget(const QString &url)
{
    target = url;
}

void FileDownloader::setExpectedSha256(const QString &hex)
{
    // toHex() writes lower case and the comparison is exact, so a checksum given in capitals has
    // to be lowered.
    expectedSha256 = hex.toLower();
}

void FileDownloader::download()
{
    if (isBusy())
        return;
    const QUrl url = QUrl::fromEncoded(target.toLocal8Bit(), QUrl::TolerantMode);
    if (!NetworkHelper::isAllowed(url)) {
        fail(UpdateSource::refusal(url));
        return;
    }
    // Without a checksum no download could pass the comparison, so none is started.
    if (expectedSha256.isEmpty()) {
        fail(QStringLiteral("Обновление не загружено: издатель не подписал контрольную сумму файла."));
        return;
    }
    // Started before exec(), which returns only when the dialog closes.
    watch(UpdateSource::get(manager, QNetworkRequest(url)));
    progressDialog.setProgress(0, 0);
    progressDialog.exec();
}

// A reply without a length shows a busy bar.
void FileDownloader::downloadProgress(qint64 recieved, qint64 total)
{
    stall.start();
    if (total <= 0) {
        progressDialog.setProgress(0, 0);
        return;
    }
    // The bar takes int, so larger sizes are divided down: 5,000,000,000 bytes give a scale of 3
    // and a maximum of 1,666,666,666. Sizes below the int limit keep scale 1.
    const qint64 scale = total / std::numeric_limits<int>::max() + 1;
    progressDialog.setProgress(int(recieved / scale), int(total / scale));
}

void FileDownloader::downloadFinished(QNetworkReply *data)
{
    // Deletion waits for the event loop, so `data` stays usable throughout this method.
    data->deleteLater();
    stall.stop();
    // A followed redirect goes on in the same dialog, with the stall timer started afresh by
    // watch().
    if (QNetworkReply *next = UpdateSource::follow(manager, data)) {
        watch(next);
        return;
    }
    // Cleared before any closing of the dialog below, whose rejected signal would otherwise abort
    // this reply.
    reply = nullptr;
    const bool cancelled = data->error() == QNetworkReply::OperationCanceledError;
    const QString givenUp = UpdateSource::givenUpFor(data);
    // Asked before the cancel, so that a stall is explained while a user's own closing ends
    // without a box.
    if (!givenUp.isEmpty()) {
        fail(givenUp);
        return;
    }
    if (cancelled) {
        progressDialog.close();
        return;
    }
    if (data->error() != QNetworkReply::NoError) {
        fail(UpdateSource::failure(*data));
        return;
    }
    // A redirect left unfollowed can end without a network error; its body must not be taken for
    // the file.
    const QString redirected = UpdateSource::endedOnRedirect(*data);
    if (!redirected.isEmpty()) {
        fail(redirected);
        return;
    }
    const QByteArray bytes = data->readAll();
    // Compared in memory, so bytes that do not match never reach the disk.
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != expectedSha256.toLatin1()) {
        fail(QStringLiteral("Загруженный файл не совпадает с контрольной суммой, которую подписал издатель "
                            "обновлений; он удалён и не будет установлен."));
        return;
    }
    const QString fileName = store(bytes);
    if (fileName.isEmpty())
        return;
    progressDialog.close();
    emit done(fileName);
}

// Also serves refusals before a request starts, when the dialog is not open and closing it does
// nothing.
void FileDownloader::fail(const QString &text)
{
    progressDialog.close();
    Messages::critical(nullptr, QStringLiteral("Error"), text);
}

// Writes the bytes to a new file that only this user can read; the name is
// empty after a failure, which has been shown.
QString FileDownloader::store(const QByteArray &bytes)
{
    // Qt names no temporary folder when the system's one is not a folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        fail(QStringLiteral("Не удалось сохранить обновление: временная папка системы недоступна."));
        return QString();
    }
    QTemporaryFile file(folder + QStringLiteral("/DiviVored-XXXXXX"));
    if (!file.open()) {
        fail(QStringLiteral("Не удалось создать временный файл для обновления в папке «%1»: %2")
                 .arg(QDir::toNativeSeparators(folder), file.errorString()));
        return QString();
    }
    // write() may only fill the buffer, so a full disk can show first at flush(). On failure the
    // file is removed with the local object.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        fail(QStringLiteral("Не удалось записать обновление во временный файл «%1»: %2")
                 .arg(file.fileName(), file.errorString()));
        return QString();
    }
    // Only a completely written file outlives this object; from here on nothing in this class
    // deletes it.
    file.setAutoRemove(false);
    return file.fileName();
}

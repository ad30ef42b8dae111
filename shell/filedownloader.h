#pragma once

#include "framework/progressdialog.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;

// Downloads the new program with a modal progress bar into a private
// temporary file, checking its address, its redirects and its checksum.
class FileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit FileDownloader(QObject *parent = nullptr);

    void setTarget(const QString &url);
    // The hex SHA-256 the bytes must have; without one nothing is installed.
    void setExpectedSha256(const QString &hex);
    bool isBusy() const { return !reply.isNull(); }
    // How long the server may send nothing before the download is given up.
    void setStallTimeout(std::chrono::milliseconds timeout);
    static constexpr std::chrono::seconds defaultStallTimeout{30};

public slots:
    // Returns when the progress dialog closes. Does nothing while a download runs.
    void download();

signals:
    // The download is in that temporary file; the receiver takes it over.
    void done(const QString &fileName);

private:
    void downloadFinished(QNetworkReply *data);
    void downloadProgress(qint64 recieved, qint64 total);
    // Follows the reply: counts its silence from now, and from each part that comes.
    void watch(QNetworkReply *data);
    void fail(const QString &text);
    QString store(const QByteArray &bytes);

    QNetworkAccessManager manager;
    QString target;
    QString expectedSha256;
    ProgressDialog progressDialog;
    QPointer<QNetworkReply> reply;
    QTimer stall;
};

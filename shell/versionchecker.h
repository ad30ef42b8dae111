#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <chrono>

class QNetworkReply;

// Asks the update server for its newest version and compares it with ours. A
// check reads at most answerLimit bytes and waits for them at most its timeout;
// an answer that is not the metadata fails the check, as a server that cannot
// be reached does.
class VersionChecker : public QObject
{
    Q_OBJECT

public:
    explicit VersionChecker(QObject *parent = nullptr);

    // The metadata takes a few hundred bytes.
    static constexpr qint64 answerLimit = 64 * 1024;
    static constexpr std::chrono::milliseconds defaultTimeout{30000};

    // For the checks started from now on.
    void setTimeout(std::chrono::milliseconds timeout);

    // The program's own version (the build's, CMakeLists.txt).
    static QString ownVersion();

    // Whether the server's version b is newer than the program's a: the parts
    // compared one by one as numbers, a missing part counting as 0 ("1.0.6.0.0"
    // is 1.0.6.0). A version with a part that is no number is never newer, nor
    // is one longer than the bounds below, which the metadata's version must
    // keep: it fails the check.
    static bool compareVersions(const QString &a, const QString &b);
    static constexpr int maxVersionLength = 32;
    static constexpr int maxVersionParts = 8;

public slots:
    // Nothing happens for an empty address.
    void check(const QString &updateUrl, bool emitNotFound = false);

signals:
    // Only for metadata the publisher signed: sha256 is the hex checksum the
    // signature covers, which the download must have.
    void newVersionFound(const QString &ver, const QString &downloadUrl, const QString &sha256);
    void newVersionNotFound();

private:
    // Gives the reply up when it outgrows the limit or outlasts the timeout.
    void bound(QNetworkReply *reply) const;
    void replyReceived(QNetworkReply *reply);

    QNetworkAccessManager manager;
    QNetworkRequest request;
    bool emitNotFound = false;
    std::chrono::milliseconds timeout = defaultTimeout;
};

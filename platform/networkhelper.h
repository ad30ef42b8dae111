#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <chrono>

class QNetworkReply;
class QUrl;

// Sends one HTTP GET or POST with a body and raw headers and announces the
// finished reply. A request runs to its end even when the helper is destroyed
// right after sending it, or until nothing has come for its timeout: then it
// is given up, its connection closed. TLS errors are never ignored, and neither
// headers nor bodies are ever logged (they carry the logbook token).
class NetworkHelper : public QObject
{
    Q_OBJECT

public:
    explicit NetworkHelper(QObject *parent = nullptr);
    ~NetworkHelper() override;

    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    // For the requests sent from now on.
    void setTimeout(std::chrono::milliseconds timeout);

    // Headers accumulate on the helper's request: a name set by an earlier call
    // and not named again is sent again. Operations other than GET and POST send
    // nothing.
    void doRequest(QNetworkAccessManager::Operation operation, const QString &url, const QByteArray &body,
                   const QMap<QString, QString> &headers);

    // Where the program may send to: HTTPS to any host (its certificate checked), plain HTTP only
    // to this computer.
    static bool isAllowed(const QUrl &url);
    // "localhost" or a loopback address.
    static bool isLoopback(const QString &host);
    // Why the reply failed, in Russian (Qt's own words are English): the
    // server's HTTP status with its code, or what the network did.
    static QString failure(const QNetworkReply &reply);

signals:
    // The reply is released after the listeners ran; read it inside the slot.
    void requestCompleted(QNetworkReply *reply);

private:
    void handleFinished(QNetworkReply *reply);

    QNetworkAccessManager *manager;
    QNetworkRequest request;
};

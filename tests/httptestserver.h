#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 (or another address of this machine), on
// a free port, inside the test process; with a certificate and its key it speaks
// HTTPS. It answers each path from a script and records every request it receives.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // Without a length the body ends when the connection closes.
        bool withLength = true;
        // Without a length: the connection stays open after the body, which so never ends.
        bool endless = false;
        // Sends the head and half of the body, then drops the connection.
        bool closeMidway = false;
        // Sends half of the head, then drops the connection.
        bool headCut = false;
        // Sends the head and half of the body, then nothing, the connection left open.
        bool stallMidway = false;
        // Holds the answer back for a while.
        int delayMs = 0;
        // Sends the body after the head a byte at a time, this many a second (0: at once).
        int bytesPerSecond = 0;
        // With bytesPerSecond: the head too goes a byte at a time.
        bool headPaced = false;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    explicit HttpTestServer(QObject *parent = nullptr, const QHostAddress &address = QHostAddress::LocalHost);

    // A gzip body that unpacks to at least `unpacked` zero bytes from about a 1032nd of that
    // (1 GB from 1 MB). Its checksum is left 0, which a client that unpacks it finds out only
    // at the end.
    static QByteArray gzipBomb(qint64 unpacked);
    ~HttpTestServer() override;

    // Connections accepted from now on speak TLS with this certificate.
    void useTls(const QString &certificateFile, const QString &keyFile);

    bool isListening() const;
    quint16 port() const;
    // Connections the server accepted, requests or not.
    int connections() const;
    // Connections the client has not closed yet.
    int openConnections() const;
    // "http://<address>:<port><path>", or https once TLS is used.
    QUrl url(const QString &path) const;

    // Paths without an answer get 404.
    void serve(const QByteArray &path, const Answer &answer);
    void serve(const QByteArray &path, const QByteArray &body);

    const QList<Request> &requests() const { return received; }
    // Waits until at least the given number of requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

signals:
    void requestReceived();

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    bool takeRequest(QByteArray &buffer, Request &request) const;
    void answer(QTcpSocket *socket, const Request &request);
    static void send(QTcpSocket *socket, const Answer &answer);

    class Listener;
    Listener *server;
    QHostAddress address;
    QHash<QByteArray, Answer> script;
    QHash<QTcpSocket *, QByteArray> buffers;
    QList<Request> received;
};

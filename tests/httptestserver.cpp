/*
 * Runs a scripted HTTP server on the test's own event loop. The listener produces plain or TLS
 * sockets, accept gives each a buffer, and readFrom cuts whole requests out of it, records them
 * and has them answered by path. The send step then plays the scripted answer, including cut,
 * stalled and paced ones. A separate generator builds a tiny gzip body that unpacks to a huge run
 * of zeros.
 */
#include "httptestserver.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

// Hands out plain sockets, or sockets that have begun a server's TLS handshake.
class HttpTestServer::Listener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

    QSslCertificate certificate;
    QSslKey key;
    int accepted = 0;

protected:
    // Counts the connection before anything can fail, so one whose TLS handshake breaks off is
    // counted too.
    void incomingConnection(qintptr descriptor) override
    {
        ++accepted;
        if (certificate.isNull()) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key must be set before the handshake starts. The socket is queued while
        // the handshake is still running; readyRead follows once decrypted data is there.
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

namespace {
// Deflate's bit stream: fields go in from their lowest bit, Huffman codes from their highest.
class DeflateBits
{
public:
    void field(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            bit((value >> i) & 1);
    }
    void code(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Fills up the begun byte, appends whole zero bytes in one go, then adds the rest bit by bit.
    // With 3 bits used and 20 to add, 5 complete the byte, 8 make a whole one and 7 stay pending.
    void zeros(qint64 bits)
    {
        for (; bits > 0 && used > 0; --bits)
            bit(0);
        bytes.append(int(bits / 8), '\0');
        for (bits %= 8; bits > 0; --bits)
            bit(0);
    }
    QByteArray take()
    {
        // A begun last byte goes out with its unused high bits zero.
        if (used > 0)
            flush();
        return bytes;
    }

private:
    void bit(quint32 value)
    {
        pending |= value << used;
        if (++used == 8)
            flush();
    }
    void flush()
    {
        bytes.append(char(pending));
        pending = 0;
        used = 0;
    }

    QByteArray bytes;
    quint32 pending = 0;
    int used = 0;
};
} // namespace

// One block of codes of its own: the literal 0 is "10", the block's end "11", and
// the length 258 (symbol 285) and the distance 1 are "0" each, so that each 258
// zeros after the first take two zero bits.
QByteArray HttpTestServer::gzipBomb(qint64 unpacked)
{
    DeflateBits bits;
    bits.field(1, 1); // the last block
    bits.field(2, 2); // with codes of its own
    // Deflate stores these counts less their minimum: 286 literal and length codes, 1 distance
    // code and 18 code lengths.
    bits.field(286 - 257, 5);
    bits.field(1 - 1, 5);
    bits.field(18 - 4, 4);
    // The code lengths' own code, in deflate's order of its symbols: "0" repeats
    // a zero length (symbol 18), "10" is the length 1, "11" the length 2.
    const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (const int symbol : order)
        bits.field(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
    // Symbol 18 covers 11 to 138 zero lengths, with the count less 11 in 7 bits, so longer runs
    // need several calls.
    const auto zeroLengths = [&bits](int count) {
        bits.code(0, 1);
        bits.field(quint32(count - 11), 7);
    };
    bits.code(3, 2); // the literal 0: 2 bits
    // The literals 1 to 255 go unused: 138 + 117 = 255. The 28 below likewise skips symbols 257 to
    // 284.
    zeroLengths(138);
    zeroLengths(117);
    bits.code(3, 2); // the block's end: 2 bits
    zeroLengths(28);
    bits.code(2, 2); // the length 258: 1 bit
    bits.code(2, 2); // the distance 1: 1 bit
    // The first zero is written out, so that the matches have a byte to copy from at distance 1.
    bits.code(2, 2); // the literal 0
    // Rounds up to whole matches: for 1000 bytes, (999 + 257) / 258 = 4 matches, which unpack to 1
    // + 4 * 258 = 1033 bytes and take 8 bits.
    const qint64 matches = (unpacked - 1 + 257) / 258;
    bits.zeros(2 * matches);
    bits.code(3, 2);
    // gzip stores the unpacked size modulo 2^32, which the cast yields; the loop below writes it
    // lowest byte first.
    const quint32 size = quint32(1 + matches * 258);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    body += bits.take();
    body.append("\x00\x00\x00\x00", 4);
    for (int i = 0; i < 4; ++i)
        body.append(char(size >> (8 * i)));
    return body;
}

HttpTestServer::HttpTestServer(QObject *parent, const QHostAddress &address)
    : QObject(parent)
    , server(new Listener(this))
    , address(address)
{
    connect(server, &QTcpServer::newConnection, this, &HttpTestServer::accept);
    // Port 0 lets the system choose a free port, which port() then reports.
    server->listen(address, 0);
}

HttpTestServer::~HttpTestServer() = default;

void HttpTestServer::useTls(const QString &certificateFile, const QString &keyFile)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qWarning() << "cannot read" << certificateFile << keyFile;
    server->certificate = QSslCertificate(&certificate);
    // The key is read as an elliptic-curve private key in PEM form; a key of another algorithm
    // does not load here.
    server->key = QSslKey(&key, QSsl::Ec);
}

bool HttpTestServer::isListening() const
{
    return server->isListening();
}

quint16 HttpTestServer::port() const
{
    return server->serverPort();
}

int HttpTestServer::connections() const
{
    return server->accepted;
}

int HttpTestServer::openConnections() const
{
    // An entry lives from accept until the socket's disconnected signal, so connections the server
    // drops leave the count too.
    return buffers.size();
}

QUrl HttpTestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(server->certificate.isNull() ? "http" : "https", address.toString())
                    .arg(port())
                    .arg(path));
}

void HttpTestServer::serve(const QByteArray &path, const Answer &answer)
{
    // A second answer for a path replaces the first. The path is matched exactly as in the request
    // line, query included.
    script.insert(path, answer);
}

void HttpTestServer::serve(const QByteArray &path, const QByteArray &body)
{
    Answer answer;
    answer.body = body;
    serve(path, answer);
}

bool HttpTestServer::waitForRequests(int count, int timeoutMs) const
{
    // qWaitFor keeps processing events, which the server needs to accept and read while the test
    // waits.
    return QTest::qWaitFor([this, count] { return received.size() >= count; }, timeoutMs);
}

void HttpTestServer::accept()
{
    // One newConnection signal may stand for several waiting sockets.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        socket->setParent(this);
        buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers.remove(socket);
            // Deletion is deferred because the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

void HttpTestServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = buffers[socket];
    buffer += socket->readAll();
    Request request;
    // The state must be tested before the buffer is touched: an answer that aborts the connection
    // emits disconnected, which removes the hash entry that the reference points to. The loop also
    // handles several requests arriving together.
    while (socket->state() == QAbstractSocket::ConnectedState && takeRequest(buffer, request)) {
        received.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

// Takes one whole request off the front of the buffer, if it holds one.
bool HttpTestServer::takeRequest(QByteArray &buffer, Request &request) const
{
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at "\n" leaves a "\r" on the lines, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request = Request();
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // An incomplete request stays in the buffer until more data comes. With the head ending at 50
    // and a length of 10, 50 + 4 + 10 = 64 bytes are needed.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return true;
}

void HttpTestServer::answer(QTcpSocket *socket, const Request &request)
{
    const auto scripted = script.constFind(request.path);
    Answer answer;
    if (scripted == script.cend()) {
        answer.status = 404;
        answer.body = "not found";
    } else {
        answer = *scripted;
    }
    if (answer.delayMs > 0) {
        // The lambda holds its own copy of the answer, so later script changes do not affect it.
        // With the socket as context, the call is dropped if the socket is deleted first.
        QTimer::singleShot(answer.delayMs, socket, [socket, answer] { send(socket, answer); });
        return;
    }
    send(socket, answer);
}

void HttpTestServer::send(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    for (const auto &header : answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (answer.withLength)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    else
        head += "Connection: close\r\n";
    head += "\r\n";
    if (answer.headCut) {
        socket->write(head.left(head.size() / 2));
        // abort() discards unsent data, so the half head is flushed first.
        socket->flush();
        socket->abort();
        return;
    }
    if (answer.stallMidway) {
        // A Content-Length, if sent, still gives the full size, so the client goes on waiting for
        // the rest.
        socket->write(head + answer.body.left(answer.body.size() / 2));
        return;
    }
    const bool headPaced = answer.headPaced && answer.bytesPerSecond > 0;
    if (!headPaced)
        socket->write(head);
    if (answer.closeMidway) {
        socket->write(answer.body.left(answer.body.size() / 2));
        socket->flush();
        socket->abort();
        return;
    }
    if (answer.bytesPerSecond > 0) {
        auto *pace = new QTimer(socket);
        // Whole milliseconds: 50 bytes a second give 20 ms, and rates above 1000 give 0, a timer
        // that fires whenever the event loop is idle.
        pace->setInterval(1000 / answer.bytesPerSecond);
        // The timer belongs to the socket and ends with it. After the last byte it stops, leaving
        // the connection open.
        QObject::connect(pace, &QTimer::timeout, socket,
                         [socket, pace, body = headPaced ? head + answer.body : answer.body, sent = 0]() mutable {
            if (sent < body.size())
                socket->write(body.mid(sent++, 1));
            else
                pace->stop();
        });
        pace->start();
        return;
    }
    socket->write(answer.body);
    // Closing marks the end of a body without a length; disconnectFromHost first lets pending data
    // go out.
    if (!answer.withLength && !answer.endless)
        socket->disconnectFromHost();
}

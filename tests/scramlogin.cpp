/*
 * Speaks just enough of PostgreSQL's protocol over a socket to log in with SCRAM-SHA-256 and run
 * statements. begin() asks for TLS, sends the start-up and the first SCRAM message, and keeps the
 * server's challenge. finish() computes the proof from that challenge and the stored password, so
 * it needs a begin() that succeeded. run() then works on the open session. Every wait blocks the
 * calling thread, and failures leave their text in lastError.
 */
#include "scramlogin.h"

#include "pgwire.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUuid>
#include <QtEndian>

namespace {
using PgWire::int32;
constexpr quint32 protocol3 = 196608;
constexpr int waitMilliseconds = 30000;
// The server's authentication requests the login goes through.
constexpr quint32 authenticationOk = 0;
constexpr quint32 saslContinue = 11;

quint32 readInt32(const QByteArray &bytes, int at = 0)
{
    // Too few bytes give the largest quint32, which matches neither authentication code, so a
    // cut-off message is not taken for either.
    return bytes.size() < at + 4 ? quint32(-1) : qFromBigEndian<quint32>(bytes.constData() + at);
}

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    // Qt takes the message first and the key second; this helper turns that round to the order of
    // SCRAM's formulas.
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// An attribute of a SCRAM message ("s=…" of "r=…,s=…,i=…").
QByteArray attribute(const QByteArray &message, char name)
{
    // Only the "=" right after the name is tested, so base64 padding at the end of a value stays
    // part of it.
    for (const QByteArray &part : message.split(','))
        if (part.size() >= 2 && part.at(0) == name && part.at(1) == '=')
            return part.mid(2);
    return QByteArray();
}
} // namespace

ScramLogin::ScramLogin(const QString &host, int port, const QString &authorityFile)
    : host(host)
    , port(port)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities, so only a chain to this file's certificates passes the
    // handshake.
    configuration.setCaCertificates(QSslCertificate::fromPath(authorityFile));
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(configuration);
}

bool ScramLogin::begin(const QString &database, const QString &user, const QString &password)
{
    this->password = password.toUtf8();
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(waitMilliseconds)) {
        lastError = socket.errorString();
        return false;
    }
    // This request has no type byte, and its length counts itself: four bytes of length and four
    // of code make 8.
    socket.write(int32(8) + int32(PgWire::sslRequest));
    // The answer is a single byte outside the usual message format, read before encryption starts.
    if (!socket.waitForReadyRead(waitMilliseconds) || socket.read(1) != "S") {
        lastError = QStringLiteral("the server turned TLS down");
        return false;
    }
    socket.startClientEncryption();
    if (!socket.waitForEncrypted(waitMilliseconds)) {
        lastError = socket.errorString();
        return false;
    }
    // Names and values each end in a zero byte, and one more closes the list, hence the two at the
    // end.
    const QByteArray parameters = "user" + QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + "database"
                                  + QByteArray(1, '\0') + database.toUtf8() + QByteArray(2, '\0');
    const QByteArray startup = int32(protocol3) + parameters;
    socket.write(int32(quint32(startup.size() + 4)) + startup);
    const Message offer = receive();
    if (offer.type != 'R' || !offer.body.contains("SCRAM-SHA-256"))
        return refused(offer);
    // The server takes the login's name from the start-up, not from SCRAM.
    clientNonce = QUuid::createUuid().toRfc4122().toBase64();
    // Kept without the "n,," prefix, because the proof in finish() signs this bare form.
    clientFirstBare = "n=,r=" + clientNonce;
    const QByteArray first = "n,," + clientFirstBare;
    // The body is the mechanism's name with its zero byte, the length of the SCRAM message, then
    // the message itself.
    send('p', QByteArray("SCRAM-SHA-256") + QByteArray(1, '\0') + int32(quint32(first.size())) + first);
    const Message challenge = receive();
    if (challenge.type != 'R' || readInt32(challenge.body) != saslContinue)
        return refused(challenge);
    // Drops the four-byte request code and keeps the rest byte for byte, since the proof signs it
    // as received.
    serverFirst = challenge.body.mid(4);
    return true;
}

bool ScramLogin::finish()
{
    const QByteArray salt = QByteArray::fromBase64(attribute(serverFirst, 's'));
    const int iterations = attribute(serverFirst, 'i').toInt();
    // The 32 bytes are the full length of a SHA-256 digest.
    const QByteArray salted =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, 32);
    const QByteArray clientKey = hmac(salted, "Client Key");
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    // The nonce sent back is the one from the server's message, which extends the client's own.
    const QByteArray withoutProof = "c=biws,r=" + attribute(serverFirst, 'r');
    // Both sides must sign the same text: the two first messages and this one without its proof,
    // joined by commas.
    const QByteArray signature = hmac(storedKey, clientFirstBare + ',' + serverFirst + ',' + withoutProof);
    QByteArray proof = clientKey;
    // The server can undo this XOR with its own signature and check that the hash of the client
    // key is its stored key. Both arrays are 32 bytes long.
    for (int i = 0; i < proof.size(); ++i)
        proof[i] = char(proof.at(i) ^ signature.at(i));
    if (!send('p', withoutProof + ",p=" + proof.toBase64()))
        return false;
    Message message = receive();
    // Other authentication messages may come before the final approval and are passed over;
    // anything of another type ends the login as refused.
    for (; message.type == 'R'; message = receive())
        if (readInt32(message.body) == authenticationOk)
            return untilReady();
    return refused(message);
}

bool ScramLogin::run(const QString &statement)
{
    return send('Q', statement.toUtf8() + QByteArray(1, '\0')) && untilReady();
}

bool ScramLogin::send(char type, const QByteArray &body)
{
    // The length counts itself and the body but not the type byte: a body of 10 bytes is announced
    // as 14.
    socket.write(type + int32(quint32(body.size() + 4)) + body);
    // The wait also returns false when nothing is left to write, so an empty buffer counts as
    // sent.
    if (socket.waitForBytesWritten(waitMilliseconds) || socket.bytesToWrite() == 0)
        return true;
    lastError = socket.errorString();
    return false;
}

ScramLogin::Message ScramLogin::receive()
{
    for (;;) {
        if (socket.bytesAvailable() >= 5) {
            // Peeking leaves the header in the buffer until the whole message is there, so a
            // partial one can be retried from its start.
            const QByteArray header = socket.peek(5);
            // The announced length leaves out the type byte, so a length of 5 means 6 bytes in
            // all.
            const qint64 size = qint64(readInt32(header, 1)) + 1;
            if (socket.bytesAvailable() >= size) {
                const QByteArray whole = socket.read(size);
                return {whole.at(0), whole.mid(5)};
            }
        }
        // The limit applies to each wait for more data, not to the message as a whole.
        if (!socket.waitForReadyRead(waitMilliseconds)) {
            lastError = socket.errorString();
            return {};
        }
    }
}

bool ScramLogin::untilReady()
{
    bool failed = false;
    // Reading goes on after an error until the server reports itself ready, so that the next
    // statement does not meet leftover messages. A closed connection ends the loop through type 0.
    for (Message message = receive(); message.type != 0; message = receive()) {
        if (message.type == 'E') {
            refused(message);
            failed = true;
        } else if (message.type == 'Z') {
            return !failed;
        }
    }
    return false;
}

bool ScramLogin::refused(const Message &message)
{
    // Returns false in every case so that callers can return its result directly; without an error
    // message, lastError stays as it was.
    if (message.type == 'E') {
        // Its fields: a code byte and a text each; the message's is 'M'.
        for (const QByteArray &field : message.body.split('\0'))
            if (field.startsWith('M'))
                lastError = QString::fromUtf8(field.mid(1));
    }
    return false;
}

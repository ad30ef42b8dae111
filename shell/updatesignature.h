#pragma once

#include <QByteArray>
#include <QString>

// The publisher's signature over an update: Ed25519 over the version and the
// file's SHA-256, checked with the public key the program is built with
// (publish/update-key.pub; publish/sign-update makes the signature).
class UpdateSignature
{
public:
    enum class Verdict { Valid, NoKey, Missing, Wrong };

    UpdateSignature() = delete;

    // What is signed: "DiviVored update", the version and the lower-case hex
    // SHA-256, each on a line of its own.
    static QByteArray message(const QString &version, const QString &sha256);

    // Whether the base64 signature is the publisher's over the version and the
    // checksum; Missing when either is absent or the checksum is not 64 hex digits.
    static Verdict verify(const QString &version, const QString &sha256, const QString &signature);

    // The 32 bytes of the public key; empty when the program was built without one.
    static QByteArray publicKey();
    // Tests check signatures of a key of their own.
    static void setPublicKey(const QByteArray &key);
};

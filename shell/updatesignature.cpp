/*
 * Decides whether an Ed25519 signature covers a version and a file's checksum, with OpenSSL doing
 * the arithmetic. verify() rules out a missing key, missing input and undecodable text in turn,
 * then has message() rebuild the signed bytes and compares them through verifyEd25519(). The key
 * is shared by the whole process: setPublicKey() replaces it for later calls.
 */
#include "shell/updatesignature.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace {
QByteArray &key()
{
    static QByteArray instance = QByteArray::fromBase64(QByteArrayLiteral(DIVIVORED_UPDATE_KEY));
    return instance;
}

constexpr int keySize = 32;
constexpr int signatureSize = 64;

bool isChecksum(const QString &sha256)
{
    // Upper-case digits do not match, so a checksum written with them ends as Missing, not Wrong.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(sha256).hasMatch();
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named. OpenSSL may return negative values on
    // errors, hence the comparison with 1.
    return pkey && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1
           && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                               size_t(signature.size()),
                               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
                  == 1;
}
} // namespace

QByteArray UpdateSignature::message(const QString &version, const QString &sha256)
{
    // The newlines are signed too, the last included: changing one makes signatures over the
    // present form fail.
    return QByteArrayLiteral("DiviVored update\n") + version.toUtf8() + '\n' + sha256.toLatin1() + '\n';
}

UpdateSignature::Verdict UpdateSignature::verify(const QString &version, const QString &sha256,
                                                 const QString &signature)
{
    if (key().size() != keySize)
        return Verdict::NoKey;
    if (signature.isEmpty() || !isChecksum(sha256))
        return Verdict::Missing;
    // By default Qt skips characters outside the alphabet; here a stray one makes the signature
    // Wrong.
    const auto decoded = QByteArray::fromBase64Encoding(signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != signatureSize)
        return Verdict::Wrong;
    return verifyEd25519(key(), message(version, sha256), decoded.decoded) ? Verdict::Valid : Verdict::Wrong;
}

QByteArray UpdateSignature::publicKey()
{
    return key();
}

void UpdateSignature::setPublicKey(const QByteArray &newKey)
{
    key() = newKey;
}

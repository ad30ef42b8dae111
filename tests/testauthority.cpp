/*
 * Makes a self-signed certificate authority and server certificates by running the openssl tool in
 * a temporary folder. The constructor leaves the configuration, key and certificate there, and
 * issue() builds on all three, so it can succeed only after a valid construction. The files last
 * as long as the object, since its QTemporaryDir removes them.
 */
#include "testauthority.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {
bool isAddress(const QString &name)
{
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]+(\\.[0-9]+){3}$"));
    return ipv4.match(name).hasMatch() || name.contains(QLatin1Char(':'));
}
}

TestAuthority::TestAuthority(const QString &name)
{
    QFile config(folder.filePath("openssl.cnf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = test\n"
                 "[authority]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
                 "subjectKeyIdentifier = hash\n");
    // Closing flushes the buffered text, which openssl must find complete.
    config.close();
    valid = openssl({"req", "-x509", "-new", "-config", "openssl.cnf", "-extensions", "authority", "-newkey", "ec",
                     "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-sha256", "-days", "30", "-subj",
                     "/CN=" + name, "-keyout", "authority.key", "-out", "authority.crt"});
}

QString TestAuthority::certificateFile() const
{
    return folder.filePath("authority.crt");
}

TestAuthority::Issued TestAuthority::issue(const QStringList &names)
{
    // Counts up even when a later step fails, so file names and serials are not used twice: the
    // first call gives server1 and serial 1001.
    const QString stem = QString("server%1").arg(++issued);
    QFile extensions(folder.filePath(stem + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return {};
    extensions.write("basicConstraints = critical, CA:FALSE\nkeyUsage = critical, digitalSignature\n"
                     "extendedKeyUsage = serverAuth\nsubjectAltName = @names\n[names]\n");
    int dns = 0;
    int ip = 0;
    for (const QString &name : names) {
        extensions.write(isAddress(name) ? QString("IP.%1 = %2\n").arg(++ip).arg(name).toUtf8()
                                         : QString("DNS.%1 = %2\n").arg(++dns).arg(name).toUtf8());
    }
    extensions.close();
    const bool made = openssl({"req", "-new", "-config", "openssl.cnf", "-newkey", "ec", "-pkeyopt",
                               "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=" + names.value(0),
                               "-keyout", stem + ".key", "-out", stem + ".csr"})
                      && openssl({"x509", "-req", "-in", stem + ".csr", "-CA", "authority.crt", "-CAkey",
                                  "authority.key", "-set_serial", QString::number(1000 + issued), "-days", "30",
                                  "-sha256", "-extfile", stem + ".ext", "-out", stem + ".crt"});
    if (!made)
        return {};
    return {folder.filePath(stem + ".crt"), folder.filePath(stem + ".key")};
}

bool TestAuthority::openssl(const QStringList &arguments) const
{
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("openssl", arguments);
    // False also when the tool cannot start or takes over a minute; the exit code counts only
    // after a normal exit.
    const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (!done)
        qWarning() << "openssl" << arguments << "failed:" << process.readAll();
    return done;
}

#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A certificate authority of the tests' own, made with the openssl tool in a
// temporary folder, and the server certificates it signs.
class TestAuthority
{
public:
    struct Issued
    {
        QString certificateFile;
        QString keyFile;
    };

    explicit TestAuthority(const QString &name = QStringLiteral("Test authority"));

    bool isValid() const { return valid; }
    // The authority's own certificate (PEM), which clients trust.
    QString certificateFile() const;
    // A server certificate for the names (IPv4 addresses or host names); empty
    // files when openssl failed, which is printed.
    Issued issue(const QStringList &names);

private:
    bool openssl(const QStringList &arguments) const;

    QTemporaryDir folder;
    bool valid = false;
    int issued = 0;
};

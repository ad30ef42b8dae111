#pragma once

#include <QString>

// How the connection to the database server is protected. With an authority
// configured for the workstation (a certificate file named by "sslRootCert" in
// the Velm store), the server must speak TLS with a certificate that authority
// signed for the very name the address gives, and log the program in by SCRAM
// bound to that TLS channel: a server that cannot prove itself, or that asks
// for the password in any other form, is left before the password is sent.
// Without an authority only a server on this computer is reached, TLS or not.
class ConnectionSecurity
{
public:
    ConnectionSecurity() = delete;

    // The settings key, in the Velm store, of the authority's certificate file:
    // an absolute path, or one relative to the store's own folder.
    static const QString authorityKey;

    struct Plan
    {
        // The client library's options for the connection ("key=value;…"), or none.
        QString options;
        // Not empty: the server must not be contacted, and this says why.
        QString refusal;
    };

    // The plan for a server at this host, as the workstation's settings stand now.
    static Plan forHost(const QString &host);
    // The plan for a server at this host with that authority's file (none: empty).
    static Plan plan(const QString &host, const QString &authorityFile);
    // The authority's file the settings name, made absolute; empty when none is.
    static QString configuredAuthority();

    // The driver's text of a failed connection, led by a sentence that says what
    // was wrong when the server failed the checks above.
    static QString describeFailure(const QString &driverText);

    // Hosts of this computer: a loopback address, "localhost", or a socket folder
    // (an empty host, or a path), each of a comma-separated list.
    static bool isLocal(const QString &host);
};

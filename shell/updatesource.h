#pragma once

#include <QString>

class QNetworkReply;
class QUrl;

// Where the program looks for updates, and which addresses it takes them from.
namespace UpdateSource {

// Used when neither settings store names an address.
extern const QString defaultAddress;

// "updateUrl" of the DiviVored store; when absent, the one the connection
// settings dialog edits in the Velm store; when both are absent, the default.
// An empty value means that no check is made.
QString address();

// The Russian sentence that refuses an address; it names the address without
// any user information.
QString refusal(const QUrl &url);

// Follows a redirect of the reply only to an address NetworkHelper allows; any other one
// gives the reply up with its refusal, and so does a redirect back to an address
// the reply came through (a loop) or one beyond maxRedirects in a row.
void guardRedirects(QNetworkReply *reply);
constexpr int maxRedirects = 10;
// Why a reply that ended without an error brought nothing: it ended on a
// redirect, or without an answer after redirects. Empty otherwise.
QString endedOnRedirect(const QNetworkReply &reply);
// Why a reply that ended with an error brought nothing: a redirect to an address
// of a scheme Qt does not follow (file:, ftp:), named as a refused address, or
// the server unreachable, with the network's reason.
QString failure(const QNetworkReply &reply);
// Aborts an unfinished reply and keeps the Russian sentence that says why for givenUpFor().
void giveUp(QNetworkReply *reply, const QString &reason);
// Why the reply was given up, or an empty text.
QString givenUpFor(const QNetworkReply *reply);

} // namespace UpdateSource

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
// aborts the reply and is kept for refusedRedirect().
void guardRedirects(QNetworkReply *reply);
// The address a redirect of the reply was refused for, or an empty one.
QUrl refusedRedirect(const QNetworkReply *reply);

} // namespace UpdateSource

#pragma once

#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// Where the program looks for updates, and which addresses it takes them from.
namespace UpdateSource {

// Used when neither settings store names an address.
extern const QString defaultAddress;

// "updateUrl" of the DiviVored store; when absent, the one the connection
// settings dialog edits in the Velm store (or the one typed there that the
// store could not keep); when both are absent, the default. An empty value
// means that no check is made.
QString address();
// The address typed in the connection settings dialog that the Velm store
// could not keep: in force instead of the store's until the program closes, as
// the rest of what was typed; none once the store keeps what is typed.
void setUnstoredAddress(const std::optional<QString> &typed);

// The Russian sentence that refuses an address; it names the address without
// any user information.
QString refusal(const QUrl &url);

// Sends the GET of the request and follows its redirects by hand, each a GET
// of the same request sent to the redirect's address (Qt 5's own following
// sends the request again once for every redirect before it). With follow():
// a redirect is followed only to an address NetworkHelper allows, never back to
// an address the chain came through (a loop) nor beyond maxRedirects in a row.
QNetworkReply *get(QNetworkAccessManager &manager, QNetworkRequest request);
constexpr int maxRedirects = 10;
// The next reply of a finished one that ended on a redirect to be followed,
// with the finished one's dynamic properties (what its caller keeps with the
// request goes on with it). None when it ended otherwise, or on a redirect that
// is refused: givenUpFor() then says why.
QNetworkReply *follow(QNetworkAccessManager &manager, QNetworkReply *reply);
// Why a reply that ended without an error brought nothing: it ended on a
// redirect that names no address. Empty otherwise.
QString endedOnRedirect(const QNetworkReply &reply);
// Why a reply that ended with an error brought nothing: the server unreachable,
// or its answer begun and cut short, with the network's reason.
QString failure(const QNetworkReply &reply);
// Aborts an unfinished reply and keeps the Russian sentence that says why for givenUpFor().
void giveUp(QNetworkReply *reply, const QString &reason);
// Why the reply was given up, or an empty text.
QString givenUpFor(const QNetworkReply *reply);

} // namespace UpdateSource

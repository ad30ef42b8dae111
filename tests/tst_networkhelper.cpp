/*
 * Sends real HTTP requests through NetworkHelper to an HttpTestServer and checks both ends: what
 * the server recorded, and what the requestCompleted signal delivered. Qt Test runs init() before
 * each test function and each data row, so a test starts with a fresh server, an empty request
 * list and a working /sink path. Most tests build a helper, attach a QSignalSpy, call doRequest()
 * and then wait, because the exchange advances while the event loop runs. Two cases destroy the
 * helper early and judge the outcome from the server's side.
 */
#include "httptestserver.h"
#include "platform/networkhelper.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The HTTP request helper against a local server that records what arrives.
class TestNetworkHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requestsArriveWithBodyAndHeaders_data();
    void requestsArriveWithBodyAndHeaders();
    void laterCallResendsEarlierHeaders();
    void otherOperationSendsNothing();
    void requestOutlivesTheHelper();
    void replyIsReadableInTheListenerAndReleasedAfter();
    void failedRequestIsAnnouncedToo();
    void silentServerIsGivenUpWithItsConnection_data();
    void silentServerIsGivenUpWithItsConnection();

private:
    // Replaced in init(), so request and connection counts start from zero in each test; sizes
    // such as 1 or 3 below rely on that.
    std::unique_ptr<HttpTestServer> server;
};

void TestNetworkHelper::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the pointer type has to be known to the
    // meta-type system before the first spy on requestCompleted is created.
    qRegisterMetaType<QNetworkReply *>();
}

void TestNetworkHelper::init()
{
    server = std::make_unique<HttpTestServer>();
    // A failed check in init() makes Qt Test skip the test function, so a server that cannot
    // listen shows up here and not as a timeout later.
    QVERIFY(server->isListening());
    server->serve("/sink", "accepted");
}

void TestNetworkHelper::requestsArriveWithBodyAndHeaders_data()
{
    // The operation travels as an int, which needs no meta-type registration for the enum; the
    // test casts it back.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("received");

    // A body is passed on purpose while the expected one is empty: a GET must drop it.
    QTest::newRow("get") << int(QNetworkAccessManager::GetOperation) << QByteArray("ignored") << QByteArray("GET")
                         << QByteArray();
    // The six Cyrillic letters take twelve bytes in UTF-8, so these 26 characters arrive as 32
    // bytes. A length counted in characters would cut the body short.
    QTest::newRow("post json") << int(QNetworkAccessManager::PostOperation)
                               << QByteArray(R"({"paid":1,"name":"Иванов"})") << QByteArray("POST")
                               << QByteArray(R"({"paid":1,"name":"Иванов"})");
    QTest::newRow("post empty") << int(QNetworkAccessManager::PostOperation) << QByteArray() << QByteArray("POST")
                                << QByteArray();
}

void TestNetworkHelper::requestsArriveWithBodyAndHeaders()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, received);

    NetworkHelper helper;
    QSignalSpy completed(&helper, &NetworkHelper::requestCompleted);
    helper.doRequest(QNetworkAccessManager::Operation(operation), server->url(QStringLiteral("/sink")).toString(),
                     body, {{QStringLiteral("Authorization"), QStringLiteral("Bearer t0ken")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
    QVERIFY(completed.wait());
    QCOMPARE(server->requests().size(), 1);
    const HttpTestServer::Request &request = server->requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QByteArray("/sink"));
    QCOMPARE(request.body, received);
    // Looked up in lower case although sent capitalised; HTTP header names are case-insensitive.
    QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer t0ken"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
}

void TestNetworkHelper::laterCallResendsEarlierHeaders()
{
    NetworkHelper helper;
    QSignalSpy completed(&helper, &NetworkHelper::requestCompleted);
    const QString url = server->url(QStringLiteral("/sink")).toString();
    // Headers build up in the helper across calls. This call sets X-Kept=one and X-Changed=a, the
    // second passes just X-Changed=b, and the third passes none, yet both later requests must
    // still carry X-Kept=one and X-Changed=b.
    helper.doRequest(QNetworkAccessManager::PostOperation, url, "first",
                     {{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}, {QStringLiteral("X-Kept"), QStringLiteral("one")}, {QStringLiteral("X-Changed"), QStringLiteral("a")}});
    // Waiting after each call keeps the requests in sequence, so at(0), at(1) and at(2) below
    // match the calls.
    QVERIFY(completed.wait());
    helper.doRequest(QNetworkAccessManager::PostOperation, url, "second", {{QStringLiteral("X-Changed"), QStringLiteral("b")}});
    QVERIFY(completed.wait());
    helper.doRequest(QNetworkAccessManager::GetOperation, url, QByteArray(), {});
    QVERIFY(completed.wait());

    QCOMPARE(server->requests().size(), 3);
    for (const HttpTestServer::Request &request : server->requests())
        QCOMPARE(request.headers.value("x-kept"), QByteArray("one"));
    QCOMPARE(server->requests().at(0).headers.value("x-changed"), QByteArray("a"));
    QCOMPARE(server->requests().at(1).headers.value("x-changed"), QByteArray("b"));
    QCOMPARE(server->requests().at(2).headers.value("x-changed"), QByteArray("b"));
    QCOMPARE(server->requests().at(1).body, QByteArray("second"));
}

void TestNetworkHelper::otherOperationSendsNothing()
{
    NetworkHelper helper;
    QSignalSpy completed(&helper, &NetworkHelper::requestCompleted);
    const QString url = server->url(QStringLiteral("/sink")).toString();
    for (const auto operation : {QNetworkAccessManager::PutOperation, QNetworkAccessManager::DeleteOperation,
                                 QNetworkAccessManager::HeadOperation, QNetworkAccessManager::CustomOperation})
        helper.doRequest(operation, url, "body", {{QStringLiteral("X-Any"), QStringLiteral("1")}});
    // Success here means the wait runs its full 300 ms with no signal. It also runs the event
    // loop, giving a wrongly sent request time to reach the server before the list is checked.
    QVERIFY(!completed.wait(300));
    QVERIFY(server->requests().isEmpty());
}

void TestNetworkHelper::requestOutlivesTheHelper()
{
    {
        // The inner scope destroys the helper right after doRequest(), before the test has run the
        // event loop, so the pending request must not depend on the helper's lifetime.
        NetworkHelper helper;
        helper.doRequest(QNetworkAccessManager::PostOperation, server->url(QStringLiteral("/sink")).toString(),
                         "confirmation", {{QStringLiteral("Authorization"), QStringLiteral("token")},
                                          {QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
    }
    // No spy is possible once the helper is gone, so arrival at the server is the evidence.
    QVERIFY(server->waitForRequests(1));
    QCOMPARE(server->requests().first().body, QByteArray("confirmation"));
    QCOMPARE(server->requests().first().headers.value("authorization"), QByteArray("token"));
}

void TestNetworkHelper::replyIsReadableInTheListenerAndReleasedAfter()
{
    NetworkHelper helper;
    QByteArray read;
    // QPointer turns null when the reply is destroyed, which lets the test observe the release
    // without touching a dangling pointer.
    QPointer<QNetworkReply> seen;
    // The listener runs directly during the emission, the moment at which the reply must still be
    // alive and its data unread.
    connect(&helper, &NetworkHelper::requestCompleted, this, [&](QNetworkReply *reply) {
        read = reply->readAll();
        seen = reply;
    });
    QSignalSpy completed(&helper, &NetworkHelper::requestCompleted);
    helper.doRequest(QNetworkAccessManager::GetOperation, server->url(QStringLiteral("/sink")).toString(), {}, {});
    QVERIFY(completed.wait());
    QCOMPARE(read, QByteArray("accepted"));
    // The release may come after the signal returns, so this keeps the event loop turning until
    // the reply is gone.
    QTRY_VERIFY(seen.isNull());
}

void TestNetworkHelper::failedRequestIsAnnouncedToo()
{
    NetworkHelper helper;
    // Starts as NoError so that a listener that was not called fails the final comparison.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    connect(&helper, &NetworkHelper::requestCompleted, this, [&](QNetworkReply *reply) { error = reply->error(); });
    QSignalSpy completed(&helper, &NetworkHelper::requestCompleted);
    // No answer was registered for /missing, and the expected error is the one Qt reports for a
    // 404.
    helper.doRequest(QNetworkAccessManager::GetOperation, server->url(QStringLiteral("/missing")).toString(), {}, {});
    QVERIFY(completed.wait());
    QCOMPARE(error, QNetworkReply::ContentNotFoundError);
}

void TestNetworkHelper::silentServerIsGivenUpWithItsConnection_data()
{
    QTest::addColumn<bool>("helperKept");
    QTest::newRow("the helper waits") << true;
    QTest::newRow("the helper is gone") << false;
}

// A server that takes the request and answers nothing keeps no connection of
// the program open past the timeout, whether or not its helper waits still.
void TestNetworkHelper::silentServerIsGivenUpWithItsConnection()
{
    QFETCH(bool, helperKept);
    HttpTestServer::Answer silence;
    // Ten minutes, or 600000 ms, is far beyond the 300 ms timeout below, so a connection that
    // closes during the test was not ended by a late answer.
    silence.delayMs = 10 * 60 * 1000;
    server->serve("/silent", silence);
    // Held by pointer so that one data row can destroy it in the middle of the request.
    auto helper = std::make_unique<NetworkHelper>();
    helper->setTimeout(std::chrono::milliseconds(300));
    QSignalSpy completed(helper.get(), &NetworkHelper::requestCompleted);
    helper->doRequest(QNetworkAccessManager::PostOperation, server->url(QStringLiteral("/silent")).toString(),
                      "confirmation", {});
    QVERIFY(server->waitForRequests(1));
    // Proves the connection was open first; without this, the later check for zero could pass with
    // nothing ever connected.
    QCOMPARE(server->openConnections(), 1);
    // Dropped after the request has arrived, so this row tests that the timeout still ends the
    // connection with no helper left.
    if (!helperKept)
        helper.reset();
    QTRY_COMPARE(server->openConnections(), 0);
    // A timed-out request is announced exactly once. In the other row the sender no longer exists,
    // so there is no count to expect.
    if (helperKept)
        QCOMPARE(completed.size(), 1);
}

// Runs on QCoreApplication, which gives the event loop that networking needs without requiring a
// display.
QTEST_GUILESS_MAIN(TestNetworkHelper)
#include "tst_networkhelper.moc"

// The fixture server's faults are what the network tests rely on; check that
// each one really happens on the wire.
#include "TestHttpServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct Answer
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;
};

Answer fetch(const QString& url, const QByteArray& range = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    a.contentRange = reply->rawHeader("Content-Range");
    delete reply;
    return a;
}

} // namespace

class TestHttpServerTest : public QObject
{
    Q_OBJECT

private slots:
    void rangesAnd206()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(100000);
        server.setBody("/file", payload);
        const Answer whole = fetch(server.url("/file"));
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body, payload);
        const Answer part = fetch(server.url("/file"), "bytes=10-19");
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, payload.mid(10, 10));
        QCOMPARE(part.contentRange, QByteArray("bytes 10-19/100000"));
        QCOMPARE(fetch(server.url("/file"), "bytes=200000-").status, 416);
        QCOMPARE(server.requestCount("/file"), 3);
    }

    void faults()
    {
        TestHttpServer server;
        const QByteArray payload = testPayload(50000);

        TestHttpServer::Route noRange;
        noRange.body = payload;
        noRange.ignoreRange = true;
        server.setRoute("/norange", noRange);
        const Answer ignored = fetch(server.url("/norange"), "bytes=10-19");
        QCOMPARE(ignored.status, 200);
        QCOMPARE(ignored.body.size(), payload.size());

        TestHttpServer::Route dropped;
        dropped.body = payload;
        dropped.dropAfterBytes = 1000;
        server.setRoute("/drop", dropped);
        QVERIFY(fetch(server.url("/drop")).error != QNetworkReply::NoError);

        TestHttpServer::Route flaky;
        flaky.body = "ok";
        flaky.failFirst = 2;
        server.setRoute("/flaky", flaky);
        QCOMPARE(fetch(server.url("/flaky")).status, 503);
        QCOMPARE(fetch(server.url("/flaky")).status, 503);
        QCOMPARE(fetch(server.url("/flaky")).body, QByteArray("ok"));

        TestHttpServer::Route moved;
        moved.redirectTo = server.url("/flaky").toUtf8();
        server.setRoute("/moved", moved);
        QCOMPARE(fetch(server.url("/moved")).status, 302);

        QCOMPARE(fetch(server.url("/missing")).status, 404);

        TestHttpServer::Route unsized;
        unsized.body = payload;
        unsized.omitContentLength = true;
        server.setRoute("/unsized", unsized);
        const Answer closeDelimited = fetch(server.url("/unsized"));
        QCOMPARE(closeDelimited.body, payload);
    }

    void handlerSeesRequest()
    {
        TestHttpServer server;
        server.setHandler("/echo", [](const TestHttpServer::Request& r) {
            TestHttpServer::Route route;
            route.body = r.method + ' ' + r.target;
            return route;
        });
        QCOMPARE(fetch(server.url("/echo?a=1")).body, QByteArray("GET /echo?a=1"));
        QCOMPARE(server.requests().constLast().path, QByteArray("/echo"));
    }
};

QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "tst_testhttpserver.moc"

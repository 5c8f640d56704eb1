/*
 * Checks how raw reasons from Qt, curl and HTTP status codes become messages for the user. The
 * table pins the wording for fixed inputs, and a real refused connection then confirms that the
 * text produced by the network layer is among those recognised. The table alone would keep passing
 * if that layer changed its wording.
 */
#include "app/Http.h"
#include "app/TransferError.h"
#include "app/ReplyLimit.h"

#include <QTcpServer>
#include <QTest>

class TransferErrorTest : public QObject
{
    Q_OBJECT

private slots:
    void mapping_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        // A translated message keeps the raw reason in full-width brackets, so the technical
        // detail survives for a report.
        QTest::newRow("qt host not found") << "Host piston-meta.mojang.com not found"
                                           << "找不到服务器，请检查网络连接（Host piston-meta.mojang.com not found）";
        QTest::newRow("curl host") << "Couldn't resolve host name"
                                   << "找不到服务器，请检查网络连接（Couldn't resolve host name）";
        QTest::newRow("qt refused") << "Connection refused"
                                    << "服务器拒绝连接（Connection refused）";
        QTest::newRow("curl refused") << "Couldn't connect to server"
                                      << "无法连接到服务器，请检查网络连接（Couldn't connect to server）";
        // Qt words an aborted request as a cancellation, so this text is mapped to a timeout and
        // not to a choice by the user.
        QTest::newRow("qt timeout abort") << "Operation canceled"
                                          << "连接超时，请检查网络后重试（Operation canceled）";
        QTest::newRow("curl timeout") << "Timeout was reached"
                                      << "连接超时，请检查网络后重试（Timeout was reached）";
        QTest::newRow("tls") << "SSL handshake failed"
                             << "安全连接（TLS）失败，请检查系统时间或网络代理（SSL handshake failed）";
        QTest::newRow("dropped") << "Connection closed"
                                 << "连接中途断开，请重试（Connection closed）";
        QTest::newRow("404") << "HTTP 404"
                             << "服务器上没有这个文件（HTTP 404）";
        QTest::newRow("403") << "HTTP 403"
                             << "服务器拒绝了访问（HTTP 403）";
        QTest::newRow("429") << "HTTP 429"
                             << "请求太频繁，服务器暂时拒绝，请稍后再试（HTTP 429）";
        QTest::newRow("503") << "HTTP 503"
                             << "服务器出错，请稍后再试（HTTP 503）";
        // 418 has no wording of its own, unlike 403, 404 and 429, and gets a general refusal.
        QTest::newRow("418") << "HTTP 418"
                             << "服务器拒绝了请求（HTTP 418）";
        QTest::newRow("hash") << "hash mismatch (sha1)"
                              << "下载的文件校验不符，请重试（hash mismatch (sha1)）";
        QTest::newRow("size") << "size mismatch"
                              << "下载的文件大小不对，请重试（size mismatch）";
        QTest::newRow("unknown english") << "Something odd"
                                         << "网络错误（Something odd）";
        // Text that is already Chinese passes without prefix or brackets, so a finished message
        // can go through the function unharmed. Empty text likewise stays empty and does not turn
        // into a network error.
        QTest::newRow("chinese unchanged") << "已有安装任务正在进行"
                                           << "已有安装任务正在进行";
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }

    void mapping()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QCOMPARE(transferErrorText(reason), text);
    }

    // The network layer's own wording for a closed port, not a copy of it, must be recognised.
    void refusedConnectionOfTheNetworkLayer()
    {
        QTcpServer server;
        // Listening without a port number lets the system pick a free one. Closing the server then
        // leaves a port that was just known to be bindable and now has no listener, so the
        // connection is refused.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        const HttpResult result = httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 5000, 0, replylimit::kApi);
        QVERIFY(!result.ok);
        // Only the start is compared, since the bracketed part is whatever the network layer said;
        // that raw text is printed on failure.
        QVERIFY2(transferErrorText(result.error).startsWith(QStringLiteral("服务器拒绝连接")),
                 qPrintable(result.error));
    }
};

QTEST_GUILESS_MAIN(TransferErrorTest)
#include "tst_transfererror.moc"

/*
 * Runs chatTranslate and the provider table against a fake chat service on a local HTTP server, so
 * a call makes a real request and the test can read what arrived. Server and fake live as long as
 * the test object; a reply is set first, then the returned text, the reason and the logged request
 * are compared. Data rows pin down address building, headers, body and the message for each kind
 * of failure. DeepSeek's base address must point at the server before the provider table is first
 * read.
 */
#include "mods/ChatTranslate.h"
#include "mods/LlmProvider.h"

#include "FakeChatCompletions.h"
#include "TestHttpServer.h"
#include "app/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 5000;
// Preset for the reason argument. Finding it unchanged proves that chatTranslate wrote nothing
// there, which an empty string could not show.
const QString kUntouched = QStringLiteral("untouched");

QByteArray json(const char* text)
{
    return QByteArray(text);
}

} // namespace

class ChatTranslateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The provider table reads its hosts once: point DeepSeek here first.
        Endpoints::setBase(QStringLiteral("deepseek"), m_server.baseUrl());
    }

    // Runs before every test function and every data row. Nothing else restarts the fake's request
    // log between rows, so the exact request counts below rely on this call as well as the default
    // answer.
    void init() { m_fake.setReplies({FakeChatCompletions::answer(QStringLiteral("译文"))}); }

    void endpointDecidesAddress_data()
    {
        QTest::addColumn<QString>("endpoint"); // "%1" is the fake's base address
        QTest::addColumn<QByteArray>("path");  // empty: no request may be sent
        QTest::addColumn<QString>("error");
        // Trailing slashes are removed before the rest is appended: "/v1//" becomes
        // "/v1/chat/completions", not "/v1///chat/completions".
        QTest::newRow("base with two slashes") << "%1/v1//" << QByteArray("/v1/chat/completions") << kUntouched;
        // Surrounding blanks and the line break go first; only then is the slash at the end and
        // can be removed.
        QTest::newRow("padded base") << "  %1/v1/ \n" << QByteArray("/v1/chat/completions") << kUntouched;
        // An address that already contains "/chat/completions" is used as it stands, even when
        // more path follows it, as in the next row. Nothing is appended a second time.
        QTest::newRow("full address") << "%1/v1/chat/completions" << QByteArray("/v1/chat/completions") << kUntouched;
        QTest::newRow("completions mid-path")
            << "%1/relay/chat/completions/x" << QByteArray("/relay/chat/completions/x") << kUntouched;
        // Plain http is accepted for the local machine by name as well as by number. The port is
        // filled in here, so no placeholder is left for the test body.
        QTest::newRow("localhost") << QString("http://localhost:%1/v1").arg(m_server.port())
                                   << QByteArray("/v1/chat/completions") << kUntouched;
        QTest::newRow("blank") << "  " << QByteArray() << "未填写接口地址";
        // Once blanks and slashes are stripped nothing remains, so this counts as an address that
        // was not filled in rather than as a malformed one.
        QTest::newRow("only slashes") << " /// " << QByteArray() << "未填写接口地址";
        QTest::newRow("plain http elsewhere")
            << "http://example.org/v1" << QByteArray() << "接口地址必须使用 https（本机地址除外）";
        // A missing scheme is not completed to https; it gets the same refusal as plain http to
        // another host.
        QTest::newRow("no scheme") << "api.example.org/v1" << QByteArray() << "接口地址必须使用 https（本机地址除外）";
    }

    void endpointDecidesAddress()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, path);
        QFETCH(QString, error);
        // Just the mid-path row posts to this address; for the other rows the extra route stays
        // unused.
        m_fake.serve("/relay/chat/completions/x");
        // Rows with a finished address skip this, because arg() without a placeholder logs a
        // warning.
        if (endpoint.contains(QLatin1String("%1")))
            endpoint = endpoint.arg(m_server.baseUrl());

        QString reason = kUntouched;
        // Arguments in order: address, model, key, system prompt, text to translate, place for the
        // reason, time limit in milliseconds. Empty model and system prompt leave the defaults in
        // force.
        const QString content = chatTranslate(endpoint, QString(), QStringLiteral("k"), QString(),
                                              QStringLiteral("Diamond"), &reason, kTimeoutMs);

        QCOMPARE(reason, error);
        if (path.isEmpty()) {
            QCOMPARE(content, QString());
            // Zero requests shows that the address was refused before anything, the key included,
            // went over the network.
            QCOMPARE(m_fake.requests().size(), 0);
        } else {
            QCOMPARE(content, QStringLiteral("译文"));
            QCOMPARE(m_fake.requests().size(), 1);
            QCOMPARE(m_fake.requests().first().path, path);
        }
    }

    void requestCarriesBodyAndHeaders_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("sentModel");
        QTest::addColumn<QByteArray>("authorization"); // empty: no header at all
        // An empty model is replaced by "gpt-4o-mini", and an empty system prompt adds no message
        // of its own.
        QTest::newRow("defaults") << ""
                                  << "k"
                                  << ""
                                  << "gpt-4o-mini" << QByteArray("Bearer k");
        QTest::newRow("own model, system") << "deepseek-chat"
                                           << "k"
                                           << "你是翻译"
                                           << "deepseek-chat" << QByteArray("Bearer k");
        // The key is trimmed before it enters the header: a pasted "  k \n" is sent as "Bearer k".
        // A line break left in place would not be valid inside a header value.
        QTest::newRow("padded key") << ""
                                    << "  k \n"
                                    << ""
                                    << "gpt-4o-mini" << QByteArray("Bearer k");
        // Without a key the header is left out altogether, not sent as a bare "Bearer", so
        // services that need no key can be used.
        QTest::newRow("no key") << ""
                                << ""
                                << ""
                                << "gpt-4o-mini" << QByteArray();
    }

    void requestCarriesBodyAndHeaders()
    {
        QFETCH(QString, model);
        QFETCH(QString, key);
        QFETCH(QString, system);
        QFETCH(QString, sentModel);
        QFETCH(QByteArray, authorization);

        chatTranslate(m_fake.baseUrl() + "/v1", model, key, system, QStringLiteral("Iron Sword"), nullptr, kTimeoutMs);

        QCOMPARE(m_fake.requests().size(), 1);
        const TestHttpServer::Request request = m_fake.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        // Presence is checked separately, because value() gives the same empty result for a
        // missing header as for an empty one. Header names are looked up in lower case.
        QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(request.headers.value("authorization"), authorization);

        const QJsonObject body = m_fake.requestJson(0);
        QCOMPARE(body.value("model").toString(), sentModel);
        QCOMPARE(body.value("temperature").toDouble(), 0.2);
        // toBool() also returns false when the field is absent, so the type check is what proves
        // that "stream" was really sent.
        QCOMPARE(body.value("stream").isBool(), true);
        QCOMPARE(body.value("stream").toBool(), false);
        const QJsonArray messages = body.value("messages").toArray();
        // The system prompt, when there is one, comes first and the user's text last, which gives
        // two messages; otherwise the user's text stands alone.
        QCOMPARE(messages.size(), system.isEmpty() ? 1 : 2);
        if (!system.isEmpty()) {
            QCOMPARE(messages.first().toObject().value("role").toString(), QStringLiteral("system"));
            QCOMPARE(messages.first().toObject().value("content").toString(), system);
        }
        QCOMPARE(messages.last().toObject().value("role").toString(), QStringLiteral("user"));
        QCOMPARE(messages.last().toObject().value("content").toString(), QStringLiteral("Iron Sword"));
    }

    void replyDecidesOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        const QByteArray answer = FakeChatCompletions::answer(QStringLiteral("  钻石剑\n")).body;
        // The answer is returned with its blanks and line break. Trimming is left to the caller.
        QTest::newRow("answer untrimmed") << 200 << answer << "  钻石剑\n" << kUntouched;
        QTest::newRow("error string") << 200 << json(R"({"error":"quota exceeded"})") << ""
                                      << "quota exceeded";
        QTest::newRow("error message") << 200 << json(R"({"error":{"message":"bad model","code":4}})") << ""
                                       << "bad model";
        // An error object with no message still counts as a failure and gets a general text in
        // place of the provider's.
        QTest::newRow("error without message") << 200 << json(R"({"error":{"code":4}})") << ""
                                               << "服务返回错误";
        // The mere presence of "error" decides, even when it is null: the usable choice beside it
        // is ignored and the call fails.
        QTest::newRow("error null beside choices")
            << 200 << json(R"({"error":null,"choices":[{"message":{"content":"好"}}]})") << ""
            << "服务返回错误";
        // The HTTP status is judged before the body, so the provider's "no" is not shown and the
        // reason is just "HTTP 401".
        QTest::newRow("401 with provider object") << 401 << json(R"({"error":{"message":"no"}})") << ""
                                                  << "HTTP 401";
        QTest::newRow("500") << 500 << QByteArray("oops") << ""
                             << "HTTP 500";
        // An empty body under status 200 has its own message, distinct from a body that arrived
        // but holds no choices or is not JSON.
        QTest::newRow("empty body") << 200 << QByteArray() << ""
                                    << "请求失败（HTTP 200）";
        QTest::newRow("empty choices") << 200 << json(R"({"choices":[]})") << ""
                                       << "服务没有返回内容";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << ""
                                  << "服务没有返回内容";
        // A choice whose message lacks content gives an empty result but leaves the reason
        // untouched. An empty return value therefore does not by itself mean that a reason was
        // written.
        QTest::newRow("choice without content") << 200 << json(R"({"choices":[{"message":{}}]})") << "" << kUntouched;
    }

    void replyDecidesOutcome()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, error);
        // Set once for both calls below, so each of them meets the same status and body.
        m_fake.setReply({status, body, QByteArray()});

        QString reason = kUntouched;
        QCOMPARE(chatTranslate(m_fake.baseUrl() + "/v1", QString(), QStringLiteral("k"), QString(),
                               QStringLiteral("Diamond"), &reason, kTimeoutMs),
                 result);
        QCOMPARE(reason, error);
        // The same failure without a place for the reason.
        QCOMPARE(chatTranslate(m_fake.baseUrl() + "/v1", QString(), QStringLiteral("k"), QString(),
                               QStringLiteral("Diamond"), nullptr, kTimeoutMs),
                 result);
        // Two calls, two requests: a failed call is not repeated, not even after a 500.
        QCOMPARE(m_fake.requests().size(), 2);
    }

    // A reply that never ends costs no more than its limit and names its host.
    void endlessReplyEndsAtItsLimit()
    {
        // The JSON is opened but never closed, and the endless flag keeps the body coming, so the
        // reply cannot finish by itself.
        FakeChatCompletions::Reply endless{200, "{\"choices\":[{\"message\":{\"content\":\"", QByteArray()};
        endless.endless = true;
        m_fake.setReply(endless);
        QString reason;
        // The time limit is far longer than the usual 5000 ms, so that the size limit of 8.0 MB
        // ends the transfer and not the clock.
        QCOMPARE(chatTranslate(m_fake.baseUrl() + "/v1", QString(), QStringLiteral("k"), QString(),
                               QStringLiteral("Diamond"), &reason, 60000),
                 QString());
        QCOMPARE(reason, QStringLiteral("来自 127.0.0.1 的回复超过 8.0 MB，已中止"));
        QCOMPARE(m_fake.requests().size(), 1);
    }

    void keyEchoedByProviderIsMasked()
    {
        const QString key = QStringLiteral("sk-test-4f9a2c");
        // The provider's message repeats the key twice. Both places must be masked, since the
        // reason is text that may be shown or logged.
        m_fake.setReply(FakeChatCompletions::json(
            {{"error", QJsonObject{{"message", QString("Incorrect API key provided: " + key + ". Check " + key)}}}}));

        QString reason;
        // The key is passed with blanks around it while the message holds it without them, so
        // masking has to search for the trimmed form; the raw argument would match only by chance.
        chatTranslate(m_fake.baseUrl() + "/v1", QString(), "  " + key + " ", QString(), QStringLiteral("x"), &reason,
                      kTimeoutMs);

        QCOMPARE(reason, QStringLiteral("Incorrect API key provided: ***. Check ***"));
    }

    void redirectElsewhereNeverCarriesKey()
    {
        // A second server on its own port counts as another origin, although both run on the same
        // machine.
        TestHttpServer other;
        FakeChatCompletions elsewhere(other);
        // The third field of a reply is the redirect target.
        m_fake.setReply({302, QByteArray(), other.url("/v1/chat/completions").toUtf8()});

        QString reason;
        const QString content = chatTranslate(m_fake.baseUrl() + "/v1", QString(), QStringLiteral("k"), QString(),
                                              QStringLiteral("x"), &reason, kTimeoutMs);

        QCOMPARE(m_fake.requests().size(), 1);
        QCOMPARE(m_fake.requests().first().headers.value("authorization"), QByteArray("Bearer k"));
        // Holds whether or not the redirect is followed: no request at all passes, and any that
        // does arrive must lack the header.
        for (const TestHttpServer::Request& request : other.requests())
            QVERIFY2(!request.headers.contains("authorization"), request.target.constData());
        QCOMPARE(content, QString());
        // The redirect has to end as a failure with an explanation, not as an empty translation
        // without one.
        QVERIFY(!reason.isEmpty());
    }

    void providerTable_data()
    {
        // Rows name the Endpoints key and the path separately, and the test joins them, so the
        // expected addresses follow whatever base is set at the time. The free entry has neither,
        // which stands for empty addresses.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("apiPath");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("consoleKey");
        QTest::addColumn<QString>("consolePath");
        QTest::newRow("0 free") << 0 << "自带免费翻译（无需 Key）"
                                << ""
                                << ""
                                << ""
                                << ""
                                << "";
        QTest::newRow("1 OpenAI") << 1 << "OpenAI"
                                  << "openai"
                                  << "/v1/chat/completions"
                                  << "gpt-4o-mini"
                                  << "openaiConsole"
                                  << "/api-keys";
        QTest::newRow("2 Gemini") << 2 << "Gemini"
                                  << "gemini"
                                  << "/v1beta/openai/chat/completions"
                                  << "gemini-2.0-flash"
                                  << "geminiConsole"
                                  << "/apikey";
        QTest::newRow("3 DeepSeek") << 3 << "DeepSeek"
                                    << "deepseek"
                                    << "/v1/chat/completions"
                                    << "deepseek-chat"
                                    << "deepseekConsole"
                                    << "/api_keys";
        QTest::newRow("4 Kimi") << 4 << "Kimi"
                                << "moonshot"
                                << "/v1/chat/completions"
                                << "moonshot-v1-8k"
                                << "moonshotConsole"
                                << "/console/api-keys";
        QTest::newRow("5 GLM") << 5 << "GLM"
                               << "glm"
                               << "/api/paas/v4/chat/completions"
                               << "glm-4-flash"
                               << "glmConsole"
                               << "/usercenter/apikeys";
        QTest::newRow("6 Qwen") << 6 << "Qwen"
                                << "qwen"
                                << "/compatible-mode/v1/chat/completions"
                                << "qwen-plus"
                                << "qwenConsole"
                                << "/";
        // Out-of-range indexes are clamped to the nearest end rather than rejected: -1 gives row 0
        // and 7 gives row 6, so a stale saved index still yields a provider.
        QTest::newRow("-1 clamps to free") << -1 << "自带免费翻译（无需 Key）"
                                           << ""
                                           << ""
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("7 clamps to Qwen") << 7 << "Qwen"
                                          << "qwen"
                                          << "/compatible-mode/v1/chat/completions"
                                          << "qwen-plus"
                                          << "qwenConsole"
                                          << "/";
    }

    void providerTable()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, apiKey);
        QFETCH(QString, apiPath);
        QFETCH(QString, model);
        QFETCH(QString, consoleKey);
        QFETCH(QString, consolePath);

        QCOMPARE(llmProviderCount(), 7);
        const LlmProvider& row = llmProvider(index);
        QCOMPARE(row.name, name);
        // The DeepSeek row matches only while its base still points at the fake, because the table
        // keeps the host it read first and Endpoints::url() uses the current one.
        QCOMPARE(row.endpoint, apiKey.isEmpty() ? QString() : Endpoints::url(apiKey, apiPath));
        QCOMPARE(row.defaultModel, model);
        QCOMPARE(row.keyPage, consoleKey.isEmpty() ? QString() : Endpoints::url(consoleKey, consolePath));
    }

    void providerHostsAreHttps()
    {
        // Drops the local override, which is plain http, so that the built-in hosts are the ones
        // examined.
        Endpoints::reset();
        for (const char* key : {"openai", "gemini", "deepseek", "moonshot", "glm", "qwen", "openaiConsole",
                                "geminiConsole", "deepseekConsole", "moonshotConsole", "glmConsole", "qwenConsole"})
            QVERIFY2(Endpoints::base(QLatin1String(key)).startsWith(QLatin1String("https://")), key);
        // Puts the override back, so that Endpoints agrees again with the address the provider
        // table has already read.
        Endpoints::setBase(QStringLiteral("deepseek"), m_server.baseUrl());
    }

    void presetReachesProvider()
    {
        m_fake.setReply(FakeChatCompletions::answer(QStringLiteral("钻石")));
        // Index 3 is DeepSeek, whose host was redirected at the start. Its endpoint is already a
        // full address, so chatTranslate uses it unchanged and the request lands at the fake.
        const LlmProvider& deepseek = llmProvider(3);

        QString reason = kUntouched;
        QCOMPARE(chatTranslate(deepseek.endpoint, deepseek.defaultModel, QStringLiteral("k"), QString(),
                               QStringLiteral("Diamond"), &reason, kTimeoutMs),
                 QStringLiteral("钻石"));
        QCOMPARE(m_fake.requestJson(0).value("model").toString(), QStringLiteral("deepseek-chat"));
    }

private:
    // Declared before the fake, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    TestHttpServer m_server;
    FakeChatCompletions m_fake{m_server};
};

QTEST_GUILESS_MAIN(ChatTranslateTest)
#include "tst_chattranslate.moc"

#include "mods/FreeTranslators.h"
#include "mods/TranslationService.h"

#include "FakeTranslator.h"
#include "TestHttpServer.h"
#include "app/Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

const QString kUntouched = QStringLiteral("untouched");
constexpr qint64 kStart = 1700000000000;

QString queryValue(const TestHttpServer::Request& request, const QString& key)
{
    const int q = request.target.indexOf('?');
    return QUrlQuery(QString::fromUtf8(request.target.mid(q + 1))).queryItemValue(key, QUrl::FullyDecoded);
}

// One request to one engine's function, as translate() makes it.
QString askEngine(int service, QString* reason)
{
    const QString text = QStringLiteral("x");
    const QString target = QStringLiteral("zh-CN");
    if (service == FakeTranslator::Google)
        return googleTranslate(text, target, reason);
    if (service == FakeTranslator::MyMemory)
        return myMemoryTranslate(text, target, reason);
    return bingTranslate(text, target, QStringLiteral("t"), reason);
}

QList<int> lengths(const QStringList& chunks)
{
    QList<int> result;
    for (const QString& chunk : chunks)
        result.append(chunk.size());
    return result;
}

} // namespace

class TranslationServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fake.pointEndpoints(); }

    void init()
    {
        m_fake.reset();
        m_now = kStart;
        m_service = std::make_unique<TranslationService>([this] { return m_now; });
    }

    void chunking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        const QString a400(400, QLatin1Char('a'));
        QTest::newRow("400 characters") << a400 << QList<int>{400};
        QTest::newRow("401, mark at 400") << QString(a400 + '.') << QList<int>{401};
        QTest::newRow("1000 without a mark") << QString(1000, 'a') << QList<int>{400, 400, 200};
        QString late = QString(500, 'a');
        late[250] = '\n';
        late[390] = '!';
        QTest::newRow("latest mark wins") << late << QList<int>{391, 109};
        QString edge = QString(450, 'a');
        edge[201] = ';';
        QTest::newRow("mark at 201") << edge << QList<int>{202, 248};
        edge = QString(450, 'a');
        edge[200] = '?';
        QTest::newRow("mark at 200 is too early") << edge << QList<int>{400, 50};
        // 36 sentences of 17 characters: the last "。" at or before 400 is at 390.
        QString chinese;
        for (int i = 0; i < 36; ++i)
            chinese += QStringLiteral("钻石剑可以挖掘黑曜石并且耐久很高。");
        QTest::newRow("Chinese full stop") << chinese << QList<int>{391, 221};
        QString pair = QString(399, 'a') + QString::fromUcs4(U"\U0001F48E") + QString(100, 'b');
        QTest::newRow("surrogate pair across 400") << pair << QList<int>{399, 102};
        QTest::newRow("empty") << QString() << QList<int>{};
    }

    void chunking()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        const QStringList chunks = splitTranslationChunks(text);
        QCOMPARE(lengths(chunks), expected);
        QCOMPARE(chunks.join(QString()), text);
        for (const QString& chunk : chunks)
            QVERIFY(!chunk.isEmpty() && !chunk.back().isHighSurrogate());
    }

    void chunksAreSentInOrderAndJoined()
    {
        QString text = QString(450, 'x');
        text[300] = '.';
        QString error = kUntouched;
        const QString result = m_service->translate(text, QStringLiteral("zh-CN"), 3, &error);

        const QStringList sent = m_fake.texts(FakeTranslator::MyMemory);
        QCOMPARE(sent, QStringList({text.left(301), text.mid(301)}));
        QCOMPARE(result, "M:" + text.left(301) + "M:" + text.mid(301));
        QCOMPARE(error, kUntouched);
    }

    void blankTextNeedsNoRequest()
    {
        QString error = kUntouched;
        QCOMPARE(m_service->translate(QStringLiteral("  \n\t "), QStringLiteral("zh-CN"), 0, &error),
                 QStringLiteral("  \n\t "));
        QCOMPARE(error, kUntouched);
        QCOMPARE(m_fake.callOrder(), QStringList());
    }

    void engineOrderWhenAllFail_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("reasons");
        const QString google = QStringLiteral("谷歌：HTTP 503");
        const QString myMemory = QStringLiteral("MyMemory：HTTP 503");
        const QString bing = QStringLiteral("必应：HTTP 503");
        const QStringList automatic{"mymemory", "google", "token", "bing"};
        const QString automaticReasons = QStringList{myMemory, google, bing}.join("；");
        QTest::newRow("0 automatic") << 0 << automatic << automaticReasons;
        QTest::newRow("1 Google") << 1 << QStringList{"google", "mymemory", "token", "bing"}
                                  << QStringList{google, myMemory, bing}.join("；");
        QTest::newRow("2 Bing") << 2 << QStringList{"token", "bing", "mymemory", "google"}
                                << QStringList{bing, myMemory, google}.join("；");
        QTest::newRow("3 MyMemory") << 3 << automatic << automaticReasons;
        QTest::newRow("-1") << -1 << automatic << automaticReasons;
        QTest::newRow("9") << 9 << automatic << automaticReasons;
    }

    void engineOrderWhenAllFail()
    {
        QFETCH(int, engine);
        QFETCH(QStringList, order);
        QFETCH(QString, reasons);
        m_fake.setFailure(FakeTranslator::Google, 503);
        m_fake.setFailure(FakeTranslator::MyMemory, 503);
        m_fake.setFailure(FakeTranslator::Bing, 503);

        QString error = kUntouched;
        QCOMPARE(m_service->translate(QStringLiteral("Diamond Sword"), QStringLiteral("zh-CN"), engine, &error),
                 QString());
        qInfo("engine %d asked %s; reasons: %s", engine, qPrintable(m_fake.callOrder().join(", ")), qPrintable(error));
        QCOMPARE(m_fake.callOrder(), order);
        QCOMPARE(error, reasons);
    }

    void failedEngineIsSkippedForTenMinutes()
    {
        m_fake.setFailure(FakeTranslator::Bing, 500);
        m_fake.setFailure(FakeTranslator::MyMemory, 500);

        QString error = kUntouched;
        QCOMPARE(m_service->translate(QStringLiteral("Stone"), QStringLiteral("zh-CN"), 2, &error),
                 QStringLiteral("G:Stone"));
        qInfo("engine 2, Bing and MyMemory failing: %s", qPrintable(m_fake.callOrder().join(", ")));
        QCOMPARE(m_fake.callOrder(), QStringList({"token", "bing", "mymemory", "google"}));
        QCOMPARE(error, kUntouched);

        // Within ten minutes: Bing and MyMemory are skipped without a request.
        m_fake.reset();
        m_fake.setFailure(FakeTranslator::Google, 500);
        m_now += TranslationService::kBackoffMs;
        QCOMPARE(m_service->translate(QStringLiteral("Dirt"), QStringLiteral("zh-CN"), 2, &error), QString());
        qInfo("engine 2 again within the back-off: %s; reasons: %s", qPrintable(m_fake.callOrder().join(", ")),
              qPrintable(error));
        QCOMPARE(m_fake.callOrder(), QStringList({"google"}));
        QCOMPARE(error,
                 QStringLiteral("必应：最近连接失败，本次跳过；MyMemory：最近连接失败，本次跳过；谷歌：HTTP 500"));

        // Once the time has passed, Bing is asked again and answers; Google is still resting.
        m_fake.reset();
        m_now += 1;
        QCOMPARE(m_service->translate(QStringLiteral("Dirt"), QStringLiteral("zh-CN"), 2, &error),
                 QStringLiteral("B:Dirt"));
        QCOMPARE(m_fake.callOrder(), QStringList({"token", "bing"}));
    }

    void nullErrorPointerIsAllowed()
    {
        m_fake.setFailure(FakeTranslator::Google, 500);
        m_fake.setFailure(FakeTranslator::MyMemory, 500);
        m_fake.setFailure(FakeTranslator::Bing, 500);
        QCOMPARE(m_service->translate(QStringLiteral("Wool"), QStringLiteral("zh-CN"), 0, nullptr), QString());
        QCOMPARE(m_fake.callOrder().size(), 4);
    }

    void cachedResultNeedsNoRequest()
    {
        m_fake.setTranslation(QStringLiteral("Apple"), QStringLiteral("苹果"));
        QCOMPARE(m_service->translate(QStringLiteral("Apple"), QStringLiteral("zh-CN"), 3, nullptr),
                 QStringLiteral("苹果"));
        QCOMPARE(m_fake.callOrder().size(), 1);

        for (int engine = 0; engine <= 3; ++engine)
            QCOMPARE(m_service->translate(QStringLiteral("Apple"), QStringLiteral("zh-CN"), engine, nullptr),
                     QStringLiteral("苹果"));
        QCOMPARE(m_fake.callOrder().size(), 1);

        // Another target is another entry; a failure is not cached.
        m_service->translate(QStringLiteral("Apple"), QStringLiteral("ja"), 3, nullptr);
        QCOMPARE(m_fake.callOrder().size(), 2);
        QCOMPARE(m_service->cacheSize(), 2);
        m_fake.setFailure(FakeTranslator::Google, 500);
        m_fake.setFailure(FakeTranslator::MyMemory, 500);
        m_fake.setFailure(FakeTranslator::Bing, 500);
        m_service->translate(QStringLiteral("Pear"), QStringLiteral("zh-CN"), 3, nullptr);
        QCOMPARE(m_service->cacheSize(), 2);
    }

    void cacheIsEmptiedPastItsBound()
    {
        const int limit = TranslationService::kCacheLimit;
        for (int i = 0; i <= limit; ++i)
            QVERIFY(!m_service->translate(QString::number(i), QStringLiteral("zh-CN"), 3, nullptr).isEmpty());
        QCOMPARE(m_service->cacheSize(), limit + 1);

        QCOMPARE(m_service->translate(QStringLiteral("one more"), QStringLiteral("zh-CN"), 3, nullptr),
                 QStringLiteral("M:one more"));
        QCOMPARE(m_service->cacheSize(), 1);
    }

    void myMemoryNoticeIsAFailure()
    {
        m_fake.setMyMemoryNotice(true);
        m_fake.setFailure(FakeTranslator::Google, 500);
        m_fake.setFailure(FakeTranslator::Bing, 500);
        QString error;
        QCOMPARE(m_service->translate(QStringLiteral("Honey"), QStringLiteral("zh-CN"), 3, &error), QString());
        QVERIFY2(error.startsWith(QStringLiteral("MyMemory：YOU USED ALL AVAILABLE FREE TRANSLATIONS FOR TODAY；")),
                 qPrintable(error));
    }

    void htmlTokenIsRejected()
    {
        m_fake.setHtmlToken(true);
        m_fake.setFailure(FakeTranslator::Google, 500);
        m_fake.setFailure(FakeTranslator::MyMemory, 500);
        QString error;
        QCOMPARE(m_service->translate(QStringLiteral("Bread"), QStringLiteral("zh-CN"), 2, &error), QString());
        QVERIFY2(error.startsWith(QStringLiteral("必应：无法获取必应翻译令牌（接口可能已下线）；")), qPrintable(error));
        QCOMPARE(m_fake.calls(FakeTranslator::Bing), 0);

        // Nothing was cached: the next call asks the token service again, and a good token works.
        m_fake.setHtmlToken(false);
        m_now += TranslationService::kBackoffMs + 1;
        QCOMPARE(m_service->translate(QStringLiteral("Bread"), QStringLiteral("zh-CN"), 2, &error),
                 QStringLiteral("B:Bread"));
        QCOMPARE(m_fake.calls(FakeTranslator::Token), 2);
    }

    void tokenIsReusedWithinItsTime_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<int>("fetches");
        const qint64 refreshAt = TranslationService::kTokenLifetimeMs - TranslationService::kTokenRefreshMarginMs;
        QTest::newRow("at once") << qint64(0) << 1;
        QTest::newRow("just before the margin") << refreshAt - 1 << 1;
        QTest::newRow("within a minute of expiry") << refreshAt << 2;
        QTest::newRow("expired") << TranslationService::kTokenLifetimeMs + 1 << 2;
    }

    void tokenIsReusedWithinItsTime()
    {
        QFETCH(qint64, later);
        QFETCH(int, fetches);
        QString error;
        QCOMPARE(m_service->edgeToken(&error), QStringLiteral("tok-1"));
        m_now += later;
        QCOMPARE(m_service->edgeToken(&error), QStringLiteral("tok-%1").arg(fetches));
        QCOMPARE(m_fake.calls(FakeTranslator::Token), fetches);
    }

    void requestsCarryTheirQueryItems_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("langpair");
        QTest::addColumn<QString>("bingTo");
        QTest::newRow("zh-CN") << "zh-CN"
                               << "en|zh-CN"
                               << "zh-Hans";
        QTest::newRow("zh") << "zh"
                            << "en|zh-CN"
                            << "zh-Hans";
        QTest::newRow("ZH") << "ZH"
                            << "en|zh-CN"
                            << "ZH";
        QTest::newRow("zh_cn") << "zh_cn"
                               << "en|zh_cn"
                               << "zh-Hans";
        QTest::newRow("zh-tw") << "zh-tw"
                               << "en|zh-tw"
                               << "zh-Hant";
        QTest::newRow("ja") << "ja"
                            << "en|ja"
                            << "ja";
    }

    void requestsCarryTheirQueryItems()
    {
        QFETCH(QString, target);
        QFETCH(QString, langpair);
        QFETCH(QString, bingTo);
        const QString text = QStringLiteral("1+1 = 2 & more?");
        QString error;
        QCOMPARE(googleTranslate(text, target, &error), "G:" + text);
        QCOMPARE(myMemoryTranslate(text, target, &error), "M:" + text);
        QCOMPARE(bingTranslate(text, target, m_service->edgeToken(&error), &error), "B:" + text);

        const TestHttpServer::Request google = m_fake.requests(FakeTranslator::Google).first();
        QCOMPARE(QUrlQuery(QString::fromUtf8(google.target.mid(google.target.indexOf('?') + 1))).queryItems().size(),
                 5);
        QCOMPARE(queryValue(google, "client"), QStringLiteral("gtx"));
        QCOMPARE(queryValue(google, "sl"), QStringLiteral("auto"));
        QCOMPARE(queryValue(google, "tl"), target);
        QCOMPARE(queryValue(google, "dt"), QStringLiteral("t"));
        QCOMPARE(queryValue(google, "q"), text);

        const TestHttpServer::Request myMemory = m_fake.requests(FakeTranslator::MyMemory).first();
        QCOMPARE(queryValue(myMemory, "q"), text);
        QCOMPARE(queryValue(myMemory, "langpair"), langpair);
        const QRegularExpression contact(QStringLiteral("^varn-[0-9a-f]{12}@launcher\\.invalid$"));
        QVERIFY2(contact.match(queryValue(myMemory, "de")).hasMatch(), qPrintable(queryValue(myMemory, "de")));

        const TestHttpServer::Request bing = m_fake.requests(FakeTranslator::Bing).first();
        QCOMPARE(bing.method, QByteArray("POST"));
        QCOMPARE(queryValue(bing, "api-version"), QStringLiteral("3.0"));
        QCOMPARE(queryValue(bing, "to"), bingTo);
        QCOMPARE(bing.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(bing.body).array(), QJsonArray({QJsonObject{{QStringLiteral("Text"), text}}}));
    }

    void onlyTheBingRequestCarriesTheToken()
    {
        m_fake.setFailure(FakeTranslator::MyMemory, 500);
        m_fake.setFailure(FakeTranslator::Google, 500);
        QCOMPARE(m_service->translate(QStringLiteral("Torch"), QStringLiteral("zh-CN"), 3, nullptr),
                 QStringLiteral("B:Torch"));

        for (const auto service : {FakeTranslator::Google, FakeTranslator::MyMemory, FakeTranslator::Token})
            for (const TestHttpServer::Request& request : m_fake.requests(service))
                QVERIFY2(!request.headers.contains("authorization"), FakeTranslator::serviceName(service));
        QCOMPARE(m_fake.requests(FakeTranslator::Bing).first().headers.value("authorization"),
                 QByteArray("Bearer tok-1"));
        // The token stays with that request: a plain request afterwards on this thread carries none.
        QString error;
        googleTranslate(QStringLiteral("x"), QStringLiteral("zh-CN"), &error);
        QVERIFY(!m_fake.requests(FakeTranslator::Google).last().headers.contains("authorization"));
    }

    void engineReplyErrors_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("google object") << int(FakeTranslator::Google) << QByteArray("{}") << "谷歌翻译返回格式异常";
        QTest::newRow("google empty array") << int(FakeTranslator::Google) << QByteArray("[]") << "谷歌翻译返回为空";
        QTest::newRow("google no segment list")
            << int(FakeTranslator::Google) << QByteArray("[null,\"en\"]") << "谷歌翻译返回为空";
        QTest::newRow("google empty segments")
            << int(FakeTranslator::Google) << QByteArray("[[[\"\"],[]]]") << "谷歌翻译结果为空";
        QTest::newRow("mymemory no data")
            << int(FakeTranslator::MyMemory) << QByteArray("{}") << "MyMemory 返回空或已达配额";
        QTest::newRow("mymemory length notice")
            << int(FakeTranslator::MyMemory)
            << QByteArray(R"({"responseData":{"translatedText":"query length limit exceeded"},"responseDetails":7})")
            << "MyMemory 返回空或已达配额";
        QTest::newRow("bing object") << int(FakeTranslator::Bing) << QByteArray("{}") << "必应翻译返回为空";
        QTest::newRow("bing empty array") << int(FakeTranslator::Bing) << QByteArray("[]") << "必应翻译返回为空";
        QTest::newRow("bing no translations")
            << int(FakeTranslator::Bing) << QByteArray("[{}]") << "必应翻译没有给出译文";
    }

    void engineReplyErrors()
    {
        QFETCH(int, service);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_fake.setRawReply(FakeTranslator::Service(service), body);
        QString reason = kUntouched;
        const QString result = askEngine(service, &reason);
        QCOMPARE(result, QString());
        QCOMPARE(reason, error);
    }

    void emptyBodiesAndStatuses_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("google 500") << int(FakeTranslator::Google) << 500 << "HTTP 500";
        QTest::newRow("mymemory 403") << int(FakeTranslator::MyMemory) << 403 << "HTTP 403";
        QTest::newRow("bing 401") << int(FakeTranslator::Bing) << 401 << "HTTP 401";
        QTest::newRow("google empty") << int(FakeTranslator::Google) << 200 << "谷歌翻译无法连接";
        QTest::newRow("mymemory empty") << int(FakeTranslator::MyMemory) << 200 << "MyMemory 无法连接";
        QTest::newRow("bing empty") << int(FakeTranslator::Bing) << 200 << "必应翻译请求失败（HTTP 200）";
    }

    void emptyBodiesAndStatuses()
    {
        QFETCH(int, service);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QByteArray path = service == FakeTranslator::Google     ? "/translate_a/single"
                                : service == FakeTranslator::MyMemory ? "/get"
                                                                      : "/translate";
        TestHttpServer other;
        other.setBody(path, QByteArray(), status);
        const char* key = service == FakeTranslator::Google     ? "googleTranslate"
                          : service == FakeTranslator::MyMemory ? "myMemory"
                                                                : "edgeTranslate";
        Endpoints::setBase(QLatin1String(key), other.baseUrl());
        QString reason;
        askEngine(service, &reason);
        m_fake.pointEndpoints();
        QCOMPARE(reason, error);
    }

    void googleJoinsItsSegments()
    {
        m_fake.setTranslation(QStringLiteral("One.\nTwo."), QStringLiteral("一。\n二。"));
        QString error = kUntouched;
        QCOMPARE(googleTranslate(QStringLiteral("One.\nTwo."), QStringLiteral("zh-CN"), &error),
                 QStringLiteral("一。\n二。"));
        QCOMPARE(error, kUntouched);
    }

    void engineNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("-3") << -3 << "自动（推荐）";
        QTest::newRow("0") << 0 << "自动（推荐）";
        QTest::newRow("1") << 1 << "谷歌";
        QTest::newRow("2") << 2 << "必应";
        QTest::newRow("3") << 3 << "MyMemory";
        QTest::newRow("9") << 9 << "MyMemory";
    }

    void engineNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(freeEngineName(index), name);
        QCOMPARE(freeEngineNames(), QStringList({"自动（推荐）", "谷歌", "必应", "MyMemory"}));
    }

private:
    TestHttpServer m_server;
    FakeTranslator m_fake{m_server};
    qint64 m_now = kStart;
    std::unique_ptr<TranslationService> m_service;
};

QTEST_GUILESS_MAIN(TranslationServiceTest)
#include "tst_translationservice.moc"

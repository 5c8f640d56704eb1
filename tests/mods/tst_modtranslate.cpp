#include "mods/FreeTranslators.h"
#include "mods/ModGlossary.h"
#include "mods/ModTranslate.h"

#include "ArchiveBuilder.h"
#include "FakeChatCompletions.h"
#include "FakeTranslator.h"
#include "TestHttpServer.h"
#include "app/Endpoints.h"
#include "app/Zip.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

Q_DECLARE_METATYPE(FakeChatCompletions::Reply)

namespace {

const QString kSecretKey = QStringLiteral("sk-secret-4242");
// Expected value meaning "the glossary's translation of the English text".
const QString kGlossary = QStringLiteral("<glossary>");

QByteArray langFile(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// A language file of count keys "key.000"… whose English texts are "Text <n>" with a tag.
QJsonObject numberedLang(int count, const QString& tag)
{
    QJsonObject object;
    for (int i = 0; i < count; ++i)
        object.insert(QStringLiteral("key.%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("%1 text %2").arg(tag).arg(i));
    return object;
}

// What the worker reported over one run.
struct RunRecord
{
    QStringList logs;
    QList<int> progress;
    ModTranslateReport finished;
    int finishedCount = 0;
    int settingsAsked = 0;
};

QJsonObject packLang(const QString& packPath, const QString& modId)
{
    QByteArray bytes;
    if (!readZipEntry(packPath, QStringLiteral("assets/%1/lang/zh_cn.json").arg(modId), &bytes, 1 << 20))
        return {};
    return QJsonDocument::fromJson(bytes).object();
}

// The user text of chat request i (the batch object it carried).
QJsonObject batchOf(const FakeChatCompletions& fake, int i)
{
    const QJsonArray messages = fake.requestJson(i).value(QStringLiteral("messages")).toArray();
    return QJsonDocument::fromJson(messages.last().toObject().value(QStringLiteral("content")).toString().toUtf8())
        .object();
}

TestHttpServer::Route routeOf(const FakeChatCompletions::Reply& reply)
{
    TestHttpServer::Route route;
    route.status = reply.status;
    route.body = reply.body;
    return route;
}

} // namespace

class ModTranslateTest : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    FakeChatCompletions m_chat{m_server};
    FakeTranslator m_free{m_server};
    std::unique_ptr<QTemporaryDir> m_dir;
    ModTranslateSettings m_settings;
    // Called with the number of the settings request (1 = first batch), before it is answered.
    std::function<void(int)> m_onSettings;

    QString modsDir() const { return m_dir->path() + "/game/mods"; }
    QString packsDir() const { return m_dir->path() + "/game/resourcepacks"; }

    void writeJar(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(modsDir());
        QFile file(modsDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeLangJar(const QString& name, const QString& modId, const QJsonObject& lang)
    {
        writeJar(name, ZipBuilder()
                           .deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n")
                           .deflated(QStringLiteral("assets/%1/lang/en_us.json").arg(modId).toUtf8(), langFile(lang))
                           .bytes());
    }

    ModTranslateJob job(const QStringList& jars) const
    {
        ModTranslateJob job;
        job.modsDir = modsDir();
        job.jars = jars;
        job.settings = m_settings;
        return job;
    }

    // Runs the worker on the test thread (the fakes answer from their own thread).
    RunRecord run(const ModTranslateJob& job, const std::function<void(const ModTranslateReport&)>& watch = {})
    {
        RunRecord record;
        translateAndPack(
            job,
            [&](const ModTranslateReport& report) {
                switch (report.kind) {
                case ModTranslateReport::Log:
                    record.logs.append(report.text);
                    break;
                case ModTranslateReport::Progress:
                    record.progress.append(report.value);
                    break;
                case ModTranslateReport::Finished:
                    record.finished = report;
                    ++record.finishedCount;
                    break;
                }
                if (watch)
                    watch(report);
            },
            [&] {
                ++record.settingsAsked;
                if (m_onSettings)
                    m_onSettings(record.settingsAsked);
                return m_settings;
            });
        return record;
    }

    QStringList packs() const { return QDir(packsDir()).entryList(QDir::Files, QDir::Name); }

    void useChat()
    {
        m_settings.aiTranslate = true;
        m_settings.aiBackend = 1;
        m_settings.aiEndpoint = m_server.baseUrl() + "/v1";
        m_settings.aiModel = QStringLiteral("test-model");
        m_settings.aiKey = kSecretKey;
    }

private slots:
    void initTestCase()
    {
        // The provider table reads its hosts once: DeepSeek's row points here.
        Endpoints::setBase(QStringLiteral("deepseek"), m_server.baseUrl());
        m_free.pointEndpoints();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = ModTranslateSettings();
        m_settings.gameDir = m_dir->path() + "/game";
        m_onSettings = nullptr;
        m_chat.serve("/v1/chat/completions");
        m_chat.setReplies({FakeChatCompletions::answer(QStringLiteral("{}"))});
        m_free.reset();
    }

    void glossaryPackKeepsJarOrderAndSkipsBadJars()
    {
        const QJsonObject alpha{{"item.alpha.sword", "Diamond Sword"},
                                {"tooltip.alpha.count", "%s Iron Ingots"},
                                {"misc.alpha.number", 5}};
        writeLangJar("a-alpha.jar", "alpha", alpha);
        writeJar("b-nolang.jar", ZipBuilder().deflated("assets/beta/textures/x.png", "png").bytes());
        writeJar("c-broken.jar", testPayload(3000, 7));
        writeLangJar("d-alpha-addon.jar", "alpha", QJsonObject{{"item.alpha.pick", "Stone Pickaxe"}});
        writeLangJar("e-evil.jar", "..", QJsonObject{{"k", "Stone"}});
        // Two mods in one jar: the first in the jar's own order counts, wrong case never.
        writeJar("f-two.jar", ZipBuilder()
                                  .deflated("Assets/case/lang/en_us.json", langFile({{"k", "Gold"}}))
                                  .deflated("assets/zeta/lang/en_us.json", langFile({{"k", "Redstone"}}))
                                  .deflated("assets/alpha/lang/en_us.json", langFile({{"k", "Gold"}}))
                                  .bytes());
        ZipBuilder::Entry badCrc;
        badCrc.name = "assets/crc/lang/en_us.json";
        badCrc.data = langFile({{"k", "Gold"}});
        badCrc.crcOverride = 1;
        writeJar("g-crc.jar", ZipBuilder().add(badCrc).bytes());
        writeLangJar("h-empty.jar", "empty", QJsonObject());
        writeJar("i-array.jar", ZipBuilder().stored("assets/arr/lang/en_us.json", "[\"Gold\"]").bytes());

        const QStringList jars = {"a-alpha.jar", "b-nolang.jar", "c-broken.jar", "d-alpha-addon.jar", "e-evil.jar",
                                  "f-two.jar",   "g-crc.jar",    "h-empty.jar",  "i-array.jar"};
        const RunRecord record = run(job(jars));

        QCOMPARE(record.progress, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(record.finishedCount, 1);
        QCOMPARE(record.settingsAsked, 0);
        const QStringList pack = packs();
        QCOMPARE(pack.size(), 1);
        QVERIFY2(pack.first().startsWith(QStringLiteral("VarnLauncher-汉化-")), qPrintable(pack.first()));
        const QString packPath = packsDir() + "/" + pack.first();
        QCOMPARE(record.finished.packPath, packPath);

        QCOMPARE(record.logs.size(), 10);
        QCOMPARE(record.logs.mid(0, 6), (QStringList{"已翻译 a-alpha.jar（3 条）", "跳过 b-nolang.jar：没有 en_us.json",
                                                     "跳过 c-broken.jar：没有 en_us.json",
                                                     "已翻译 d-alpha-addon.jar（1 条）", "跳过 e-evil.jar：模组 id 不合法",
                                                     "已翻译 f-two.jar（1 条）"}));
        QVERIFY2(record.logs.at(6).startsWith("跳过 g-crc.jar："), qPrintable(record.logs.at(6)));
        QVERIFY(record.logs.at(6) != "跳过 g-crc.jar：没有 en_us.json");
        QCOMPARE(record.logs.mid(7),
                 (QStringList{"跳过 h-empty.jar：语言文件为空", "跳过 i-array.jar：语言文件为空",
                              QStringLiteral("已生成 %1（3 个模组，已翻译 4/5 条）").arg(pack.first())}));
        QCOMPARE(record.finished.tone, ModTranslateReport::Success);
        QCOMPARE(record.finished.text, QStringLiteral("汉化资源包已生成：3 个模组，已翻译 4/5 条"));
        QVERIFY(record.finished.fillProgress);

        QCOMPARE(listZipEntries(packPath),
                 (QStringList{"pack.mcmeta", "assets/alpha/lang/zh_cn.json", "assets/alpha/lang/zh_cn.json",
                              "assets/zeta/lang/zh_cn.json"}));
        QByteArray meta;
        QVERIFY(readZipEntry(packPath, "pack.mcmeta", &meta, 1 << 20));
        const QJsonObject packObject = QJsonDocument::fromJson(meta).object().value("pack").toObject();
        QCOMPARE(packObject.value("pack_format").toInt(), 15);
        QCOMPARE(packObject.value("description").toString(), QStringLiteral("Varn Launcher 模组汉化"));

        const QJsonObject chinese = packLang(packPath, "alpha"); // the first of the two entries
        QCOMPARE(chinese.keys(), alpha.keys());
        QCOMPARE(chinese.value("item.alpha.sword").toString(), glossaryTranslate("Diamond Sword"));
        QVERIFY(chinese.value("item.alpha.sword").toString().contains(QStringLiteral("钻石")));
        QVERIFY(chinese.value("tooltip.alpha.count").toString().startsWith("%s "));
        QCOMPARE(chinese.value("misc.alpha.number").toString(), QString());
    }

    void nothingToPackWritesNothing()
    {
        writeJar("nolang.jar", ZipBuilder().deflated("fabric.mod.json", "{}").bytes());
        writeJar("broken.jar", "not a zip");
        const RunRecord record = run(job({"nolang.jar", "broken.jar"}));
        QCOMPARE(record.logs.last(), QStringLiteral("没有可打包的内容（跳过 2 个）"));
        QCOMPARE(record.finished.tone, ModTranslateReport::Warning);
        QCOMPARE(record.finished.text, QStringLiteral("这些模组里没有找到语言文件"));
        QVERIFY(!record.finished.fillProgress);
        QVERIFY(record.finished.packPath.isEmpty());
        QVERIFY(!QFileInfo::exists(packsDir()));
    }

    void writeFailureKeepsEarlierPacks()
    {
        writeLangJar("a.jar", "alpha", {{"k", "Stone"}});
        QDir().mkpath(m_settings.gameDir);
        // A file where the folder should be: the pack cannot be written.
        QFile blocker(packsDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("earlier");
        blocker.close();
        const RunRecord record = run(job({"a.jar"}));
        QVERIFY2(record.logs.last().startsWith(QStringLiteral("打包失败：")), qPrintable(record.logs.last()));
        QVERIFY(record.logs.last().size() > QStringLiteral("打包失败：").size());
        QCOMPARE(record.finished.tone, ModTranslateReport::Failure);
        QCOMPARE(record.finished.text, QStringLiteral("资源包写入失败"));
        QVERIFY(record.finished.fillProgress);
        QVERIFY(blocker.open(QIODevice::ReadOnly));
        QCOMPARE(blocker.readAll(), QByteArray("earlier"));
    }

    void secondRunOfAMinuteKeepsTheFirstPack()
    {
        writeLangJar("a.jar", "alpha", {{"k", "Stone"}});
        const RunRecord first = run(job({"a.jar"}));
        const RunRecord second = run(job({"a.jar"}));
        QVERIFY(!first.finished.packPath.isEmpty());
        QVERIFY(first.finished.packPath != second.finished.packPath);
        QCOMPARE(packs().size(), 2);
        QCOMPARE(listZipEntries(first.finished.packPath).size(), 2);
        QCOMPARE(listZipEntries(second.finished.packPath).size(), 2);
    }

    void newPackPathAvoidsTakenNames_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << "VarnLauncher-汉化-0307-0905.zip";
        QTest::newRow("taken once") << QStringList{"VarnLauncher-汉化-0307-0905.zip"}
                                    << "VarnLauncher-汉化-0307-0905-2.zip";
        QTest::newRow("taken twice") << QStringList{"VarnLauncher-汉化-0307-0905.zip", "VarnLauncher-汉化-0307-0905-2.zip"}
                                     << "VarnLauncher-汉化-0307-0905-3.zip";
        QTest::newRow("other minute") << QStringList{"VarnLauncher-汉化-0307-0904.zip"}
                                      << "VarnLauncher-汉化-0307-0905.zip";
    }

    void newPackPathAvoidsTakenNames()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QDir().mkpath(packsDir());
        for (const QString& name : taken) {
            QFile file(packsDir() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 59));
        QCOMPARE(newPackPath(packsDir(), now), packsDir() + "/" + expected);
    }

    void modIdMustBeAPlainName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "examplemod" << true;
        QTest::newRow("all allowed signs") << "my_mod-2.0" << true;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("three dots") << "..." << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("upper case") << "MyMod" << false;
        QTest::newRow("space") << "my mod" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("trailing line break") << "mod\n" << false;
        QTest::newRow("non-ASCII") << QStringLiteral("模组") << false;
    }

    void modIdMustBeAPlainName()
    {
        QFETCH(QString, id);
        QFETCH(bool, safe);
        QCOMPARE(isSafeModId(id), safe);
    }

    void hostileIdsStayOutOfThePack_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("parent") << QByteArray("assets/../lang/en_us.json");
        QTest::newRow("empty id") << QByteArray("assets//lang/en_us.json");
        QTest::newRow("backslashes") << QByteArray("assets/..\\..\\x/lang/en_us.json");
        QTest::newRow("upper case") << QByteArray("assets/Evil/lang/en_us.json");
    }

    void hostileIdsStayOutOfThePack()
    {
        QFETCH(QByteArray, entry);
        writeJar("evil.jar", ZipBuilder().deflated(entry, langFile({{"k", "Stone"}})).bytes());
        const RunRecord record = run(job({"evil.jar"}));
        QCOMPARE(record.logs.first(), QStringLiteral("跳过 evil.jar：模组 id 不合法"));
        QVERIFY(packs().isEmpty());
    }

    void placeholdersCompareAsMultisets_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<bool>("same");
        QTest::newRow("plain") << "Stone" << "石头" << true;
        QTest::newRow("string") << "%s Items" << "%s 个物品" << true;
        QTest::newRow("lost") << "%s Items" << "物品" << false;
        QTest::newRow("changed kind") << "%d Items" << "%s 个物品" << false;
        QTest::newRow("reordered") << "%s of %d" << "%d 个 %s" << true;
        QTest::newRow("doubled") << "%s" << "%s %s" << false;
        QTest::newRow("positional") << "%1$s hits %2$s" << "%2$s 被 %1$s 击中" << true;
        QTest::newRow("positional renumbered") << "%1$s hits %2$s" << "%1$s 击中 %1$s" << false;
        QTest::newRow("percent sign") << "100%% done" << "完成 100%%" << true;
        QTest::newRow("percent sign lost") << "%d%%" << "%d" << false;
        QTest::newRow("precision") << "%.1f hearts" << "%.1f 颗心" << true;
        QTest::newRow("braces") << "{0} left" << "剩余 {0}" << true;
        QTest::newRow("braces changed") << "{0} left" << "剩余 {1}" << false;
        QTest::newRow("bare percent") << "50% more" << "多 50%" << true;
    }

    void placeholdersCompareAsMultisets()
    {
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QFETCH(bool, same);
        QCOMPARE(samePlaceholders(english, chinese), same);
    }

    void codeFenceIsStripped_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("bare") << " {\"0\":\"a\"} \n" << "{\"0\":\"a\"}";
        QTest::newRow("language tag") << "```json\n{\"0\":\"a\"}\n```" << "{\"0\":\"a\"}";
        QTest::newRow("no tag, padded") << "\n  ```\n{}\n```  " << "{}";
        QTest::newRow("unclosed") << "```json\n{}" << "{}";
        QTest::newRow("one line") << "```{}```" << "```{}```";
    }

    void codeFenceIsStripped()
    {
        QFETCH(QString, reply);
        QFETCH(QString, stripped);
        QCOMPARE(stripCodeFence(reply), stripped);
    }

    void modeText_data()
    {
        QTest::addColumn<bool>("ai");
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("text");
        QTest::newRow("glossary") << false << 3 << "m" << "翻译模式：内置术语表（可在设置里开启模组智能汉化）";
        QTest::newRow("free") << true << 0 << "m" << QStringLiteral("翻译模式：自带免费（%1）").arg(freeEngineName(2));
        QTest::newRow("negative backend is free")
            << true << -4 << "m" << QStringLiteral("翻译模式：自带免费（%1）").arg(freeEngineName(2));
        QTest::newRow("provider, model as stored") << true << 3 << " deepseek-chat " << "翻译模式：DeepSeek（ deepseek-chat ）";
        QTest::newRow("backend clamped") << true << 42 << "qwen-plus" << "翻译模式：Qwen（qwen-plus）";
    }

    void modeText()
    {
        QFETCH(bool, ai);
        QFETCH(int, backend);
        QFETCH(QString, model);
        QFETCH(QString, text);
        ModTranslateSettings settings;
        settings.aiTranslate = ai;
        settings.aiBackend = backend;
        settings.freeEngine = 2;
        settings.aiModel = model;
        QCOMPARE(modTranslateModeText(settings), text);
    }

    void chatBatchesNameMembersByPositionAcrossBatches()
    {
        useChat();
        const QJsonObject english = numberedLang(120, "Big");
        writeLangJar("big.jar", "big", english);
        QList<FakeChatCompletions::Reply> replies;
        for (const auto& range : {qMakePair(0, 50), qMakePair(50, 100), qMakePair(100, 120)}) {
            QJsonObject answer;
            for (int i = range.first; i < range.second; ++i)
                answer.insert(QString::number(i), QStringLiteral("译文 %1").arg(i));
            replies.append(FakeChatCompletions::answer(QString::fromUtf8(QJsonDocument(answer).toJson())));
        }
        m_chat.setReplies(replies);
        // A model changed on the settings page counts from the next batch on.
        m_onSettings = [this](int asked) {
            if (asked == 3)
                m_settings.aiModel = QStringLiteral("other-model");
        };

        const RunRecord record = run(job({"big.jar"}));

        QCOMPARE(record.settingsAsked, 3);
        QCOMPARE(m_chat.requests().size(), 3);
        const QList<QPair<int, int>> ranges = {{0, 50}, {50, 100}, {100, 120}};
        for (int r = 0; r < 3; ++r) {
            const QJsonObject batch = batchOf(m_chat, r);
            QCOMPARE(batch.size(), ranges[r].second - ranges[r].first);
            for (int i = ranges[r].first; i < ranges[r].second; ++i)
                QCOMPARE(batch.value(QString::number(i)).toString(), QStringLiteral("Big text %1").arg(i));
            const QJsonObject body = m_chat.requestJson(r);
            QCOMPARE(body.value("model").toString(), r < 2 ? QString("test-model") : QString("other-model"));
            const QJsonArray messages = body.value("messages").toArray();
            QCOMPARE(messages.first().toObject().value("content").toString(), modTranslatePrompt());
            QCOMPARE(m_chat.requests().at(r).headers.value("authorization"), "Bearer " + kSecretKey.toUtf8());
        }
        const QJsonObject chinese = packLang(record.finished.packPath, "big");
        QCOMPARE(chinese.size(), 120);
        for (int i = 0; i < 120; ++i)
            QCOMPARE(chinese.value(QStringLiteral("key.%1").arg(i, 3, 10, QLatin1Char('0'))).toString(),
                     QStringLiteral("译文 %1").arg(i));
        QCOMPARE(record.logs,
                 (QStringList{"已翻译 big.jar（120 条）", QStringLiteral("已生成 %1（1 个模组，已翻译 120/120 条）")
                                                              .arg(QFileInfo(record.finished.packPath).fileName())}));
    }

    void chatRepliesFallBackPerEntry_data()
    {
        QTest::addColumn<FakeChatCompletions::Reply>("reply");
        QTest::addColumn<QStringList>("expected"); // kGlossary: the glossary's text of the English value
        QTest::addColumn<QString>("failureLog");   // empty: none

        // English, by position: 0 "Diamond", 1 "%s and %d Stone", 2 "Iron Sword".
        // When no entry comes from the model, nothing is packed (expected is empty).
        const QString notJson = QStringLiteral("  AI 回复不是 JSON 对象，回退到术语表");
        QTest::newRow("fenced with language tag")
            << FakeChatCompletions::answer("```json\n{\"0\":\"钻石\",\"1\":\"%d 和 %s 石头\",\"2\":\"铁剑\"}\n```")
            << QStringList{"钻石", "%d 和 %s 石头", "铁剑"} << QString();
        QTest::newRow("prose") << FakeChatCompletions::answer("Sure! Here are your translations.") << QStringList()
                               << notJson;
        QTest::newRow("array") << FakeChatCompletions::answer("[\"钻石\"]") << QStringList() << notJson;
        QTest::newRow("partial") << FakeChatCompletions::answer("{\"2\":\"铁剑\"}")
                                 << QStringList{kGlossary, kGlossary, "铁剑"} << QString();
        QTest::newRow("number, empty text, lost placeholder")
            << FakeChatCompletions::answer("{\"0\":7,\"1\":\"%s 和 石头\",\"2\":\"\"}") << QStringList()
            << QStringLiteral("  1 条译文的占位符与原文不符，回退到术语表");
        QTest::newRow("mangled placeholders, one good line")
            << FakeChatCompletions::answer("{\"0\":\"钻石\",\"1\":\"% s 和 ％d 石头\",\"2\":\"铁剑\"}")
            << QStringList{"钻石", kGlossary, "铁剑"} << QStringLiteral("  1 条译文的占位符与原文不符，回退到术语表");
        QTest::newRow("object member") << FakeChatCompletions::answer("{\"0\":{\"t\":\"钻石\"},\"1\":null,\"2\":\"铁剑\"}")
                                       << QStringList{kGlossary, kGlossary, "铁剑"} << QString();
        QTest::newRow("blank answer") << FakeChatCompletions::answer("  \n ") << QStringList()
                                      << "  AI 失败（服务没有返回内容），回退到术语表";
        FakeChatCompletions::Reply unauthorised;
        unauthorised.status = 401;
        unauthorised.body = "{\"error\":{\"message\":\"Incorrect API key provided: sk-secret-4242\"}}";
        QTest::newRow("401") << unauthorised << QStringList() << "  AI 失败（HTTP 401），回退到术语表";
        QTest::newRow("provider error echoing the key")
            << FakeChatCompletions::json(QJsonObject{{"error", "key sk-secret-4242 is over its quota"}})
            << QStringList() << "  AI 失败（key *** is over its quota），回退到术语表";
    }

    void chatRepliesFallBackPerEntry()
    {
        QFETCH(FakeChatCompletions::Reply, reply);
        QFETCH(QStringList, expected);
        QFETCH(QString, failureLog);
        useChat();
        const QStringList english = {"Diamond", "%s and %d Stone", "Iron Sword"};
        writeLangJar("m.jar", "m", {{"a", english[0]}, {"b", english[1]}, {"c", english[2]}});
        m_chat.setReply(reply);

        const RunRecord record = run(job({"m.jar"}));

        QCOMPARE(m_chat.requests().size(), 1);
        QCOMPARE(record.logs.size(), failureLog.isEmpty() ? 2 : 3);
        if (!failureLog.isEmpty())
            QCOMPARE(record.logs.first(), failureLog);
        for (const QString& line : record.logs)
            QVERIFY2(!line.contains(kSecretKey), qPrintable(line));
        if (expected.isEmpty()) {
            // Every entry fell back: a failure, not a pack of fallbacks passed off as a translation.
            QCOMPARE(record.finished.tone, ModTranslateReport::Failure);
            QCOMPARE(record.logs.last(), QStringLiteral("没有一条翻译成功（共 3 条），未生成资源包"));
            QVERIFY(packs().isEmpty());
            return;
        }
        QCOMPARE(record.finished.tone, ModTranslateReport::Success);
        const QJsonObject chinese = packLang(record.finished.packPath, "m");
        const QStringList keys = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            const QString want = expected[i] == kGlossary ? glossaryTranslate(english[i]) : expected[i];
            QCOMPARE(chinese.value(keys[i]).toString(), want);
        }
        const int fromModel =
            int(std::count_if(expected.begin(), expected.end(), [](const QString& text) { return text != kGlossary; }));
        QVERIFY2(record.finished.text.endsWith(QStringLiteral("已翻译 %1/3 条").arg(fromModel)),
                 qPrintable(record.finished.text));
    }

    void chatUsesTheProviderRowWhenEndpointAndModelAreEmpty()
    {
        m_settings.aiTranslate = true;
        m_settings.aiBackend = 3; // DeepSeek, pointed at the fake
        m_settings.aiEndpoint = QStringLiteral("  ");
        m_settings.aiModel.clear();
        m_chat.setReply(FakeChatCompletions::json(QJsonObject{{"error", QJsonObject{{"message", "no key"}}}}, 401));
        writeLangJar("a.jar", "a", numberedLang(60, "Row"));
        writeLangJar("b.jar", "b", numberedLang(3, "Row"));

        const RunRecord record = run(job({"a.jar", "b.jar"}));

        QCOMPARE(m_chat.requests().size(), 3);
        for (const TestHttpServer::Request& request : m_chat.requests()) {
            QCOMPARE(request.path, QByteArray("/v1/chat/completions"));
            QVERIFY(!request.headers.contains("authorization"));
        }
        QCOMPARE(m_chat.requestJson(0).value("model").toString(), QStringLiteral("deepseek-chat"));
        const QString failure = QStringLiteral("  AI 失败（HTTP 401），回退到术语表");
        QCOMPARE(record.logs.count(failure), 3);
        QCOMPARE(record.logs.mid(0, 3), (QStringList{failure, failure, "已翻译 a.jar（60 条）"}));
        QCOMPARE(record.finished.tone, ModTranslateReport::Failure);
        QVERIFY(packs().isEmpty());
    }

    void freeModeTranslatesInBatchesOfEight()
    {
        m_settings.aiTranslate = true;
        m_settings.aiBackend = 0;
        m_settings.freeEngine = 1; // Google
        // The engine chosen on the settings page counts from the next batch on.
        m_onSettings = [this](int asked) { m_settings.freeEngine = asked == 2 ? 3 : 1; };
        const QJsonObject english = numberedLang(20, "Free");
        writeLangJar("free.jar", "free", english);
        m_free.setTranslation("Free text 0", QStringLiteral("免费文本 0"));

        const RunRecord record = run(job({"free.jar"}));

        QCOMPARE(record.settingsAsked, 3);
        QStringList google;
        QStringList myMemory;
        for (int i = 0; i < 20; ++i)
            (i >= 8 && i < 16 ? myMemory : google).append(QStringLiteral("Free text %1").arg(i));
        QCOMPARE(m_free.texts(FakeTranslator::Google), google);
        QCOMPARE(m_free.texts(FakeTranslator::MyMemory), myMemory);
        const QJsonObject chinese = packLang(record.finished.packPath, "free");
        QCOMPARE(chinese.value("key.000").toString(), QStringLiteral("免费文本 0"));
        QCOMPARE(chinese.value("key.001").toString(), QStringLiteral("G:Free text 1"));
        QCOMPARE(chinese.value("key.009").toString(), QStringLiteral("M:Free text 9"));
        QCOMPARE(chinese.value("key.019").toString(), QStringLiteral("G:Free text 19"));
    }

    void cancelledRunWritesNothing_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<int>("cancelAtRequest"); // 0: none
        QTest::addColumn<QString>("cancelAfterLog"); // empty: none
        QTest::addColumn<bool>("cancelBeforeStart");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("logs");
        QTest::newRow("before the first jar") << false << 0 << QString() << true << 0 << QStringList{"已取消"};
        QTest::newRow("during the first jar's only request")
            << true << 1 << QString() << false << 1 << QStringList{"已翻译 a.jar（3 条）", "已取消"};
        QTest::newRow("during the last request of the last jar")
            << true << 3 << QString() << false << 3
            << QStringList{"已翻译 a.jar（3 条）", "已翻译 b.jar（60 条）", "已取消"};
        QTest::newRow("while the last jar is translated (glossary)")
            << false << 0 << "已翻译 b.jar（60 条）" << false << 0
            << QStringList{"已翻译 a.jar（3 条）", "已翻译 b.jar（60 条）", "已取消"};
    }

    void cancelledRunWritesNothing()
    {
        QFETCH(bool, chat);
        QFETCH(int, cancelAtRequest);
        QFETCH(QString, cancelAfterLog);
        QFETCH(bool, cancelBeforeStart);
        QFETCH(int, requests);
        QFETCH(QStringList, logs);
        if (chat)
            useChat();
        writeLangJar("a.jar", "a", numberedLang(3, "Jar A"));
        writeLangJar("b.jar", "b", numberedLang(60, "Jar B"));
        ModTranslateJob runJob = job({"a.jar", "b.jar"});
        std::shared_ptr<std::atomic<bool>> cancelled = runJob.cancelled;
        cancelled->store(cancelBeforeStart);
        auto served = std::make_shared<std::atomic<int>>(0);
        m_server.setHandler("/v1/chat/completions", [=](const TestHttpServer::Request&) {
            // The player closes the dialog while this request is under way.
            if (++*served == cancelAtRequest)
                cancelled->store(true);
            return routeOf(FakeChatCompletions::answer("{}"));
        });

        const RunRecord record = run(runJob, [&](const ModTranslateReport& report) {
            if (report.kind == ModTranslateReport::Log && report.text == cancelAfterLog)
                cancelled->store(true);
        });

        QCOMPARE(served->load(), requests);
        QCOMPARE(record.logs, logs);
        QCOMPARE(record.finishedCount, 1);
        QCOMPARE(record.finished.tone, ModTranslateReport::NoToast);
        QVERIFY(record.finished.packPath.isEmpty());
        QVERIFY(packs().isEmpty());
    }

    // Both roads share one placeholder check: a free translation that mangles
    // a placeholder keeps the English text, and the run says how many did.
    void freeModeKeepsEnglishForMangledPlaceholders()
    {
        m_settings.aiTranslate = true;
        m_settings.aiBackend = 0;
        m_settings.freeEngine = 1; // Google
        m_free.setMangling(true);
        const QJsonObject english{{"a", "Diamond"},
                                  {"b", "%s Iron Ingots"},
                                  {"c", "%d hearts"},
                                  {"d", "%1$s hits %2$s"},
                                  {"e", "100%% done"}};
        writeLangJar("fmt.jar", "fmt", english);

        const RunRecord record = run(job({"fmt.jar"}));

        const QJsonObject chinese = packLang(record.finished.packPath, "fmt");
        QCOMPARE(chinese.value("a").toString(), QStringLiteral("G:Diamond"));
        for (const char* key : {"b", "c", "d"})
            QCOMPARE(chinese.value(QLatin1String(key)).toString(), english.value(QLatin1String(key)).toString());
        QCOMPARE(chinese.value("e").toString(), QStringLiteral("G:100%% done"));
        QVERIFY(record.logs.contains(QStringLiteral("  3 条译文的占位符与原文不符，保留英文")));
        QCOMPARE(record.finished.text, QStringLiteral("汉化资源包已生成：1 个模组，已翻译 2/5 条"));
    }

    // Last: the failures leave the free engines backed off for the rest of the process.
    void freeModeFailsWhenEveryEngineFails()
    {
        m_settings.aiTranslate = true;
        m_settings.aiBackend = 0;
        m_settings.freeEngine = 0;
        for (FakeTranslator::Service service :
             {FakeTranslator::Google, FakeTranslator::MyMemory, FakeTranslator::Token, FakeTranslator::Bing})
            m_free.setFailure(service, 503);
        writeLangJar("down.jar", "down", {{"k", "Unreachable text"}});
        const RunRecord record = run(job({"down.jar"}));
        QCOMPARE(record.logs.size(), 3);
        QVERIFY2(record.logs.first().startsWith(QStringLiteral("  免费翻译失败 1 条（")),
                 qPrintable(record.logs.first()));
        QCOMPARE(record.logs.last(), QStringLiteral("没有一条翻译成功（共 1 条），未生成资源包"));
        QCOMPARE(record.finished.tone, ModTranslateReport::Failure);
        QCOMPARE(record.finished.text, QStringLiteral("翻译失败：没有一条翻译成功"));
        QVERIFY(packs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ModTranslateTest)
#include "tst_modtranslate.moc"

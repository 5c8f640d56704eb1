/*
 * Checks which requests ModManager sends to the Modrinth service and how it turns the answers into
 * hits, files and version lists. init() fills a fake service with three projects, a test then
 * calls ModManager, and the fake's request log is compared with the expected parameters. Searches
 * and fetchVersions() answer later through signals, while listVersions() and the parsers return
 * their result directly. Tasks run on the global thread pool, so settleTasks() has to drain it
 * before the service goes away or before a test may claim that no further signal comes.
 */
#include "ModService.h"

#include "app/Endpoints.h"
#include "mods/ModManager.h"
#include "mods/ModrinthApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <QThreadPool>

namespace {

// The id also serves as version number, file name and content, so "sod-120" brings sod-120.jar and
// one id is enough to recognise a version in a result.
FakeModrinth::Version version(const QString& id, const QString& project, const QStringList& games,
                              const QStringList& loaders)
{
    FakeModrinth::Version v;
    v.id = id;
    v.projectId = project;
    v.number = id;
    v.gameVersions = games;
    v.loaders = loaders;
    v.files = {{id + QStringLiteral(".jar"), id.toUtf8(), true}};
    return v;
}

// Lets every pool task finish and delivers what it queued.
void settleTasks()
{
    // This blocks the calling thread, so results queued for it are still undelivered when it
    // returns and need the event passes below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A second pass picks up events that were posted while the first one was being handled.
    QCoreApplication::processEvents();
}

} // namespace

class ModrinthTest : public QObject
{
    Q_OBJECT

private:
    // Replaced for each data row, which is what allows the tests to expect an exact number of
    // logged requests.
    std::unique_ptr<ModService> m_env;

private slots:
    void initTestCase() { registerModMetaTypes(); }

    void init()
    {
        m_env.reset(new ModService);
        FakeModrinth::Project sodium;
        // Id and slug differ for this project: versions are attached by id, while the tests ask
        // for "sodium".
        sodium.id = QStringLiteral("AANobbMI");
        sodium.slug = QStringLiteral("sodium");
        sodium.title = QStringLiteral("Sodium");
        sodium.categories = QStringList{QStringLiteral("fabric"), QStringLiteral("optimization")};
        sodium.color = 4372867; // a number: no colour text
        sodium.downloads = 1234.9;
        m_env->fake.addProject(sodium);
        FakeModrinth::Project old;
        old.id = QStringLiteral("OLD00001");
        old.slug = QStringLiteral("oldmod");
        old.title = QStringLiteral("Old Mod");
        m_env->fake.addProject(old);
        FakeModrinth::Project shader;
        shader.id = QStringLiteral("SHADER01");
        shader.slug = QStringLiteral("glow");
        shader.type = QStringLiteral("shader");
        m_env->fake.addProject(shader);
        // Sodium has one version for each of two game versions. "oldmod" has only a forge version
        // for 1.19.2, so a filter for 1.20.1 finds nothing there and forces the fallback.
        m_env->fake.addVersion(version("sod-120", "AANobbMI", {"1.20.1"}, {"fabric"}));
        m_env->fake.addVersion(version("sod-119", "AANobbMI", {"1.19.2"}, {"fabric", "quilt"}));
        m_env->fake.addVersion(version("old-119", "OLD00001", {"1.19.2"}, {"forge"}));
        m_env->fake.addVersion(version("glow-1", "SHADER01", {"1.20.1"}, {"iris"}));
    }

    void cleanup()
    {
        // Tasks may still be talking to the service, so they have to end before it is destroyed.
        settleTasks();
        m_env.reset();
    }

    // What one search sends: parameters in order, the sort index and the compact facets.
    void searchRequest_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QString>("index");
        // Compared as text, so spacing and the order of the conditions count too.
        QTest::addColumn<QString>("facets");
        // Each condition sits in an inner list of its own, which makes Modrinth require all of
        // them together.
        QTest::newRow("fabric mod for 1.20.1") << "sodium" << "mod" << "1.20.1" << "fabric" << "relevance"
                                               << "[[\"project_type:mod\"],[\"versions:1.20.1\"],[\"categories:fabric\"]]";
        // Only mods and modpacks send their loader as a category. For a resource pack the fabric
        // filter is left out and the game version stays.
        QTest::newRow("resource pack with the same filter")
            << "sodium" << "resourcepack" << "1.20.1" << "fabric" << "relevance"
            << "[[\"project_type:resourcepack\"],[\"versions:1.20.1\"]]";
        QTest::newRow("resource pack with a loader only") << "" << "resourcepack" << "" << "fabric" << "downloads"
                                                          << "[[\"project_type:resourcepack\"]]";
        // Without search text there is nothing to rank by relevance, so the index switches to
        // downloads.
        QTest::newRow("empty query sorts by downloads") << "" << "mod" << "" << "" << "downloads"
                                                        << "[[\"project_type:mod\"]]";
        // The version text is passed on unchanged, with no demand that it begins with "1.".
        QTest::newRow("new-style game version") << "" << "mod" << "26.3" << "" << "downloads"
                                                << "[[\"project_type:mod\"],[\"versions:26.3\"]]";
        QTest::newRow("modpack keeps its loader") << "pack" << "modpack" << "" << "quilt" << "relevance"
                                                  << "[[\"project_type:modpack\"],[\"categories:quilt\"]]";
        QTest::newRow("shader drops the loader") << "" << "shader" << "1.20.1" << "iris" << "downloads"
                                                 << "[[\"project_type:shader\"],[\"versions:1.20.1\"]]";
        QTest::newRow("data pack") << "x y" << "datapack" << "" << "fabric" << "relevance"
                                   << "[[\"project_type:datapack\"]]";
        // A plus sign left unescaped in a query could be read as a space, and a bare percent sign
        // as the start of an escape. The text has to reach the service as typed.
        QTest::newRow("plus and percent reach the service") << "c++ 100%" << "mod" << "" << "" << "relevance"
                                                            << "[[\"project_type:mod\"]]";
    }
    void searchRequest()
    {
        QFETCH(QString, query);
        QFETCH(QString, kind);
        QFETCH(QString, gameVersion);
        QFETCH(QString, loader);
        QFETCH(QString, index);
        QFETCH(QString, facets);

        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::searchFinished);
        // Offset 20 comes before limit 10. The two values differ so that swapping them fails the
        // checks below.
        manager.search(query, 20, 10, kind, ModFilter{gameVersion, loader});
        QVERIFY(finished.wait());

        const QList<FakeModrinth::Logged> sent = m_env->fake.requests(QStringLiteral("/v2/search"));
        QCOMPARE(sent.size(), 1);
        const FakeModrinth::Logged& request = sent.first();
        // The order of the parameters is fixed as well, not only their presence.
        QCOMPARE(request.paramNames(), QStringList({"query", "limit", "offset", "index", "facets"}));
        QCOMPARE(request.param("query"), query);
        QCOMPARE(request.param("limit"), QStringLiteral("10"));
        QCOMPARE(request.param("offset"), QStringLiteral("20"));
        QCOMPARE(request.param("index"), index);
        QCOMPARE(request.param("facets"), facets);
        qInfo("%s search facets %s", qPrintable(kind), qPrintable(request.param("facets")));
    }

    // An empty search for mods on 1.20.1 leaves only Sodium: Old Mod has no version for 1.20.1 and
    // "glow" is a shader.
    void searchResults()
    {
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::searchFinished);
        manager.search(QString(), 0, 20, QStringLiteral("mod"), ModFilter{QStringLiteral("1.20.1"), QString()});
        QVERIFY(finished.wait());
        const auto hits = finished.first().at(0).value<QList<ModHit>>();
        // The second argument is the total number of hits, which is separate from the size of the
        // list.
        QCOMPARE(finished.first().at(1).toInt(), 1);
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().slug, QStringLiteral("sodium"));
        QCOMPARE(hits.first().categories, QStringList({"fabric", "optimization"}));
    }

    void searchFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notJson");
        QTest::addColumn<QString>("error"); // empty: searchFinished with no hits
        QTest::newRow("server error") << 503 << false << "HTTP 503";
        // A reply with status 200 whose body cannot be parsed counts as a search without hits, not
        // as a failure.
        QTest::newRow("body that is not JSON") << 200 << true << "";
    }
    void searchFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, notJson);
        QFETCH(QString, error);
        FakeModrinth::Fault fault;
        fault.status = status;
        fault.notJson = notJson;
        // The fault must be in place before the search is sent.
        m_env->fake.setFault(QStringLiteral("/v2/search"), fault);

        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::searchFinished);
        QSignalSpy failed(&manager, &ModManager::searchFailed);
        manager.search(QStringLiteral("a"), 0, 20, QStringLiteral("mod"), ModFilter());
        // Which of the two signals comes depends on the row, and waiting for the wrong one would
        // run into its timeout. Polling the sum accepts either and rejects both together.
        QTRY_COMPARE(finished.count() + failed.count(), 1);
        if (error.isEmpty()) {
            QCOMPARE(finished.first().at(0).value<QList<ModHit>>().size(), 0);
            QCOMPARE(finished.first().at(1).toInt(), 0);
        } else {
            QCOMPARE(failed.first().at(0).toString(), error);
        }
    }

    void hitParsing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("color");
        QTest::addColumn<qint64>("downloads");
        QTest::addColumn<QStringList>("categories");
        QTest::newRow("full") << QByteArray("{\"project_id\":\"p\",\"title\":\"T\",\"color\":\"#aabbcc\",\"downloads\":12,\n"
"                                 \"display_categories\":[\"fabric\",\"magic\"]}")
                              << "T" << "#aabbcc" << qint64(12) << QStringList({"fabric", "magic"});
        // A colour is taken over only when it is text; a number leaves it empty.
        QTest::newRow("numeric colour") << QByteArray("{\"title\":\"T\",\"color\":1193046}") << "T" << "" << qint64(0)
                                        << QStringList();
        // The count exceeds 32 bits and has a fraction: 9876543210.75 must become 9876543210, cut
        // off and not rounded up.
        QTest::newRow("null colour, fractional downloads")
            << QByteArray("{\"color\":null,\"downloads\":9876543210.75}") << "" << "" << qint64(9876543210)
            << QStringList();
        // Missing fields give empty values and a count of zero instead of an error.
        QTest::newRow("nothing at all") << QByteArray("{}") << "" << "" << qint64(0) << QStringList();
    }
    void hitParsing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, color);
        QFETCH(qint64, downloads);
        QFETCH(QStringList, categories);
        const ModHit hit = parseHit(QJsonDocument::fromJson(json).object());
        QCOMPARE(hit.title, title);
        QCOMPARE(hit.color, color);
        // QString treats null and empty as equal, so QCOMPARE cannot tell them apart. A null
        // colour is accepted only where no colour is expected.
        QVERIFY(!hit.color.isNull() || color.isEmpty());
        QCOMPARE(hit.downloads, downloads);
        QCOMPARE(hit.categories, categories);
        // A missing slug stays empty and is not filled from another field, such as the project_id
        // in the first row.
        QVERIFY(hit.slug.isEmpty() || json.contains("slug"));
    }

    void primaryFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sha1");
        QTest::addColumn<qint64>("size");
        // The primary mark outweighs the order of the list.
        QTest::newRow("second file is primary")
            << QByteArray("{\"project_id\":\"P\",\"files\":[{\"filename\":\"a.jar\",\"url\":\"https://x/a\"},\n"
"                {\"filename\":\"b.jar\",\"url\":\"https://x/b\",\"primary\":true,\"size\":42,\"hashes\":{\"sha1\":\"ab12\"}}]}")
            << true << "b.jar" << "ab12" << qint64(42);
        // The first file is also used when it says outright that it is not primary. Without size
        // and hashes in the JSON the size is -1, meaning unknown, and the sha1 is empty.
        QTest::newRow("none primary takes the first")
            << QByteArray("{\"project_id\":\"P\",\"files\":[{\"filename\":\"a.jar\",\"url\":\"https://x/a\",\"primary\":false},\n"
"                {\"filename\":\"b.jar\",\"url\":\"https://x/b\"}]}")
            << true << "a.jar" << "" << qint64(-1);
        QTest::newRow("no files") << QByteArray("{\"project_id\":\"P\",\"files\":[]}") << false << "" << "" << qint64(-1);
        // The result is false but the file name is already filled in, so callers must go by the
        // return value and not by the name.
        QTest::newRow("missing url") << QByteArray("{\"project_id\":\"P\",\"files\":[{\"filename\":\"a.jar\",\"primary\":true}]}")
                                     << false << "a.jar" << "" << qint64(-1);
    }
    void primaryFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QString, fileName);
        QFETCH(QString, sha1);
        QFETCH(qint64, size);
        ModFile file;
        QString projectId;
        QCOMPARE(ModManager::parsePrimaryFile(QJsonDocument::fromJson(json).object(), &file, &projectId), ok);
        QCOMPARE(file.fileName, fileName);
        QCOMPARE(file.sha1, sha1);
        QCOMPARE(file.size, size);
        // Without a file the project id is left unchecked, so callers should not count on it in
        // that case.
        if (!fileName.isEmpty())
            QCOMPARE(projectId, QStringLiteral("P"));
    }

    // The version list: filtered first, the whole list when the filter finds nothing.
    void versionList_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QString>("loader");
        QTest::addColumn<bool>("noFilter");
        QTest::addColumn<QString>("failFirstQuery"); // "status": the filtered request answers it
        QTest::addColumn<QStringList>("ids");
        // The success of the last request sent, not of the filtered one.
        QTest::addColumn<bool>("ok");
        // True once the filter has been given up, even if the unfiltered request then fails.
        QTest::addColumn<bool>("unfiltered");
        QTest::addColumn<QStringList>("queries"); // the parameters of each request sent
        QTest::newRow("filter matches") << "sodium" << "1.20.1" << "fabric" << false << "" << QStringList({"sod-120"})
                                        << true << false
                                        << QStringList({"game_versions=[\"1.20.1\"]&loaders=[\"fabric\"]"});
        // No version fits 26.3, so the filter is sent first and the whole list is fetched
        // afterwards. The empty text stands for that request without parameters.
        QTest::newRow("new-style version is sent") << "sodium" << "26.3" << "" << false << ""
                                                   << QStringList({"sod-120", "sod-119"}) << true << true
                                                   << QStringList({"game_versions=[\"26.3\"]", ""});
        QTest::newRow("nothing for the filter falls back")
            << "oldmod" << "1.20.1" << "fabric" << false << "" << QStringList({"old-119"}) << true << true
            << QStringList({"game_versions=[\"1.20.1\"]&loaders=[\"fabric\"]", ""});
        // A failed request is tried once more, and a failed filtered query still leads to the
        // unfiltered one. That makes four requests: two with the filter and two without.
        QTest::newRow("service down, each request tried twice")
            << "sodium" << "1.20.1" << "" << false << "500" << QStringList() << false << true
            << QStringList({"game_versions=[\"1.20.1\"]", "game_versions=[\"1.20.1\"]", "", ""});
        // With noFilter set the given filter is never sent. Nothing was given up on the way, so
        // unfiltered stays false although the list is complete.
        QTest::newRow("shader list has no parameters") << "glow" << "1.16.5" << "iris" << true << ""
                                                       << QStringList({"glow-1"}) << true << false
                                                       << QStringList({""});
        // The two requests are the first try and its repeat. There was no filter to drop, so no
        // fallback follows.
        QTest::newRow("unknown project") << "nope" << "" << "" << false << "" << QStringList() << false << false
                                         << QStringList({"", ""});
    }
    void versionList()
    {
        QFETCH(QString, project);
        QFETCH(QString, gameVersion);
        QFETCH(QString, loader);
        QFETCH(bool, noFilter);
        QFETCH(QString, failFirstQuery);
        QFETCH(QStringList, ids);
        QFETCH(bool, ok);
        QFETCH(bool, unfiltered);
        QFETCH(QStringList, queries);
        const QString path = QStringLiteral("/v2/project/%1/version").arg(project);
        if (!failFirstQuery.isEmpty()) {
            FakeModrinth::Fault fault;
            fault.status = failFirstQuery.toInt();
            m_env->fake.setFault(path, fault); // every request fails: ok is false
        }
        // Both flags start as the opposite of what is expected, so the test fails if
        // listVersions() leaves one of them unset.
        bool gotOk = !ok;
        bool gotUnfiltered = !unfiltered;
        const QJsonArray list = ModManager::listVersions(project, noFilter, ModFilter{gameVersion, loader}, &gotOk,
                                                         &gotUnfiltered);
        QStringList gotIds;
        for (const QJsonValue& v : list)
            gotIds << v.toObject().value(QStringLiteral("id")).toString();
        // The order counts too: the versions must come in the order the service lists them.
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotOk, ok);
        QCOMPARE(gotUnfiltered, unfiltered);
        QStringList sent;
        // Rebuilds each request as "name=value" pairs joined by "&". A request without parameters
        // becomes an empty text, which still counts as an entry.
        for (const FakeModrinth::Logged& request : m_env->fake.requests(path)) {
            QStringList pairs;
            for (const auto& p : request.params)
                pairs << p.first + QLatin1Char('=') + p.second;
            sent << pairs.join(QLatin1Char('&'));
        }
        QCOMPARE(sent, queries);
    }

    // A failed filtered request followed by a good unfiltered one: ok is the last one's.
    void versionListOkFromLastRequest()
    {
        // Both attempts of the filtered request fail, the unfiltered one answers.
        FakeModrinth::Fault flaky;
        // Two failures use up both tries of the filtered query, so the third request is the first
        // to succeed.
        flaky.failFirst = 2;
        m_env->fake.setFault(QStringLiteral("/v2/project/oldmod/version"), flaky);
        bool ok = false;
        const QJsonArray list =
            ModManager::listVersions(QStringLiteral("oldmod"), false, ModFilter{QStringLiteral("1.20.1"), {}}, &ok);
        QVERIFY(ok);
        QCOMPARE(list.size(), 1);
    }

    // The signal form of listVersions(): the project arrives as it was passed in, here the slug,
    // followed by the list.
    void fetchVersionsSignal()
    {
        ModManager manager;
        QSignalSpy ready(&manager, &ModManager::versionsReady);
        manager.fetchVersions(QStringLiteral("oldmod"), ModFilter{QStringLiteral("1.20.1"), QStringLiteral("fabric")},
                              false);
        QVERIFY(ready.wait());
        QCOMPARE(ready.first().at(0).toString(), QStringLiteral("oldmod"));
        QCOMPARE(ready.first().at(1).toJsonArray().size(), 1); // the unfiltered fallback
    }

    // Replies that overtake each other: only the latest search is reported.
    void staleSearchIsDropped()
    {
        FakeModrinth::Fault slow;
        // Long enough for the second search to be sent and answered while the first is still
        // waiting.
        slow.delayMs = 400;
        m_env->fake.setFault(QStringLiteral("/v2/search"), slow);
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::searchFinished);
        manager.search(QStringLiteral("old"), 0, 20, QStringLiteral("mod"), ModFilter());
        // The first request has to reach the fake before the fault is cleared, otherwise it might
        // be answered at once and the replies would not overtake each other.
        QTRY_COMPARE(m_env->fake.requests(QStringLiteral("/v2/search")).size(), 1);
        m_env->fake.setFault(QStringLiteral("/v2/search"), FakeModrinth::Fault());
        manager.search(QStringLiteral("sodium"), 0, 20, QStringLiteral("mod"), ModFilter());
        QVERIFY(finished.wait());
        settleTasks(); // the slow reply has arrived and been dropped
        // Counted only after the slow task has ended. Checked earlier, a late second signal would
        // go unnoticed.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).value<QList<ModHit>>().first().slug, QStringLiteral("sodium"));
    }

    // Both requests name the same project and differ only in the filter, so comparing the project
    // would not be enough to recognise the old reply.
    void staleVersionListIsDropped()
    {
        const QString path = QStringLiteral("/v2/project/sodium/version");
        FakeModrinth::Fault slow;
        slow.delayMs = 400;
        m_env->fake.setFault(path, slow);
        ModManager manager;
        QSignalSpy ready(&manager, &ModManager::versionsReady);
        manager.fetchVersions(QStringLiteral("sodium"), ModFilter{QStringLiteral("1.19.2"), QString()}, false);
        // As with the searches, the slow request must have arrived before the delay is taken away.
        QTRY_COMPARE(m_env->fake.requests(path).size(), 1);
        m_env->fake.setFault(path, FakeModrinth::Fault());
        manager.fetchVersions(QStringLiteral("sodium"), ModFilter{QStringLiteral("1.20.1"), QString()}, false);
        QVERIFY(ready.wait());
        settleTasks();
        QCOMPARE(ready.count(), 1);
        const QJsonArray versions = ready.first().at(1).toJsonArray();
        QCOMPARE(versions.size(), 1);
        // The filters lead to different versions: the dropped request for 1.19.2 would have given
        // sod-119.
        QCOMPARE(versions.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("sod-120"));
    }
};

QTEST_MAIN(ModrinthTest)
#include "tst_modrinth.moc"

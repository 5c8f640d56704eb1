/*
 * Installs mods through ModManager against a local fake Modrinth service and checks the reported
 * counts, the stage texts and the files left in the game directory. A scenario is built in two
 * steps: addMod() fills the shared m_version, the scenario may still edit it, and publish() then
 * hands it to the fake. This has to happen before the install that uses it starts. graphs() picks
 * a scenario by name, turns its call text into a ModManager call through start() and waits for
 * installFinished. The other tests look at refusals, repeated installs, thread counts, file names
 * and replies without end.
 */
#include "ArchiveBuilder.h"
#include "ModService.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadQueue.h"
#include "mods/ContentFiles.h"
#include "mods/ModManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <QThreadPool>

namespace {

using Dependency = FakeModrinth::Dependency;

// Leaves the version id null, so the installer has to choose a version of the project itself. The
// dependency type keeps its default, which the graph rows expect to be followed.
Dependency onProject(const QString& project)
{
    return Dependency{QString(), project};
}

// Leaves the project null, so the project behind the version is known only once that version has
// been looked up.
Dependency onVersion(const QString& version)
{
    return Dependency{version, QString()};
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so no row
// sees the projects, files or logged requests of another.
class ModInstallTest : public QObject
{
    Q_OBJECT

private:
    // Holds both the fake service and the game directory that installs write to.
    std::unique_ptr<ModService> m_env;

    // A project (id = slug) with one version "<id>-v1" whose primary file is `file`.
    FakeModrinth::Version& addMod(const QString& id, const QString& file, const QList<Dependency>& dependencies = {},
                                  const QStringList& loaders = {"fabric"}, const QString& type = "mod")
    {
        FakeModrinth::Project project;
        project.id = project.slug = id;
        // The title differs from the id on purpose: project "a" is titled "A", which lets the
        // tests tell which of the two a signal or queue title carries.
        project.title = id.toUpper();
        project.type = type;
        m_env->fake.addProject(project);
        // Start from a blank version, otherwise a URL, hash setting or game version edited for the
        // previous mod would carry over into this one.
        m_version = FakeModrinth::Version();
        m_version.id = id + QStringLiteral("-v1");
        m_version.projectId = id;
        m_version.number = QStringLiteral("1.0");
        m_version.gameVersions = QStringList{QStringLiteral("1.20.1")};
        m_version.loaders = loaders;
        // The content follows from the id, "a" giving "a bytes", so two mods that share a file
        // name still have different content.
        m_version.files = {{file, (id + QStringLiteral(" bytes")).toUtf8(), true}};
        m_version.dependencies = dependencies;
        return m_version;
    }
    // m_version keeps its values afterwards. Changing its id and publishing again gives one
    // project a second version with the same dependencies.
    void publish() { m_env->fake.addVersion(m_version); }
    FakeModrinth::Version m_version;

    // The names must match the rows of graphs_data() exactly. A name without a branch adds nothing
    // and raises no error here.
    void buildScenario(const QString& name)
    {
        if (name == QLatin1String("cycle")) {
            // Each project requires the other, so the walk can end only by skipping projects it
            // has already met.
            addMod("a", "a.jar", {onProject("b")});
            publish();
            addMod("b", "b.jar", {onProject("a")});
            publish();
        } else if (name == QLatin1String("chain")) {
            // c0 requires c1 and so on up to c5, which requires nothing. With c0 as the first
            // level, c4 is the fifth, so c5 is published but must not be installed.
            for (int i = 0; i < 6; ++i) {
                addMod(QStringLiteral("c%1").arg(i), QStringLiteral("c%1.jar").arg(i),
                       i < 5 ? QList<Dependency>{onProject(QStringLiteral("c%1").arg(i + 1))} : QList<Dependency>{});
                publish();
            }
        } else if (name == QLatin1String("two versions of one project")) {
            // Both ids belong to project "lib". lib-old is named first here but published second,
            // so the row shows that the order of the dependency list decides, not the order of
            // publishing.
            addMod("a", "a.jar", {onVersion("lib-old"), onVersion("lib-new")});
            publish();
            addMod("lib", "lib-new.jar");
            m_version.id = QStringLiteral("lib-new");
            publish();
            m_version.id = QStringLiteral("lib-old");
            m_version.files.first().name = QStringLiteral("lib-old.jar");
            publish();
        } else if (name == QLatin1String("two files with one name")) {
            // Both projects want mods/same.jar. The requested project "a" is reached first and its
            // file stays.
            addMod("a", "same.jar", {onProject("b")});
            publish();
            addMod("b", "same.jar");
            publish();
        } else if (name == QLatin1String("null version id")) {
            // The version id is the four-letter text "null", not a missing value, and must not be
            // looked up as a version. Project "c" behind it shows that the walk carries on
            // afterwards.
            addMod("a", "a.jar", {Dependency{QStringLiteral("null"), QStringLiteral("b")}, onProject("c")});
            publish();
            addMod("b", "b.jar");
            publish();
            addMod("c", "c.jar");
            publish();
        } else if (name == QLatin1String("optional and embedded are ignored")) {
            // "b" and "c" are both published and installable, so only the dependency type can keep
            // them out.
            addMod("a", "a.jar",
                   {Dependency{QString(), QStringLiteral("b"), QStringLiteral("optional")},
                    Dependency{QString(), QStringLiteral("c"), QStringLiteral("embedded")}});
            publish();
            addMod("b", "b.jar");
            publish();
            addMod("c", "c.jar");
            publish();
        } else if (name == QLatin1String("shader with a filter")) {
            // The version fits only 1.21.4 while one row asks for 1.16.5. A fallback to the
            // unfiltered list would find the file too, which is why shaderListIsUnfiltered() looks
            // at the request itself.
            addMod("glow", "glow-2.zip", {}, {"iris"}, "shader");
            m_version.gameVersions = QStringList{QStringLiteral("1.21.4")};
            publish();
        } else if (name == QLatin1String("modpack file stops the walk")) {
            addMod("pack", "pack.mrpack", {onProject("b")}, {"fabric"}, "modpack");
            // The pack is installed after its download, so it has to be a real archive with an
            // index. An empty file list keeps that step from adding anything to the game
            // directory.
            m_version.files.first().bytes =
                ZipBuilder().deflated("modrinth.index.json", "{\"files\":[],\"dependencies\":{}}").bytes();
            publish();
            addMod("b", "b.jar");
            publish();
        } else if (name == QLatin1String("hostile names")) {
            // Five dependencies, each with a name that breaks a different rule: parent path,
            // absolute path, backslash, leading dot and wrong extension. names.at(0) goes to h1,
            // names.at(4) to h5.
            addMod("a", "a.jar", {onProject("h1"), onProject("h2"), onProject("h3"), onProject("h4"), onProject("h5")});
            publish();
            const QStringList names = {"../x.jar", "/abs.jar", "a\\b.jar", ".x.jar", "x.exe"};
            for (int i = 0; i < names.size(); ++i) {
                addMod(QStringLiteral("h%1").arg(i + 1), names.at(i));
                publish();
            }
        } else if (name == QLatin1String("unsafe sources")) {
            // One dependency for each reason to refuse a download: "f" has a file URL, "n" no
            // sha1, "w" a replaced sha1 and "p" plain http. Each must count as one failure without
            // stopping "a".
            addMod("a", "a.jar", {onProject("f"), onProject("n"), onProject("w"), onProject("p")});
            publish();
            addMod("f", "f.jar");
            m_version.files.first().url = QStringLiteral("file:///etc/hostname");
            publish();
            addMod("n", "n.jar");
            m_version.files.first().withSha1 = false;
            publish();
            addMod("w", "w.jar");
            m_version.files.first().sha1Override = QStringLiteral("0000000000000000000000000000000000000000");
            publish();
            addMod("p", "p.jar");
            m_version.files.first().url = QStringLiteral("http://example.invalid/p.jar");
            publish();
        } else if (name == QLatin1String("forge-only dependency")) {
            // The filter is strict for dependencies: under fabric this library counts as failed
            // instead of being installed in its forge version.
            addMod("a", "a.jar", {onProject("forgelib")});
            publish();
            addMod("forgelib", "forgelib.jar", {}, {"forge"});
            publish();
        } else if (name == QLatin1String("requested project falls back")) {
            // The same mismatch on the requested project itself, where the unfiltered list may be
            // used and the forge file is installed.
            addMod("a", "a-forge.jar", {}, {"forge"});
            publish();
        } else if (name == QLatin1String("no versions")) {
            // The project lookup succeeds here, so the failure can come only from the empty
            // version list.
            FakeModrinth::Project empty;
            empty.id = empty.slug = QStringLiteral("empty");
            m_env->fake.addProject(empty);
        } else if (name == QLatin1String("resource pack")) {
            // The version names "minecraft" as its loader, which a fabric filter would not match.
            addMod("rp", "rp.zip", {}, {"minecraft"}, "resourcepack");
            publish();
        } else if (name == QLatin1String("chosen version")) {
            // a-v2 is published first, so getting a-1.jar shows that the chosen id is used and not
            // the first version listed. The dependency on "b" stays in m_version and so belongs to
            // both versions.
            addMod("a", "a-2.jar", {onProject("b")});
            m_version.id = QStringLiteral("a-v2");
            publish();
            m_version.id = QStringLiteral("a-v1");
            m_version.files.first().name = QStringLiteral("a-1.jar");
            publish();
            addMod("b", "b.jar");
            publish();
        }
    }

    // "slug:<slug>", "projects:<kind>:<id>" or "version:<kind>:<project>:<version>".
    void start(ModManager& manager, const QString& call, const ModFilter& filter)
    {
        // Ids must not contain a colon. "version:mod:a:a-v1" becomes installVersion("a", "a-v1",
        // "a", "mod", filter), with the id doubling as the title. A slug call takes no filter, so
        // its rows leave game version and loader empty.
        const QStringList parts = call.split(QLatin1Char(':'));
        if (parts.first() == QLatin1String("slug"))
            manager.installBySlug(parts.at(1));
        else if (parts.first() == QLatin1String("projects"))
            manager.installProjects({parts.at(2)}, parts.at(2), parts.at(1), filter);
        else
            manager.installVersion(parts.at(2), parts.at(3), parts.at(2), parts.at(1), filter);
    }

private slots:
    // Qt has to know the argument types before QSignalSpy can store them or a queued connection
    // can carry them.
    void initTestCase() { registerModMetaTypes(); }

    void init()
    {
        m_env.reset(new ModService);
    }

    // The ModManager of a test is a local of the test function and is already gone when the
    // service is destroyed here.
    void cleanup()
    {
        m_env.reset();
    }

    void graphs_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("gameVersion");
        QTest::addColumn<QString>("loader");
        // Write the paths in sorted order, because graphs() sorts what it finds and compares the
        // two lists as a whole.
        QTest::addColumn<QStringList>("files"); // everything below the game directory afterwards
        // The two counts are the first two arguments of installFinished.
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("failed");

        QTest::newRow("two-project cycle") << "cycle" << "slug:a" << "" << "" << QStringList({"mods/a.jar", "mods/b.jar"})
                                           << 2 << 0;
        QTest::newRow("six-deep chain stops at five levels")
            << "chain" << "slug:c0" << "" << ""
            << QStringList({"mods/c0.jar", "mods/c1.jar", "mods/c2.jar", "mods/c3.jar", "mods/c4.jar"}) << 5 << 0;
        QTest::newRow("first named version of a project wins")
            << "two versions of one project" << "slug:a" << "" << "" << QStringList({"mods/a.jar", "mods/lib-old.jar"})
            << 2 << 0;
        // The second file of the same name is dropped silently: it counts neither as installed nor
        // as failed, hence 1 and 0.
        QTest::newRow("first file of a name is kept") << "two files with one name" << "slug:a" << "" << ""
                                                      << QStringList({"mods/same.jar"}) << 1 << 0;
        QTest::newRow("text null version id resolves the project")
            << "null version id" << "slug:a" << "" << "" << QStringList({"mods/a.jar", "mods/b.jar", "mods/c.jar"})
            << 3 << 0;
        QTest::newRow("optional and embedded dependencies are not installed")
            << "optional and embedded are ignored" << "slug:a" << "" << "" << QStringList({"mods/a.jar"}) << 1 << 0;
        QTest::newRow("shader ignores the filter") << "shader with a filter" << "projects:shader:glow" << "1.16.5"
                                                   << "iris" << QStringList({"shaderpacks/glow-2.zip"}) << 1 << 0;
        // A slug call names no kind, so the folder has to come from the project type in the
        // service's answer.
        QTest::newRow("slug installs into its project type's folder")
            << "shader with a filter" << "slug:glow" << "" << "" << QStringList({"shaderpacks/glow-2.zip"}) << 1 << 0;
        QTest::newRow("resource pack drops the loader")
            << "resource pack" << "projects:resourcepack:rp" << "1.20.1" << "fabric"
            << QStringList({"resourcepacks/rp.zip"}) << 1 << 0;
        QTest::newRow("a modpack file's dependencies are not followed")
            << "modpack file stops the walk" << "projects:modpack:pack" << "" << ""
            << QStringList({"modpacks/pack.mrpack"}) << 1 << 0;
        QTest::newRow("hostile file names are refused") << "hostile names" << "slug:a" << "" << ""
                                                        << QStringList({"mods/a.jar"}) << 1 << 5;
        QTest::newRow("file URL, plain http, no sha1, wrong bytes")
            << "unsafe sources" << "slug:a" << "" << "" << QStringList({"mods/a.jar"}) << 1 << 4;
        QTest::newRow("forge-only dependency under a fabric filter")
            << "forge-only dependency" << "projects:mod:a" << "1.20.1" << "fabric" << QStringList({"mods/a.jar"}) << 1
            << 1;
        QTest::newRow("the requested project itself may fall back")
            << "requested project falls back" << "projects:mod:a" << "1.20.1" << "fabric"
            << QStringList({"mods/a-forge.jar"}) << 1 << 0;
        QTest::newRow("nothing resolved is a failure") << "no versions" << "slug:empty" << "" << ""
                                                       << QStringList() << 0 << 1;
        // The cycle scenario has no project "nobody". The failed lookup still ends the install,
        // with one failure.
        QTest::newRow("unknown slug") << "cycle" << "slug:nobody" << "" << "" << QStringList() << 0 << 1;
        QTest::newRow("chosen version and its dependency")
            << "chosen version" << "version:mod:a:a-v1" << "1.20.1" << "fabric"
            << QStringList({"mods/a-1.jar", "mods/b.jar"}) << 2 << 0;
    }
    // Runs one row from start to end. The counts alone could hide a file in the wrong place, so
    // the directory content is compared too.
    void graphs()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, call);
        QFETCH(QString, gameVersion);
        QFETCH(QString, loader);
        QFETCH(QStringList, files);
        QFETCH(int, ok);
        QFETCH(int, failed);
        buildScenario(scenario);

        ModManager manager;
        // The spies are connected before the install starts, so no signal can be missed.
        QSignalSpy finished(&manager, &ModManager::installFinished);
        QSignalSpy packs(&manager, &ModManager::modpackInstalled);
        start(manager, call, ModFilter{gameVersion, loader});
        // wait() notices only signals sent while it runs, so this relies on installFinished
        // arriving through the event loop and not from within start().
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).toInt(), ok);
        QCOMPARE(finished.first().at(1).toInt(), failed);
        // installFinished covers only the download of a pack. Without this second wait the
        // directory could be read while the pack is still being installed.
        if (call.contains(QLatin1String(":modpack:"))) // the pack itself is installed next
            QVERIFY(packs.wait(20000));
        QVERIFY(!manager.isInstalling());
        // The whole tree is compared, so a leftover temporary file fails the row just as a missing
        // mod does.
        QStringList present = filesBelow(m_env->dir.path()).keys();
        present.sort();
        QCOMPARE(present, files);
    }

    void shaderListIsUnfiltered()
    {
        buildScenario(QStringLiteral("shader with a filter"));
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::installFinished);
        QSignalSpy stages(&manager, &ModManager::installStage);
        manager.installProjects({"glow"}, "Glow", "shader", ModFilter{"1.16.5", "iris"});
        QVERIFY(finished.wait());
        // The stage text depends on the kind: a shader install announces shader files.
        QCOMPARE(stages.first().at(0).toString(), QStringLiteral("正在解析光影文件…"));
        // A filtered attempt followed by the fallback would show up as two requests, the first one
        // with parameters.
        const auto sent = m_env->fake.requests(QStringLiteral("/v2/project/glow/version"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().params.isEmpty());
    }

    // A failed slug lookup is reported through searchFailed as well as through installFinished.
    void unknownSlugReportsTheSearch()
    {
        ModManager manager;
        QSignalSpy failedSearch(&manager, &ModManager::searchFailed);
        QSignalSpy finished(&manager, &ModManager::installFinished);
        manager.installBySlug(QStringLiteral("nobody"));
        QVERIFY(finished.wait());
        QCOMPARE(failedSearch.size(), 1);
        QCOMPARE(failedSearch.first().at(0).toString(), QStringLiteral("找不到项目 nobody"));
        // No title is known for a project that was not found, so the slug stands in its place.
        QCOMPARE(finished.first(), QVariantList({0, 1, QStringLiteral("nobody")}));
    }

    void endlessRepliesEndAtTheirLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("call"); // "search" or "slug"
        QTest::addColumn<QString>("failure");
        // The host in the message is the fake service, and the limit is printed with one decimal.
        const QString tooLarge = QStringLiteral("来自 127.0.0.1 的回复超过 8.0 MB，已中止");
        QTest::newRow("search") << "/v2/search"
                                << "search" << tooLarge;
        // The lookup puts its own text with the slug in front of the same size message.
        QTest::newRow("project lookup") << "/v2/project/endless"
                                        << "slug" << QStringLiteral("查询项目 endless 失败：") + tooLarge;
    }
    // A Modrinth answer that never ends fails at its limit, naming the host.
    void endlessRepliesEndAtTheirLimit()
    {
        QFETCH(QString, path);
        QFETCH(QString, call);
        QFETCH(QString, failure);
        FakeModrinth::Project project;
        project.id = project.slug = QStringLiteral("endless");
        // The project exists, so only the fault set below can make the lookup fail.
        m_env->fake.addProject(project);
        FakeModrinth::Fault endless;
        endless.endless = true;
        m_env->fake.setFault(path, endless);
        ModManager manager;
        QSignalSpy failed(&manager, &ModManager::searchFailed);
        if (call == QLatin1String("search"))
            manager.search(QStringLiteral("x"), 0, 20, QStringLiteral("mod"), ModFilter());
        else
            manager.installBySlug(QStringLiteral("endless"));
        // The timeout is generous because megabytes have to arrive before the limit is reached.
        QVERIFY(failed.wait(60000));
        QCOMPARE(failed.first().at(0).toString(), failure);
        // A reply that was cut off for its size must not be requested a second time.
        QCOMPARE(m_env->fake.requests(path).size(), 1);
    }

    // Nothing found and everything present end differently.
    void upToDateAndNothingFound()
    {
        buildScenario(QStringLiteral("cycle"));
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::installFinished);
        QSignalSpy stages(&manager, &ModManager::installStage);
        manager.installBySlug(QStringLiteral("a"));
        QVERIFY(finished.wait());
        // After a successful lookup the third value is the title "A", not the slug "a".
        QCOMPARE(finished.first(), QVariantList({2, 0, QStringLiteral("A")}));
        QVERIFY(stages.contains(QVariantList{QStringLiteral("正在下载 2 个文件")}));
        QCOMPARE(manager.queue()->title, QStringLiteral("安装模组 A"));

        // Only the stages are cleared. The finished spy keeps counting, so the second install is
        // at(1) and the third at(2).
        stages.clear();
        manager.installBySlug(QStringLiteral("a"));
        QVERIFY(finished.wait());
        // Both files are already there, so nothing is downloaded and nothing fails.
        QCOMPARE(finished.at(1), QVariantList({0, 0, QStringLiteral("A")}));
        QCOMPARE(stages.last().at(0).toString(), QStringLiteral("文件已是最新"));
        // The counts 0 and 0 do not say whether anything was found. The resolved count does: two
        // files were resolved and both were present.
        QCOMPARE(manager.lastResolvedCount(), 2);

        buildScenario(QStringLiteral("no versions"));
        stages.clear();
        manager.installBySlug(QStringLiteral("empty"));
        QVERIFY(finished.wait());
        QCOMPARE(finished.at(2).at(1).toInt(), 1);
        QCOMPARE(stages.last().at(0).toString(), QStringLiteral("没有找到可用的版本文件"));
        // The same manager resolved two files before, so this also shows that the count starts
        // again for each install.
        QCOMPARE(manager.lastResolvedCount(), 0);
    }

    void secondInstallIsRefused()
    {
        buildScenario(QStringLiteral("cycle"));
        FakeModrinth::Fault slow;
        // The delay keeps the first install in its project lookup while the second one is
        // requested.
        slow.delayMs = 300;
        m_env->fake.setFault(QStringLiteral("/v2/project/a"), slow);
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::installFinished);
        QSignalSpy refused(&manager, &ModManager::installRefused);
        manager.installBySlug(QStringLiteral("a"));
        // The manager is busy as soon as the call returns, before any reply has arrived.
        QVERIFY(manager.isInstalling());
        manager.installVersion(QStringLiteral("b"), QStringLiteral("b-v1"), QStringLiteral("B"), QStringLiteral("mod"),
                               ModFilter());
        // The refusal is sent from within the call itself, so it is checked without waiting.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first(),
                 QVariantList({QStringLiteral("B"), QStringLiteral("已有模组安装任务正在进行，请等它结束")}));
        QVERIFY(finished.wait());
        // The refused call must not send installFinished, and the running install must still
        // complete with both files.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 2);
        QVERIFY(!manager.isInstalling());
    }

    // The rows agree with a quarter of the setting kept between 1 and 16: 8 gives 2, 3 would give
    // 0 and is raised to 1, 100 would give 25 and is cut to 16.
    void threads_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("threads");
        QTest::newRow("8") << 8 << 2;
        QTest::newRow("3") << 3 << 1;
        QTest::newRow("100") << 100 << 16;
    }
    void threads()
    {
        QFETCH(int, setting);
        QFETCH(int, threads);
        QCOMPARE(ModManager::installThreads(setting), threads);
        buildScenario(QStringLiteral("cycle"));
        // Set before the manager exists, so the value is in place whenever the install reads it.
        Config::instance().threads = setting;
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::installFinished);
        manager.installBySlug(QStringLiteral("a"));
        QVERIFY(finished.wait());
        // An upper bound only, as the queue may use fewer threads than it is allowed.
        QVERIFY(manager.queue()->maxThreadCount() <= threads);
    }

    void fileNames_data()
    {
        // The kind decides which extension is accepted; the other rules look at the name alone.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain jar") << "sodium-0.5.jar" << "mod" << true;
        // Two dots are harmless inside a name. They matter only as a path part of their own, as in
        // the next row.
        QTest::newRow("dots inside") << "a..b.jar" << "mod" << true;
        QTest::newRow("parent") << "../x.jar" << "mod" << false;
        QTest::newRow("absolute") << "/abs.jar" << "mod" << false;
        QTest::newRow("backslash") << "a\\b.jar" << "mod" << false;
        QTest::newRow("hidden") << ".x.jar" << "mod" << false;
        QTest::newRow("wrong extension") << "x.exe" << "mod" << false;
        QTest::newRow("drive") << "C:x.jar" << "mod" << false;
        QTest::newRow("control character") << "a\nb.jar" << "mod" << false;
        QTest::newRow("only the extension") << ".jar" << "mod" << false;
        QTest::newRow("jar as a resource pack") << "x.jar" << "resourcepack" << false;
        QTest::newRow("shader zip") << "x.zip" << "shader" << true;
        QTest::newRow("modpack") << "x.mrpack" << "modpack" << true;
        QTest::newRow("empty") << "" << "mod" << false;
    }
    // Checks the rule by itself; the "hostile names" scenario checks that an install applies it.
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, safe);
        QCOMPARE(content::isSafeFileName(name, kind), safe);
    }

    void symlinkedDestinationIsRefused()
    {
        buildScenario(QStringLiteral("cycle"));
        QTemporaryDir outside;
        // The folder has to exist before a link can be placed in it.
        QVERIFY(QDir().mkpath(m_env->dir.filePath("mods")));
        // The link points to a file that does not exist. An existence check follows the link and
        // reports nothing there, so the installer has to look at the link itself.
        QVERIFY(QFile::link(outside.filePath("b.jar"), m_env->dir.filePath("mods/b.jar")));
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::installFinished);
        manager.installBySlug(QStringLiteral("a"));
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().at(1).toInt(), 1);
        // The file must not have been written through the link into the other directory.
        QVERIFY(!QFileInfo::exists(outside.filePath("b.jar")));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// signals, slots and test list to link.
QTEST_MAIN(ModInstallTest)
#include "tst_modinstall.moc"

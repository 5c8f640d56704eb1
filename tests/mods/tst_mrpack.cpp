/*
 * Installs Modrinth modpacks end to end and compares the game directory and the emitted signals
 * with what is expected. listed() and index() describe a pack's files, ZipBuilder packs them in
 * memory, writePack() stores the archive outside the game directory, and install() runs a
 * ModManager on it and returns the closing signal's arguments. Some tests call planModpack and
 * placeModpack directly, or start from the service by slug. Each test gets a new ModService, while
 * the two temporary folders last for the whole run. initTestCase() redirects the temporary path
 * first, because cleanup() looks there for leftovers after each test.
 */
#include "ArchiveBuilder.h"
#include "FileSizeLimit.h"
#include "ModService.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadQueue.h"
#include "download/NetDownload.h"
#include "mods/ModManager.h"
#include "mods/ModpackPlan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <QThreadPool>

namespace {

QString hex(const QByteArray& data, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// The contents differ from one another, so a file stored under the wrong name shows up when whole
// directories are compared.
const QByteArray kOne = "one.jar bytes";
const QByteArray kTwo = "two.jar bytes";
const QByteArray kThree = "three.zip bytes";
const QByteArray kServer = "server-only bytes";

} // namespace

class MrpackTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModService> m_env;
    QTemporaryDir m_temp;   // the process's temporary folder for these tests
    // Shared by all tests, so files left in it by one test are still there in the next; checks on
    // it look for particular names instead of an empty folder.
    QTemporaryDir m_outside; // where packs are written, and what a planted link points at

    // One entry of "files" for path, served by the fake under /files/<name>.
    QJsonObject listed(const QString& path, const QByteArray& bytes, bool sha1 = true, bool sha512 = true)
    {
        // Only the last path part goes into the URL: "mods/one.jar" is served as /files/one.jar.
        // Files of one pack therefore need different names, even in different folders.
        const QString name = path.section(QLatin1Char('/'), -1);
        m_env->fake.serveFile(QStringLiteral("/files/") + name, bytes);
        QJsonObject hashes;
        if (sha1)
            hashes.insert(QStringLiteral("sha1"), hex(bytes, QCryptographicHash::Sha1));
        if (sha512)
            hashes.insert(QStringLiteral("sha512"), hex(bytes, QCryptographicHash::Sha512));
        // The size is cast to double because JSON numbers are doubles in Qt. The URL is wrapped in
        // QString since "+" on strings may yield a string-builder expression instead of a QString.
        return QJsonObject{{QStringLiteral("path"), path},
                           {QStringLiteral("hashes"), hashes},
                           {QStringLiteral("downloads"), QJsonArray{QString(m_env->fake.base() + QStringLiteral("/files/") + name)}},
                           {QStringLiteral("fileSize"), double(bytes.size())}};
    }

    // Without dependencies the index still carries an empty "dependencies" object, the case in
    // which the success text names no game version.
    QByteArray index(const QJsonArray& files, const QJsonObject& dependencies = {})
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("formatVersion"), 1},
                                         {QStringLiteral("files"), files},
                                         {QStringLiteral("dependencies"), dependencies}})
            .toJson();
    }

    // Each call overwrites the same pack.mrpack, so only the latest pack exists. The QFile closes
    // on return, which puts the bytes on disk before the caller uses the path. An empty string
    // means the pack could not be written in full.
    QString writePack(const QByteArray& bytes)
    {
        const QString path = m_outside.filePath(QStringLiteral("pack.mrpack"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Installs the pack file and returns modpackInstalled's arguments.
    QVariantList install(const QByteArray& pack)
    {
        // The manager lives only for this call, so its signals cannot reach a later install; the
        // arguments are copied out before it goes.
        ModManager manager;
        QSignalSpy installed(&manager, &ModManager::modpackInstalled);
        QSignalSpy batches(&manager, &ModManager::installFinished);
        manager.installModpack(writePack(pack), QStringLiteral("Pack"));
        // No answer within 20 seconds gives an empty list, which matches no expected result.
        // Callers read it with value(), which tolerates the missing elements.
        if (!installed.wait(20000))
            return {};
        m_batches = batches.count();
        return installed.first();
    }
    // How many installFinished signals had arrived by the time modpackInstalled did, for the
    // latest install() that got an answer.
    int m_batches = 0;

    // Matches files, links and hidden entries as well as folders, so a leftover of any kind is
    // found.
    QStringList privateFolders() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("varn-mrpack-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        registerModMetaTypes();
        QVERIFY(m_temp.isValid());
        // Must happen before anything asks for the temporary folder. The comparison shows that Qt
        // picked the variable up; otherwise privateFolders() would search a folder nobody uses and
        // find nothing. canonicalPath() resolves links in the expected path.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
    }

    void init()
    {
        m_env.reset(new ModService);
        // Most packs here carry an override of options.txt with "new options", so this file's text
        // tells whether a pack was placed.
        m_env->dir.writeFile(QStringLiteral("options.txt"), "old options");
    }

    void cleanup()
    {
        m_env.reset();
        // A leftover fails the test that caused it, and data rows are checked one by one.
        QCOMPARE(privateFolders(), QStringList());
    }

    void goodPack()
    {
        // This file already has the content the pack lists, so it must be kept without a download.
        m_env->dir.writeFile(QStringLiteral("mods/two.jar"), kTwo);
        QJsonObject server = listed(QStringLiteral("mods/server.jar"), kServer);
        // Marks the file as not meant for the client: it must be neither fetched nor placed.
        server.insert(QStringLiteral("env"), QJsonObject{{QStringLiteral("client"), QStringLiteral("unsupported")},
                                                         {QStringLiteral("server"), QStringLiteral("required")}});
        // Of four listed files two remain to be fetched: two.jar is in place and server.jar is
        // excluded. three.zip carries a SHA-512 alone, so one kind of hash is enough. Both
        // override folders hold config/a.txt, to show which one wins, and the dot file under
        // overrides is expected to be skipped.
        const QByteArray pack =
            ZipBuilder()
                .deflated("modrinth.index.json",
                          index({listed("mods/one.jar", kOne), listed("mods/two.jar", kTwo), server,
                                 listed("resourcepacks/three.zip", kThree, false, true)},
                                {{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.11"}}))
                .deflated("overrides/config/a.txt", "from overrides")
                .deflated("client-overrides/config/a.txt", "from client")
                .deflated("overrides/options.txt", "new options")
                .deflated("overrides/.hidden", "skipped")
                .bytes();

        ModManager manager;
        QSignalSpy installed(&manager, &ModManager::modpackInstalled);
        QSignalSpy batches(&manager, &ModManager::installFinished);
        QSignalSpy stages(&manager, &ModManager::installStage);
        manager.installModpack(writePack(pack), QStringLiteral("Pack"));
        // The flag has to be set as soon as the call returns, before the event loop has run, so
        // that a caller can see the install straight away.
        QVERIFY(manager.isInstalling());
        QVERIFY(installed.wait(20000));
        const QString message = installed.first().at(1).toString();
        qInfo("%s", qUtf8Printable(message));
        QCOMPARE(installed.first().at(0).toBool(), true);
        QCOMPARE(message, QStringLiteral("整合包已安装：需要 Minecraft 1.20.1 + Fabric 0.15.11"));
        QCOMPARE(batches.count(), 1);
        // The batch holds one.jar and three.zip; overrides are not part of the count.
        QCOMPARE(batches.first(), QVariantList({2, 0, QStringLiteral("Pack")}));
        QVERIFY(stages.contains(QVariantList{QStringLiteral("正在解包整合包…")}));
        QVERIFY(stages.contains(QVariantList{QStringLiteral("正在安装整合包：2 个文件")}));
        QCOMPARE(manager.queue()->title, QStringLiteral("安装整合包 Pack"));
        QVERIFY(!manager.isInstalling());

        // Compares the directory as a whole, so an unexpected file such as mods/server.jar fails
        // the test just as a missing one does. config/a.txt shows that client-overrides are
        // applied over overrides.
        const FileMap expected{{"config/a.txt", "from client"},
                               {"options.txt", "new options"},
                               {"mods/one.jar", kOne},
                               {"mods/two.jar", kTwo},
                               {"resourcepacks/three.zip", kThree}};
        QCOMPARE(filesBelow(m_env->dir.path()), expected);
        // The directory alone cannot show this: two.jar would look the same had it been fetched
        // again.
        QCOMPARE(m_env->fake.requests(QStringLiteral("/files/two.jar")).size(), 0);
        QCOMPARE(m_env->fake.requests(QStringLiteral("/files/server.jar")).size(), 0);
    }

    void messages_data()
    {
        // The expected texts say "modpack installed" and, if the pack names a game version, which
        // Minecraft and loader it needs.
        QTest::addColumn<QJsonObject>("dependencies");
        QTest::addColumn<QString>("message");
        QTest::newRow("game only") << QJsonObject{{"minecraft", "1.19.2"}} << "整合包已安装：需要 Minecraft 1.19.2";
        QTest::newRow("nothing") << QJsonObject() << "整合包已安装";
        // A loader is named only along with a game version; alone it leaves the plain text.
        QTest::newRow("loader without game") << QJsonObject{{"fabric-loader", "0.15.11"}} << "整合包已安装";
        QTest::newRow("quilt") << QJsonObject{{"minecraft", "1.20.1"}, {"quilt-loader", "0.26.0"}}
                               << "整合包已安装：需要 Minecraft 1.20.1 + Quilt 0.26.0";
        // Forge and NeoForge are keyed by their bare names, whereas Fabric and Quilt keys end in
        // "-loader".
        QTest::newRow("forge") << QJsonObject{{"minecraft", "1.20.1"}, {"forge", "47.2.0"}}
                               << "整合包已安装：需要 Minecraft 1.20.1 + Forge 47.2.0";
        QTest::newRow("neoforge") << QJsonObject{{"minecraft", "1.21.1"}, {"neoforge", "21.1.77"}}
                                  << "整合包已安装：需要 Minecraft 1.21.1 + NeoForge 21.1.77";
    }
    // A pack of overrides only: placed without any download and without installFinished.
    void messages()
    {
        QFETCH(QJsonObject, dependencies);
        QFETCH(QString, message);
        const QByteArray pack = ZipBuilder()
                                    .deflated("modrinth.index.json", index({}, dependencies))
                                    .deflated("overrides/options.txt", "new options")
                                    .bytes();
        // The index lists no files, so there is nothing to download, but the overrides still have
        // to be placed and the result announced.
        const QVariantList result = install(pack);
        QCOMPARE(result, QVariantList({true, message}));
        QCOMPARE(m_batches, 0);
        QCOMPARE(m_env->dir.readFile(QStringLiteral("options.txt")), QByteArray("new options"));
    }

    void hostilePacks_data()
    {
        QTest::addColumn<QString>("path");   // the listed file's path
        QTest::addColumn<QString>("url");    // empty: served by the fake
        QTest::addColumn<QString>("hashes"); // "both", "none", "bad512"
        QTest::addColumn<bool>("missing");   // the file answers 404
        QTest::addColumn<QString>("message");
        // The rows down to "empty path" are refused for the form of the path, and the text quotes
        // it just as the pack wrote it.
        QTest::newRow("parent") << "../evil" << "" << "both" << false << "整合包里有不安全的路径：../evil";
        // The first ".." only leaves mods; the second one leaves the game directory.
        QTest::newRow("climbs in the middle") << "mods/../../evil" << "" << "both" << false
                                              << "整合包里有不安全的路径：mods/../../evil";
        QTest::newRow("absolute") << "/evil" << "" << "both" << false << "整合包里有不安全的路径：/evil";
        QTest::newRow("drive") << "C:/evil" << "" << "both" << false << "整合包里有不安全的路径：C:/evil";
        // The literal holds single backslashes. They are ordinary name characters on Unix but
        // separators on Windows, so splitting at "/" alone would miss the "..".
        QTest::newRow("backslashes") << "mods\\..\\evil" << "" << "both" << false
                                     << "整合包里有不安全的路径：mods\\..\\evil";
        // This path would stay inside the game directory; a "." part is refused all the same.
        QTest::newRow("dot part") << "mods/./x" << "" << "both" << false << "整合包里有不安全的路径：mods/./x";
        // The path is quoted here too, so the expected text ends right after the colon.
        QTest::newRow("empty path") << "" << "" << "both" << false << "整合包里有不安全的路径：";
        // For a refused address the text names the listed path, not the address itself.
        QTest::newRow("file URL") << "mods/a.jar" << "file:///etc/hostname" << "both" << false
                                  << "整合包里有不安全的下载地址：mods/a.jar";
        QTest::newRow("plain http elsewhere") << "mods/a.jar" << "http://example.com/a.jar" << "both" << false
                                              << "整合包里有不安全的下载地址：mods/a.jar";
        QTest::newRow("no hashes") << "mods/a.jar" << "" << "none" << false << "整合包文件缺少校验值：mods/a.jar";
        QTest::newRow("wrong sha512") << "mods/a.jar" << "" << "bad512" << false << "整合包文件校验失败：mods/a.jar";
        // Here the text gives the number of failed files instead of a path.
        QTest::newRow("file answers 404") << "mods/a.jar" << "" << "both" << true << "整合包有 1 个文件下载失败";
    }
    // Each hostile pack ends in its text, and nothing of it reaches the game directory.
    void hostilePacks()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        QFETCH(QString, hashes);
        QFETCH(bool, missing);
        QFETCH(QString, message);
        // A real jar: a jar that does not even read as a ZIP fails its download before any digest is looked at.
        const QByteArray jar = ZipBuilder().stored("a/A.class", "a bytes").bytes();
        // Built under a fixed name and given the row's path afterwards. That way the bytes are
        // served at /files/a.jar whatever the path looks like, which is also where the 404 is set.
        QJsonObject file = listed(QStringLiteral("mods/a.jar"), jar, hashes != "none", hashes != "none");
        file.insert(QStringLiteral("path"), path);
        if (!url.isEmpty())
            file.insert(QStringLiteral("downloads"), QJsonArray{url});
        // Replaces the whole hashes object, so no correct SHA-1 is left that could let the file
        // through.
        if (hashes == QLatin1String("bad512"))
            file.insert(QStringLiteral("hashes"), QJsonObject{{"sha512", hex("other", QCryptographicHash::Sha512)}});
        if (missing)
            m_env->fake.setFault(QStringLiteral("/files/a.jar"), FakeModrinth::Fault{404});
        // The bad entry travels with an ordinary listed file and an override; if the pack were
        // applied in part, one of them would show up in the comparison below.
        const QByteArray pack = ZipBuilder()
                                    .deflated("modrinth.index.json", index({listed("mods/good.jar", "good"), file}))
                                    .deflated("overrides/options.txt", "new options")
                                    .bytes();
        // Taken after setup and before the install, so the comparison covers options.txt as well
        // as any new file.
        const FileMap before = filesBelow(m_env->dir.path());
        const QVariantList result = install(pack);
        qInfo("%s", qUtf8Printable(result.value(1).toString()));
        QCOMPARE(result, QVariantList({false, message}));
        QCOMPARE(filesBelow(m_env->dir.path()), before);
        QVERIFY(!QFileInfo::exists(m_outside.filePath(QStringLiteral("evil"))));
    }

    void writesThroughLinksAreRefused_data()
    {
        QTest::addColumn<QString>("link");       // the folder of the game directory that is a link
        QTest::addColumn<QString>("override");   // an override below it, or empty
        QTest::addColumn<QString>("listedPath"); // a listed file below it, or empty
        // Each row fills either the override or the listed path, since the two reach the game
        // directory by different routes: one is unpacked, the other downloaded.
        QTest::newRow("override below a linked config") << "config"
                                                        << "config/x.txt"
                                                        << "";
        QTest::newRow("listed mod below a linked mods folder") << "mods"
                                                               << ""
                                                               << "mods/a.jar";
        QTest::newRow("override below a linked subfolder") << "config/sub"
                                                           << "config/sub/x.txt"
                                                           << "";
    }
    // Nothing is written through a link, and the text says the folder is a
    // link rather than blaming the pack.
    void writesThroughLinksAreRefused()
    {
        QFETCH(QString, link);
        QFETCH(QString, override);
        QFETCH(QString, listedPath);
        // Creates the folder that will hold the link: "config" for "config/sub". For "config" the
        // section is empty, which leaves the game directory itself.
        QVERIFY(QDir().mkpath(m_env->dir.filePath(link.section(QLatin1Char('/'), 0, -2))));
        // The link leads to a real, writable folder, so a write through it would succeed and be
        // visible there.
        QVERIFY(QFile::link(m_outside.path(), m_env->dir.filePath(link)));
        ZipBuilder builder;
        builder.deflated("modrinth.index.json",
                         index(listedPath.isEmpty() ? QJsonArray() : QJsonArray{listed(listedPath, "jar bytes")}));
        builder.deflated("overrides/options.txt", "new options");
        if (!override.isEmpty())
            builder.deflated(QString(QStringLiteral("overrides/") + override).toUtf8(), "escaped");
        // The path the text must name next to the link. In the subfolder row these are
        // config/sub/x.txt and config/sub, not the ordinary folder config above them.
        const QString target = override.isEmpty() ? listedPath : override;

        const QVariantList result = install(builder.bytes());

        qInfo("%s", qUtf8Printable(result.value(1).toString()));
        QCOMPARE(result,
                 QVariantList({false, QStringLiteral("游戏目录里的 %1 是符号链接，启动器不会经由链接写入文件（%2）")
                                          .arg(link, target)}));
        // Filters by name because the folder also holds pack.mrpack.
        QCOMPARE(QDir(m_outside.path()).entryList({QStringLiteral("x.txt"), QStringLiteral("a.jar")}), QStringList());
        // options.txt lies below no link, yet it keeps its old text: one refused path stops the
        // whole pack.
        QCOMPARE(m_env->dir.readFile(QStringLiteral("options.txt")), QByteArray("old options"));
    }

    void placementIsAllOrNothing_data()
    {
        QTest::addColumn<qint64>("fileLimit"); // most bytes any file may reach while placing; -1: none
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<QString>("message");
        // big.zip unpacks to 4000 bytes, over the limit of 1000, while the pack's other files are
        // far smaller and can be written.
        QTest::newRow("disk full at the last file")
            << qint64(1000) << false << "整合包文件无法写入：resourcepacks/big.zip";
        // A folder already has the file's name, so the file cannot be put there, and the folder
        // must not be removed to make room.
        QTest::newRow("folder in the way of one pack")
            << qint64(-1) << true << "整合包文件无法写入：resourcepacks/big.zip";
    }
    // A placement that fails part-way leaves the game directory as it was:
    // new files gone, replaced ones back, nothing moved aside left over.
    void placementIsAllOrNothing()
    {
        QFETCH(qint64, fileLimit);
        QFETCH(bool, folderInTheWay);
        QFETCH(QString, message);
        // Together with options.txt this gives the pack two files to replace, while slowpack.txt
        // and one.jar are new. Undoing the placement therefore means both restoring and deleting.
        m_env->dir.writeFile(QStringLiteral("config/old.txt"), "the player's config");
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(m_env->dir.filePath(QStringLiteral("resourcepacks/big.zip"))));
        const QByteArray pack = ZipBuilder()
                                    .deflated("modrinth.index.json", index({listed("mods/one.jar", kOne)}))
                                    .deflated("overrides/config/old.txt", "the pack's config")
                                    .deflated("overrides/config/slowpack.txt", "new config")
                                    .deflated("overrides/options.txt", "new options")
                                    .deflated("overrides/resourcepacks/big.zip", QByteArray(4000, 'z'))
                                    .bytes();
        const QString gameDir = m_env->dir.path();
        const FileMap before = filesBelow(gameDir);
        {
            // The plan lives in an inner block, so it is destroyed before the directory is
            // compared with its earlier state.
            const ModpackPlan plan = planModpack(writePack(pack), gameDir);
            QVERIFY2(plan.ok, qPrintable(plan.error));
            // Does the manager's part by hand: the listed file must lie at its job's destination
            // before placing, or a missing download could be what fails. It is fetched before the
            // size limit is set, so the limit affects placing alone.
            QVERIFY(net::download(plan.jobs.first().url, plan.jobs.first().dest, plan.jobs.first().sha1,
                                  plan.jobs.first().size, {}, nullptr, false, nullptr));
            QString error;
            bool placed = false;
            // The limit object's scope covers the placeModpack call and nothing after it.
            if (fileLimit > 0) {
                FileSizeLimit limit(fileLimit);
                QVERIFY(limit.isSet());
                placed = placeModpack(plan, gameDir, &error);
            } else {
                placed = placeModpack(plan, gameDir, &error);
            }
            QVERIFY(!placed);
            QCOMPARE(error, message);
        }
        QCOMPARE(filesBelow(gameDir), before);
    }

    void brokenArchives_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("no index") << ZipBuilder().deflated("overrides/options.txt", "x").bytes()
                                  << "这不是有效的 Modrinth 整合包（缺少 index）";
        // A ZIP without a comment ends in a 22-byte record that locates its directory. Cutting 30
        // bytes removes that record and the tail of the directory before it.
        QByteArray damaged = ZipBuilder().deflated("modrinth.index.json", "{}").bytes();
        damaged.chop(30);
        QTest::newRow("damaged ZIP") << damaged << "整合包解压失败：";
        QTest::newRow("not a ZIP") << QByteArray("just text") << "整合包解压失败：";
    }
    void brokenArchives()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QString, prefix);
        const QVariantList result = install(pack);
        qInfo("%s", qUtf8Printable(result.value(1).toString()));
        QCOMPARE(result.value(0).toBool(), false);
        // Only the start is compared, because for unpacking errors the text goes on with a detail
        // that the rows leave open.
        QVERIFY2(result.value(1).toString().startsWith(prefix), qPrintable(result.value(1).toString()));
        QCOMPARE(m_env->dir.readFile(QStringLiteral("options.txt")), QByteArray("old options"));
    }

    void packThreads()
    {
        // With 4 threads configured, a modpack gets 2 and an ordinary install 1. A setting of 200
        // gives 16, so a large value does not carry through to the modpack's queue.
        QCOMPARE(ModManager::modpackThreads(4), 2);
        QCOMPARE(ModManager::installThreads(4), 1);
        QCOMPARE(ModManager::modpackThreads(200), 16);
    }

    // From the service: the ".mrpack" download, then the pack; a second install
    // finds the pack file in place and stops there, keeping the player's edits.
    void fromTheServiceAndAgainFromTheFile()
    {
        FakeModrinth::Project project;
        project.id = project.slug = QStringLiteral("pack");
        project.title = QStringLiteral("Pack");
        project.type = QStringLiteral("modpack");
        m_env->fake.addProject(project);
        FakeModrinth::Version version;
        version.id = QStringLiteral("pack-1");
        version.projectId = project.id;
        version.gameVersions = QStringList{QStringLiteral("1.20.1")};
        version.loaders = QStringList{QStringLiteral("fabric")};
        // The version's one file is a complete pack, so the service hands out the archive, whose
        // index in turn lists one.jar.
        version.files = {
            {QStringLiteral("pack-1.mrpack"),
             ZipBuilder()
                 .deflated("modrinth.index.json", index({listed("mods/one.jar", kOne)}, {{"minecraft", "1.20.1"}}))
                 .deflated("overrides/config/pack.txt", "as the pack ships it")
                 .bytes(),
             true}};
        m_env->fake.addVersion(version);

        // The value behind the queue check below: modpackThreads(4) is 2.
        Config::instance().threads = 4;
        ModManager manager;
        QSignalSpy installed(&manager, &ModManager::modpackInstalled);
        QSignalSpy batches(&manager, &ModManager::installFinished);
        manager.installBySlug(QStringLiteral("pack"));
        QVERIFY(installed.wait(20000));
        QCOMPARE(installed.first(), QVariantList({true, QStringLiteral("整合包已安装：需要 Minecraft 1.20.1")}));
        QCOMPARE(batches.count(), 2); // the pack file, then its files
        QCOMPARE(manager.queue()->maxThreadCount(), 2);
        // The downloaded pack is kept in the game directory; the second install recognises it by
        // this file.
        QVERIFY(m_env->dir.exists(QStringLiteral("modpacks/pack-1.mrpack")));
        QCOMPARE(m_env->dir.readFile(QStringLiteral("mods/one.jar")), kOne);

        // Unlike the shipped text, so applying the overrides again would be noticed.
        m_env->dir.writeFile(QStringLiteral("config/pack.txt"), "edited by the player");
        // Drops the first install's requests, so the count for the pack file further down covers
        // the second install alone.
        m_env->fake.clearRequests();
        QSignalSpy stages(&manager, &ModManager::installStage);
        manager.installBySlug(QStringLiteral("pack"));
        // Waits on the batch signal because modpackInstalled is not expected this time: its count
        // stays at 1 below.
        QVERIFY(batches.wait(20000));
        QCOMPARE(batches.last(), QVariantList({0, 0, QStringLiteral("Pack")}));
        QCOMPARE(stages.last(), QVariantList{QStringLiteral("文件已是最新")});
        QVERIFY(!manager.isInstalling());
        QCOMPARE(installed.count(), 1);
        QCOMPARE(m_env->fake.requests(QStringLiteral("/cdn/pack-1/0")).size(), 0);
        QCOMPARE(m_env->dir.readFile(QStringLiteral("config/pack.txt")), QByteArray("edited by the player"));
    }

    // A killed install leaves its staging folder behind; the next modpack
    // install clears it, and no install leaves one of its own.
    void leftoverStagingIsCleared()
    {
        const QString staging = ModpackStaging::pathFor(m_env->dir.path());
        // Two kinds of leftovers, an unpacked index and a partly finished download area, so
        // clearing has to go through subfolders.
        m_env->dir.writeFile(QStringLiteral(".varn-mrpack/pack/modrinth.index.json"), "left by a killed run");
        m_env->dir.writeFile(QStringLiteral(".varn-mrpack/files/0-big.jar"), QByteArray(100000, 'x'));
        const QByteArray pack =
            ZipBuilder().deflated("modrinth.index.json", index({listed("mods/one.jar", kOne)})).bytes();

        const QVariantList result = install(pack);

        QCOMPARE(result, QVariantList({true, QStringLiteral("整合包已安装")}));
        // Covers both the old leftovers and whatever this install staged itself, since they share
        // one path.
        QVERIFY(!QFileInfo::exists(staging));
        QCOMPARE(m_env->dir.readFile(QStringLiteral("mods/one.jar")), kOne);
    }

    // A staging folder that is a link is unlinked, never emptied.
    void stagingLinkIsOnlyUnlinked()
    {
        // Stands for a user's file behind the link: clearing the staging folder by following the
        // link would delete it.
        QFile keep(m_outside.filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("not ours");
        keep.close();
        QVERIFY(QFile::link(m_outside.path(), ModpackStaging::pathFor(m_env->dir.path())));
        {
            // Construction has to take the link away and still end up valid. The block then runs
            // the destructor too, so the check on keep.txt covers clearing at both ends.
            const ModpackStaging staging(m_env->dir.path());
            QVERIFY(staging.isValid());
            QVERIFY(!QFileInfo(ModpackStaging::pathFor(m_env->dir.path())).isSymLink());
        }
        QVERIFY(QFileInfo::exists(m_outside.filePath(QStringLiteral("keep.txt"))));
    }

    // The pack file itself fails to download.
    void packDownloadFails()
    {
        FakeModrinth::Project project;
        project.id = project.slug = QStringLiteral("pack");
        project.type = QStringLiteral("modpack");
        m_env->fake.addProject(project);
        FakeModrinth::Version version;
        version.id = QStringLiteral("pack-1");
        version.projectId = project.id;
        // The content need not be a pack, because the 404 set below answers the request for it.
        version.files = {{QStringLiteral("pack-1.mrpack"), "bytes", true}};
        m_env->fake.addVersion(version);
        m_env->fake.setFault(QStringLiteral("/cdn/pack-1/0"), FakeModrinth::Fault{404});
        ModManager manager;
        QSignalSpy installed(&manager, &ModManager::modpackInstalled);
        manager.installBySlug(QStringLiteral("pack"));
        QVERIFY(installed.wait(20000));
        // The failure is reported through modpackInstalled, the same signal as success, so whoever
        // waits for that signal gets an answer even though no pack was ever opened.
        QCOMPARE(installed.first(), QVariantList({false, QStringLiteral("整合包下载失败")}));
        QVERIFY(!manager.isInstalling());
    }
};

QTEST_MAIN(MrpackTest)
#include "tst_mrpack.moc"

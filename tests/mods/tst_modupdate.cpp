/*
 * Runs ModManager::checkUpdates against a fake Modrinth service and compares the signals it emits
 * with the expected ones. Each test first lists versions on the fake and writes mod files to the
 * game directory, then builds a ModManager, attaches its spies and starts the check. The spies
 * come before the call because a spy records only what is emitted after it is connected.
 * updateCheckFinished(checked, updatable) ends a check, so tests wait for it before they read
 * updates or requests. A file's content is a version id, which makes its hash match the listed
 * version with that id.
 */
#include "ModService.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "mods/ModManager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <QThreadPool>
#include <sys/stat.h>

namespace {

// "id;number;loader;game;date" as one listed version of project "x"; the file's bytes are the id.
FakeModrinth::Version version(const QString& spec)
{
    // All five fields are read, so a spec needs four semicolons.
    // "x050;0.5.0;fabric+quilt;1.20.1;2024-01-01" gives id x050, loaders fabric and quilt, and one
    // file x050.jar holding the four bytes "x050".
    const QStringList f = spec.split(QLatin1Char(';'));
    FakeModrinth::Version v;
    v.id = f.at(0);
    v.projectId = QStringLiteral("x");
    v.number = f.at(1);
    v.loaders = f.at(2).split(QLatin1Char('+'));
    v.gameVersions = f.at(3).split(QLatin1Char('+'));
    // A plain date becomes midnight UTC; one with a "T" is passed on untouched, so a row can bring
    // its own fraction of a second.
    v.date = f.at(4).contains(QLatin1Char('T')) ? f.at(4) : f.at(4) + QStringLiteral("T00:00:00Z");
    v.files = {{v.id + QStringLiteral(".jar"), v.id.toUtf8(), true}};
    return v;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row as well as each plain test, so rows of
// check() share no versions, files or recorded requests.
class ModUpdateTest : public QObject
{
    Q_OBJECT

private:
    // Tests keep their ModManager as a local, so it is destroyed before cleanup() takes the fake
    // service and the directory away.
    std::unique_ptr<ModService> m_env;

private slots:
    // Runs before any spy exists: QSignalSpy can record only argument types that Qt's meta-type
    // system knows.
    void initTestCase() { registerModMetaTypes(); }

    void init()
    {
        m_env.reset(new ModService);
        // Config is a singleton that outlives the test, so the selected version is set again each
        // time. The rows of check_data() count on Fabric and 1.20.1 being selected.
        Config::instance().lastVersion = QStringLiteral("1.20.1-fabric-0.15.11");
        FakeModrinth::Project project;
        // Must equal the projectId that version() gives its versions, or they would belong to no
        // project.
        project.id = project.slug = QStringLiteral("x");
        m_env->fake.addProject(project);
    }

    void cleanup()
    {
        m_env.reset();
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("listed");    // the project's versions, newest first as listed
        QTest::addColumn<QStringList>("installed"); // "file name=version id" (the file holds that version's bytes)
        QTest::addColumn<QStringList>("found");     // "file name version number"
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("updatable");
        QTest::newRow("newer on the same loader")
            << QStringList{"x051;0.5.1;fabric;1.20.1;2024-03-01", "x050;0.5.0;fabric+quilt;1.20.1;2024-01-01"}
            << QStringList{"x.jar=x050"} << QStringList{"x.jar 0.5.1"} << 1 << 1;
        // Both dates lie in the same second, .123456 against .654321. A comparison that dropped
        // the fraction would see a tie and report no update.
        QTest::newRow("service dates with microseconds")
            << QStringList{"x051;0.5.1;fabric;1.20.1;2024-01-01T10:00:00.654321Z",
                           "x050;0.5.0;fabric;1.20.1;2024-01-01T10:00:00.123456Z"}
            << QStringList{"x.jar=x050"} << QStringList{"x.jar 0.5.1"} << 1 << 1;
        // The installed hash is still recognised, so checked stays 1 while updatable is 0.
        QTest::newRow("newer only for another loader")
            << QStringList{"x051;0.5.1;forge;1.20.1;2024-03-01", "x050;0.5.0;fabric;1.20.1;2024-01-01"}
            << QStringList{"x.jar=x050"} << QStringList{} << 1 << 0;
        // 0.4.9 is listed first but dates from 2023, before the installed 0.5.0: position in the
        // list must not pass for age.
        QTest::newRow("older version listed first")
            << QStringList{"x049;0.4.9;fabric;1.20.1;2023-06-01", "x050;0.5.0;fabric;1.20.1;2024-01-01"}
            << QStringList{"x.jar=x050"} << QStringList{} << 1 << 0;
        QTest::newRow("newer only for another game version")
            << QStringList{"x060;0.6.0;fabric;1.21;2024-06-01", "x050;0.5.0;fabric;1.20.1;2024-01-01"}
            << QStringList{"x.jar=x050"} << QStringList{} << 1 << 0;
        QTest::newRow("newest already installed")
            << QStringList{"x050;0.5.0;fabric;1.20.1;2024-01-01"} << QStringList{"x.jar=x050"} << QStringList{} << 1
            << 0;
        // Equal bytes give equal hashes, so the two files count as one checked mod with one
        // update, reported with the ".disabled" ending kept.
        QTest::newRow("two files with one hash: the later name")
            << QStringList{"x051;0.5.1;fabric;1.20.1;2024-03-01", "x050;0.5.0;fabric;1.20.1;2024-01-01"}
            << QStringList{"x.jar=x050", "y.jar.disabled=x050"} << QStringList{"y.jar.disabled 0.5.1"} << 1 << 1;
        // checked counts the mods the service recognises, not the files present: one file on disk
        // still gives 0.
        QTest::newRow("a mod the service does not know")
            << QStringList{"x050;0.5.0;fabric;1.20.1;2024-01-01"} << QStringList{"x.jar=unknown"} << QStringList{}
            << 0 << 0;
        // With nothing to install the test creates no mods folder, and the check must still finish
        // with (0, 0) instead of staying silent.
        QTest::newRow("no mods folder") << QStringList{"x050;0.5.0;fabric;1.20.1;2024-01-01"} << QStringList{}
                                        << QStringList{} << 0 << 0;
    }
    void check()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, found);
        QFETCH(int, checked);
        QFETCH(int, updatable);
        for (const QString& spec : listed)
            m_env->fake.addVersion(version(spec));
        // "x.jar=x050" writes the bytes "x050" to mods/x.jar.
        for (const QString& mod : installed)
            m_env->dir.writeFile(QStringLiteral("mods/") + mod.section('=', 0, 0), mod.section('=', 1).toUtf8());

        ModManager manager;
        QSignalSpy updates(&manager, &ModManager::updateFound);
        QSignalSpy finished(&manager, &ModManager::updateCheckFinished);
        manager.checkUpdates();
        // wait() returns true only for a signal that arrives during the wait, so the result has to
        // come after checkUpdates() has returned.
        QVERIFY(finished.wait());
        QStringList got;
        for (const QVariantList& update : updates) {
            got << update.at(0).toString() + QLatin1Char(' ') + update.at(1).toString();
            qInfo("updateFound(%s, %s)", qPrintable(update.at(0).toString()), qPrintable(update.at(1).toString()));
        }
        qInfo("(checked, updatable) = (%d, %d)", finished.first().at(0).toInt(), finished.first().at(1).toInt());
        QCOMPARE(got, found);
        QCOMPARE(finished.first(), QVariantList({checked, updatable}));
    }

    // An error from the hash lookup ends the check with -1 updatable, which keeps "could not ask"
    // apart from "nothing newer", reported as 0.
    void serviceDown()
    {
        m_env->dir.writeFile(QStringLiteral("mods/x.jar"), "x050");
        m_env->fake.setFault(QStringLiteral("/v2/version_files"), FakeModrinth::Fault{502});
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::updateCheckFinished);
        manager.checkUpdates();
        QVERIFY(finished.wait());
        qInfo("(checked, updatable) = (%d, %d)", finished.first().at(0).toInt(), finished.first().at(1).toInt());
        QCOMPARE(finished.first(), QVariantList({0, -1}));
    }

    // The hash list the check sends: one per readable file, switched-off mods included.
    void request()
    {
        m_env->fake.addVersion(version("x050;0.5.0;fabric;1.20.1;2024-01-01"));
        m_env->dir.writeFile(QStringLiteral("mods/a.jar"), "x050");
        // "other" is no listed version, yet its hash is expected in the request: the client cannot
        // know that before asking.
        m_env->dir.writeFile(QStringLiteral("mods/b.jar.disabled"), "other");
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::updateCheckFinished);
        manager.checkUpdates();
        QVERIFY(finished.wait());
        const auto sent = m_env->fake.requests(QStringLiteral("/v2/version_files"));
        // All hashes travel in one POST, not one request per file.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        QCOMPARE(body.value("algorithm").toString(), QStringLiteral("sha1"));
        QCOMPARE(body.value("hashes").toArray().size(), 2);
    }

    // Only regular files are read: a jar that links to a device never ends, one
    // that links to a pipe never starts.
    void linksToSpecialFilesAreSkipped()
    {
        m_env->fake.addVersion(version("x050;0.5.0;fabric;1.20.1;2024-01-01"));
        m_env->dir.writeFile(QStringLiteral("mods/a.jar"), "x050");
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_env->dir.filePath(QStringLiteral("mods/zero.jar"))));
        // The pipe sits outside mods/, so only the link to it, named like a jar, is a candidate
        // for hashing.
        const QString fifo = m_env->dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, m_env->dir.filePath(QStringLiteral("mods/pipe.jar"))));
        ModManager manager;
        QSignalSpy finished(&manager, &ModManager::updateCheckFinished);
        manager.checkUpdates();
        // Longer than the 5 seconds wait() allows by default. A check stuck on either link would
        // fail here.
        QVERIFY(finished.wait(30000));
        const auto sent = m_env->fake.requests(QStringLiteral("/v2/version_files"));
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
        // Only a.jar adds a hash; both links are left out without stopping the check.
        QCOMPARE(body.value("hashes").toArray().size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its .moc has to be included after it.
QTEST_MAIN(ModUpdateTest)
#include "tst_modupdate.moc"

#include "VersionFixtures.h"

#include "app/Endpoints.h"
#include "versions/VersionLibraries.h"

#include <QJsonArray>
#include <QTest>

namespace {

HostPlatform host(const QString& os, const QString& arch)
{
    HostPlatform h = os == QLatin1String("windows") ? HostPlatform::forWindows() : HostPlatform::forLinux();
    h.arch = arch;
    return h;
}

// "path" for a class-path library, "path [native]" for a natives archive.
QStringList describe(const QList<LibraryEntry>& entries)
{
    QStringList lines;
    for (const LibraryEntry& e : entries)
        lines << (e.native ? e.path + QStringLiteral(" [native]") : e.path);
    return lines;
}

QJsonObject withLibraries(const QByteArray& librariesJson)
{
    return QJsonObject{{"libraries", QJsonDocument::fromJson(librariesJson).array()}};
}

} // namespace

class VersionLibrariesTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Endpoints::setBase("gameLibraries", "http://libraries.test"); }
    void cleanup() { Endpoints::reset(); }

    void mavenPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("three parts") << "a.b:c:1.0" << "a/b/c/1.0/c-1.0.jar";
        QTest::newRow("classifier") << "a.b:c:1.0:x" << "a/b/c/1.0/c-1.0-x.jar";
        QTest::newRow("five parts use the fourth") << "a.b:c:1.0:x:y" << "a/b/c/1.0/c-1.0-x.jar";
        QTest::newRow("deep group") << "net.fabricmc:sponge-mixin:0.12.5+mixin.0.8.5"
                                    << "net/fabricmc/sponge-mixin/0.12.5+mixin.0.8.5/sponge-mixin-0.12.5+mixin.0.8.5.jar";
        QTest::newRow("natives classifier") << "org.lwjgl:lwjgl:3.3.1:natives-linux"
                                            << "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar";
        QTest::newRow("two parts") << "a.b:c" << "";
        QTest::newRow("empty") << "" << "";
    }
    void mavenPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(mavenPath(name), path);
    }

    // The same fixtures give each host its own class path and natives.
    void eras_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QStringList>("expected");

        const QString twitch = "tv/twitch/twitch-platform/6.5/twitch-platform-6.5-natives-windows-%1.jar [native]";
        const QString lwjgl2 = "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                               "lwjgl-platform-2.9.4-nightly-20150209-natives-%1.jar [native]";
        const QString jinput = "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-%1.jar [native]";
        const QStringList legacyCommon = {"com/mojang/netty/1.6/netty-1.6.jar", "tv/twitch/twitch/6.5/twitch-6.5.jar"};
        const QString lwjgl2Jar = "org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar";
        QTest::newRow("1.8.9 windows x64") << "1.8.9.json" << "windows" << "x86_64"
                                           << (legacyCommon + QStringList{twitch.arg(64), lwjgl2Jar,
                                                                          lwjgl2.arg("windows"), jinput.arg("windows")});
        QTest::newRow("1.8.9 windows x86") << "1.8.9.json" << "windows" << "x86"
                                           << (legacyCommon + QStringList{twitch.arg(32), lwjgl2Jar,
                                                                          lwjgl2.arg("windows"), jinput.arg("windows")});
        QTest::newRow("1.8.9 windows arm64") << "1.8.9.json" << "windows" << "arm64"
                                             << (legacyCommon + QStringList{twitch.arg(64), lwjgl2Jar,
                                                                            lwjgl2.arg("windows"),
                                                                            jinput.arg("windows")});
        QTest::newRow("1.8.9 linux") << "1.8.9.json" << "linux" << "x86_64"
                                     << (legacyCommon
                                         + QStringList{lwjgl2Jar, lwjgl2.arg("linux"), jinput.arg("linux")});

        const QString lwjgl322 = "org/lwjgl/lwjgl/3.2.2/lwjgl-3.2.2%1.jar";
        QTest::newRow("1.16.5 windows") << "1.16.5.json" << "windows" << "x86_64"
                                        << QStringList{"com/mojang/patchy/1.3.9/patchy-1.3.9.jar", lwjgl322.arg(""),
                                                       lwjgl322.arg("-natives-windows") + " [native]"};
        QTest::newRow("1.16.5 linux") << "1.16.5.json" << "linux" << "x86_64"
                                      << QStringList{"com/mojang/patchy/1.3.9/patchy-1.3.9.jar", lwjgl322.arg(""),
                                                     lwjgl322.arg("-natives-linux") + " [native]"};

        const QString lwjgl331 = "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1%1.jar";
        const QStringList modernCommon = {"com/mojang/blocklist/1.0.10/blocklist-1.0.10.jar", lwjgl331.arg("")};
        QTest::newRow("1.20.1 windows x64")
            << "1.20.1.json" << "windows" << "x86_64"
            << (modernCommon + QStringList{lwjgl331.arg("-natives-windows") + " [native]",
                                           lwjgl331.arg("-natives-windows-x86") + " [native]"});
        QTest::newRow("1.20.1 windows arm64")
            << "1.20.1.json" << "windows" << "arm64"
            << (modernCommon + QStringList{lwjgl331.arg("-natives-windows") + " [native]",
                                           lwjgl331.arg("-natives-windows-arm64") + " [native]",
                                           lwjgl331.arg("-natives-windows-x86") + " [native]"});
        QTest::newRow("1.20.1 linux") << "1.20.1.json" << "linux" << "x86_64"
                                      << (modernCommon + QStringList{lwjgl331.arg("-natives-linux") + " [native]"});
        QTest::newRow("fabric profile alone")
            << "fabric-loader-0.14.21-1.20.1.json" << "linux" << "x86_64"
            << QStringList{"org/ow2/asm/asm/9.5/asm-9.5.jar",
                           "net/fabricmc/sponge-mixin/0.12.5+mixin.0.8.5/sponge-mixin-0.12.5+mixin.0.8.5.jar",
                           "net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar",
                           "net/fabricmc/fabric-loader/0.14.21/fabric-loader-0.14.21.jar"};
    }
    void eras()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, os);
        QFETCH(QString, arch);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(versionLibraries(versionFixture(fixture), host(os, arch))), expected);
    }

    void classifierEntryCarriesItsDownload()
    {
        const QList<LibraryEntry> entries = versionLibraries(versionFixture("1.8.9.json"), host("windows", "x86"));
        QCOMPARE(entries.size(), 6);
        const LibraryEntry& twitch = entries.at(2);
        QCOMPARE(twitch.name, QString("tv.twitch:twitch-platform:6.5"));
        QCOMPARE(twitch.sha1, QString("206c4ccaecdbcfd2a1631150c69a97bbc9c20c11"));
        QCOMPARE(twitch.size, qint64(474225));
        QCOMPARE(twitch.url, QUrl("https://libraries.minecraft.net/tv/twitch/twitch-platform/6.5/"
                                  "twitch-platform-6.5-natives-windows-32.jar"));
        QVERIFY(twitch.native);
        QVERIFY(!entries.at(0).native);
    }

    void nativesWithoutClassifierYieldNothing()
    {
        // jinput names an osx classifier that the JSON does not carry: not even its main jar is listed.
        HostPlatform mac = HostPlatform::forLinux();
        mac.os = "osx";
        const QStringList paths = describe(versionLibraries(versionFixture("1.8.9.json"), mac));
        for (const QString& path : paths)
            QVERIFY2(!path.contains("jinput"), qPrintable(path));
    }

    void derivedDownloads_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("native");
        QTest::newRow("no url: the game's library server")
            << QByteArray("{\"name\":\"a.b:c:1.0\"}") << "http://libraries.test/a/b/c/1.0/c-1.0.jar" << false;
        QTest::newRow("url with slash") << QByteArray("{\"name\":\"a.b:c:1.0:x\",\"url\":\"http://m.test/repo/\"}")
                                        << "http://m.test/repo/a/b/c/1.0/c-1.0-x.jar" << false;
        QTest::newRow("url without slash") << QByteArray("{\"name\":\"a.b:c:1.0\",\"url\":\"http://m.test/repo\"}")
                                           << "http://m.test/repo/a/b/c/1.0/c-1.0.jar" << false;
        QTest::newRow("empty artifact falls back")
            << QByteArray("{\"name\":\"a.b:c:1.0\",\"downloads\":{\"artifact\":{}}}")
            << "http://libraries.test/a/b/c/1.0/c-1.0.jar" << false;
        QTest::newRow("natives name keeps the flag")
            << QByteArray("{\"name\":\"a.b:c:1.0:natives-linux\"}")
            << "http://libraries.test/a/b/c/1.0/c-1.0-natives-linux.jar" << true;
    }
    void derivedDownloads()
    {
        QFETCH(QByteArray, library);
        QFETCH(QString, url);
        QFETCH(bool, native);
        const QList<LibraryEntry> entries =
            versionLibraries(withLibraries("[" + library + "]"), HostPlatform::forLinux());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().url.toString(), url);
        QCOMPARE(entries.first().native, native);
        QVERIFY(entries.first().sha1.isEmpty());
        QCOMPARE(entries.first().size, qint64(-1));
    }

    void sizesAreTruncatedAndOptional()
    {
        const QList<LibraryEntry> entries = versionLibraries(
            withLibraries("[{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"a/b-1.jar\",\"size\":12.9}}},"
                          "{\"name\":\"a:c:1\",\"downloads\":{\"artifact\":{\"path\":\"a/c-1.jar\",\"url\":\"\"}}}]"),
            HostPlatform::forLinux());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).size, qint64(12));
        QCOMPARE(entries.at(1).size, qint64(-1));
        QVERIFY(entries.at(1).url.isEmpty());
    }

    void unusableLibrariesAreSkipped()
    {
        const QList<LibraryEntry> entries = versionLibraries(
            withLibraries("[{\"name\":\"only:two\"},{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"\","
                          "\"url\":\"http://x.test/a\"}}},{\"name\":\"ok:ok:1\"}]"),
            HostPlatform::forLinux());
        QCOMPARE(describe(entries), QStringList{"ok/ok/1/ok-1.jar"});
    }

    // Paths and coordinates from a JSON must stay below the libraries folder.
    void hostilePaths_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("dot-dot artifact")
            << QByteArray("{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"../../evil.jar\"}}}");
        QTest::newRow("absolute artifact")
            << QByteArray("{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"/etc/evil.jar\"}}}");
        QTest::newRow("backslash artifact")
            << QByteArray("{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"a\\\\..\\\\..\\\\evil.jar\"}}}");
        QTest::newRow("drive letter")
            << QByteArray("{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"C:/evil.jar\"}}}");
        QTest::newRow("empty segment")
            << QByteArray("{\"name\":\"a:b:1\",\"downloads\":{\"artifact\":{\"path\":\"a//evil.jar\"}}}");
        QTest::newRow("dot-dot classifier")
            << QByteArray("{\"name\":\"a:b:1\",\"natives\":{\"linux\":\"n\"},\"downloads\":{\"classifiers\":{\"n\":"
                          "{\"path\":\"x/../../../evil.so\"}}}}");
        QTest::newRow("dot-dot version") << QByteArray("{\"name\":\"a:b:..\"}");
        QTest::newRow("climbing version") << QByteArray("{\"name\":\"a:b:1/../../../../x\"}");
        QTest::newRow("empty group part") << QByteArray("{\"name\":\"a..b:c:1\"}");
        QTest::newRow("absolute group") << QByteArray("{\"name\":\".etc:c:1\"}");
    }
    void hostilePaths()
    {
        QFETCH(QByteArray, library);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsafe path"));
        const QList<LibraryEntry> entries =
            versionLibraries(withLibraries("[" + library + ",{\"name\":\"good:lib:1\"}]"), HostPlatform::forLinux());
        QCOMPARE(describe(entries), QStringList{"good/lib/1/lib-1.jar"});
    }
};

QTEST_GUILESS_MAIN(VersionLibrariesTest)
#include "tst_versionlibraries.moc"

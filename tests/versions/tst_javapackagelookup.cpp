/*
 * Tests how a vendor's answer becomes a JavaPackage, how a package becomes an ordered list of
 * download addresses, and when a running source counts as too slow. Look-ups go to a local HTTP
 * server, whose recorded requests show what was asked; no runtime is downloaded. init() redirects
 * vendors, mirrors and proxies to it and cleanup() restores them. The candidate, ordering and
 * speed tests need no answer from the server and work on values alone.
 */
#include "TestHttpServer.h"

#include "app/Endpoints.h"
#include "app/HostPlatform.h"
#include "versions/JavaDownloadSources.h"
#include "versions/JavaPackageLookup.h"
#include "versions/SlowSourceCheck.h"

#include <QTest>

using Checks = QList<QPair<int, int>>;

namespace {

// Well-formed digests of 64 and 40 hex digits in lower case. No file is hashed in these tests, so
// they need not belong to any content.
const QByteArray kSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
const QByteArray kSha1 = "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3";

// Fixed to Linux rather than the current host, so the expected queries and file names are the same
// on each machine.
JavaTarget linuxTarget(int major = 17, const QString& type = "jre")
{
    return JavaTarget::forHost(HostPlatform::forLinux(), major, type);
}

} // namespace

// The server and its routes last for all tests, while endpoints and recorded requests are renewed
// by init(). A test therefore sets the answers it relies on, and one that relies on a missing page
// needs an address no earlier test has set.
class JavaPackageLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void targetFollowsHost_data();
    void targetFollowsHost();
    void vendorsAreAskedForTheHost_data();
    void vendorsAreAskedForTheHost();
    void adoptiumOffersItsMirrors();
    void zuluDigestFromThePackagePage();
    void failedLookups_data();
    void failedLookups();
    void correttoNeedsNoService();
    void candidatesAreUniqueAndValid();
    void unverifiablePackagesComeOnlyFromTheVendor();
    void rankedOrderThenTheRest();
    void slowSourceRule_data();
    void slowSourceRule();

private:
    TestHttpServer m_server;
};

void JavaPackageLookupTest::init()
{
    for (const QString& key : javaVendorKeys())
        Endpoints::setBase(key, m_server.baseUrl());
    // Each mirror gets a path that contains its key, so an expected address shows which mirror it
    // came from and in what order.
    for (const char* key : {"adoptiumMirror1", "adoptiumMirror2", "adoptiumMirror3", "adoptiumMirror4"})
        Endpoints::setBase(key, m_server.url(QStringLiteral("/%1/Adoptium").arg(key)));
    Endpoints::setBase("githubProxy1", m_server.url("/proxyA"));
    Endpoints::setBase("githubProxy2", m_server.url("/proxyB"));
    // Lets a test take requests().first() as the first request of its own look-up.
    m_server.clearRequests();
}

void JavaPackageLookupTest::cleanup()
{
    Endpoints::reset();
}

void JavaPackageLookupTest::targetFollowsHost_data()
{
    QTest::addColumn<QString>("os");
    QTest::addColumn<QString>("arch");
    QTest::addColumn<QString>("wantOs");
    QTest::addColumn<QString>("wantArch");
    QTest::addColumn<QString>("archive");
    QTest::newRow("linux x86_64") << "linux" << "x86_64" << "linux" << "x64" << "tar.gz";
    QTest::newRow("linux arm64") << "linux" << "arm64" << "linux" << "aarch64" << "tar.gz";
    QTest::newRow("windows x86_64") << "windows" << "x86_64" << "windows" << "x64" << "zip";
    QTest::newRow("windows x86") << "windows" << "x86" << "windows" << "x86" << "zip";
    // The system is renamed from osx to mac and arm64 becomes aarch64. Of the systems here,
    // Windows alone gets zip.
    QTest::newRow("macOS") << "osx" << "arm64" << "mac" << "aarch64" << "tar.gz";
}

void JavaPackageLookupTest::targetFollowsHost()
{
    QFETCH(QString, os);
    QFETCH(QString, arch);
    // Just a starting point: the next two lines overwrite system and architecture, so the macOS
    // row begins as a Linux host.
    HostPlatform host = os == "windows" ? HostPlatform::forWindows() : HostPlatform::forLinux();
    host.os = os;
    host.arch = arch;
    const JavaTarget target = JavaTarget::forHost(host, 21, "jdk");
    QCOMPARE(target.major, 21);
    QCOMPARE(target.type, QString("jdk"));
    QTEST(target.os, "wantOs");
    QTEST(target.arch, "wantArch");
    QTEST(target.archive, "archive");
}

// Each row pairs the exact query a vendor must receive with an answer and the package to be read
// from it. The vendors differ in how they name the platform, in their JSON keys and in the kind of
// digest.
void JavaPackageLookupTest::vendorsAreAskedForTheHost_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("checksum");
    QTest::addColumn<int>("algorithm");

    // The size comes as 44123456.0 and must end up as an integer, and the upper-case digest must
    // come out in lower case. The second list entry has no package and must not disturb the first.
    QTest::newRow("adoptium") << "adoptium" << QByteArray("/v3/assets/latest/17/hotspot")
                              << QByteArray("os=linux&architecture=x64&image_type=jre")
                              << QByteArray("[{\"binary\":{\"package\":{\"link\":\"https://example.invalid/OpenJDK17U-jre.tar.gz\","
                                            "\"name\":\"OpenJDK17U-jre.tar.gz\",\"size\":44123456.0,\"checksum\":\""
                                            + kSha256.toUpper() + "\"}}},{\"binary\":{}}]")
                              << "https://example.invalid/OpenJDK17U-jre.tar.gz" << "OpenJDK17U-jre.tar.gz"
                              << qint64(44123456) << kSha256 << int(QCryptographicHash::Sha256);
    // The name is empty, so the file name has to come from the end of the link: zulu17-jre.tar.gz.
    // The sought x64 goes out as x86_64, and Linux as linux_glibc.
    QTest::newRow("zulu") << "zulu" << QByteArray("/metadata/v1/zulu/packages/")
                          << QByteArray("java_version=17&os=linux_glibc&arch=x86_64&archive_type=tar.gz&"
                                        "java_package_type=jre&latest=true&release_status=ga&page_size=1&"
                                        "include_fields=sha256_hash,size")
                          << QByteArray("[{\"download_url\":\"https://cdn.example.invalid/zulu/zulu17-jre.tar.gz\","
                                        "\"name\":\"\",\"size\":41000000,\"sha256_hash\":\"" + kSha256 + "\"}]")
                          << "https://cdn.example.invalid/zulu/zulu17-jre.tar.gz" << "zulu17-jre.tar.gz"
                          << qint64(41000000) << kSha256 << int(QCryptographicHash::Sha256);
    // x64 is split into arch=x86 and bitness=64. The given file name differs from the end of the
    // link and wins over it. The digest is SHA-1, so the algorithm must be recorded with it.
    QTest::newRow("liberica") << "liberica" << QByteArray("/v1/liberica/releases")
                              << QByteArray("version-feature=17&os=linux&arch=x86&bitness=64&package-type=tar.gz&"
                                            "bundle-type=jre&latest=true")
                              << QByteArray("[{\"downloadUrl\":\"https://example.invalid/bellsoft-jre17.tar.gz\","
                                            "\"filename\":\"bellsoft-jre17-linux-amd64.tar.gz\",\"size\":42000000,"
                                            "\"sha1\":\"" + kSha1 + "\"}]")
                              << "https://example.invalid/bellsoft-jre17.tar.gz" << "bellsoft-jre17-linux-amd64.tar.gz"
                              << qint64(42000000) << kSha1 << int(QCryptographicHash::Sha1);
    // A digest that is not hex is dropped while the package itself stays usable; without a
    // checksum it can then come from the vendor's link alone. The missing size reads as 0.
    QTest::newRow("adoptium, digest not hex") << "adoptium" << QByteArray("/v3/assets/latest/17/hotspot")
                              << QByteArray("os=linux&architecture=x64&image_type=jre")
                              << QByteArray("[{\"binary\":{\"package\":{\"link\":\"https://example.invalid/a.tar.gz\","
                                            "\"name\":\"a.tar.gz\",\"checksum\":\"not-a-digest\"}}}]")
                              << "https://example.invalid/a.tar.gz" << "a.tar.gz" << qint64(0) << QByteArray()
                              << int(QCryptographicHash::Sha256);
}

void JavaPackageLookupTest::vendorsAreAskedForTheHost()
{
    QFETCH(QString, vendor);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, checksum);
    QFETCH(int, algorithm);
    m_server.setBody(path, answer);

    JavaPackage package;
    QVERIFY(lookupJavaPackage(vendor, linuxTarget(), &package));
    // Compares the whole target, so the order of the query parameters counts as well as their
    // values.
    QCOMPARE(m_server.requests().first().target, path + "?" + query);
    QCOMPARE(package.vendorName, javaVendorDisplayName(vendor));
    QTEST(package.url, "url");
    QTEST(package.fileName, "fileName");
    QTEST(package.size, "size");
    QCOMPARE(package.checksum, checksum);
    // Compared as int because the data column holds the enum value as a number.
    QCOMPARE(int(package.checksumAlgorithm), algorithm);
}

// Checks the mirror layout of base, major, type, architecture, system and file name. The answer
// carries no checksum, yet the mirrors are still filled in: leaving them out is up to
// javaDownloadCandidates().
void JavaPackageLookupTest::adoptiumOffersItsMirrors()
{
    m_server.setBody("/v3/assets/latest/21/hotspot",
                     "[{\"binary\":{\"package\":{\"link\":\"https://example.invalid/jdk21.zip\",\"name\":\"jdk21.zip\"}}}]");
    JavaPackage package;
    QVERIFY(lookupJavaPackage("adoptium", JavaTarget::forHost(HostPlatform::forWindows(), 21, "jdk"), &package));
    QCOMPARE(m_server.requests().first().target,
             QByteArray("/v3/assets/latest/21/hotspot?os=windows&architecture=x64&image_type=jdk"));
    QCOMPARE(package.mirrors.size(), 4);
    QCOMPARE(package.mirrors.first(), m_server.url("/adoptiumMirror1/Adoptium/21/jdk/x64/windows/jdk21.zip"));
    QCOMPARE(package.mirrors.last(), m_server.url("/adoptiumMirror4/Adoptium/21/jdk/x64/windows/jdk21.zip"));
}

// The list entry has neither digest nor size, so the look-up must make a second request, with the
// package_uuid added to the path, and take both values from that answer.
void JavaPackageLookupTest::zuluDigestFromThePackagePage()
{
    m_server.setBody("/metadata/v1/zulu/packages/",
                     "[{\"package_uuid\":\"abc-123\",\"download_url\":\"https://cdn.example.invalid/z.tar.gz\","
                     "\"name\":\"z.tar.gz\"}]");
    m_server.setBody("/metadata/v1/zulu/packages/abc-123", "{\"sha256_hash\":\"" + kSha256 + "\",\"size\":1234}");
    JavaPackage package;
    QVERIFY(lookupJavaPackage("zulu", linuxTarget(), &package));
    QCOMPARE(package.checksum, kSha256);
    QCOMPARE(package.size, qint64(1234));
}

// Covers failures of transport, of JSON syntax, of JSON shape and of content. All but the first
// answer with status 200, so the status alone cannot decide whether a look-up worked.
void JavaPackageLookupTest::failedLookups_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("not found") << "adoptium" << QByteArray("/v3/assets/latest/17/hotspot") << QByteArray("[]") << 404;
    QTest::newRow("empty list") << "zulu" << QByteArray("/metadata/v1/zulu/packages/") << QByteArray("[]") << 200;
    QTest::newRow("broken JSON") << "liberica" << QByteArray("/v1/liberica/releases") << QByteArray("[{\"downl")
                                 << 200;
    // The object holds a usable link, but the list around it is missing, so it must be refused.
    QTest::newRow("object, not list") << "liberica" << QByteArray("/v1/liberica/releases")
                                      << QByteArray("{\"downloadUrl\":\"https://x.invalid/a.zip\"}") << 200;
    QTest::newRow("no link") << "adoptium" << QByteArray("/v3/assets/latest/17/hotspot")
                             << QByteArray("[{\"binary\":{\"package\":{\"name\":\"a.zip\"}}}]") << 200;
    QTest::newRow("unknown vendor") << "oracle" << QByteArray("/") << QByteArray() << 200;
}

void JavaPackageLookupTest::failedLookups()
{
    QFETCH(QString, vendor);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    m_server.setBody(path, answer, status);
    JavaPackage package;
    QVERIFY(!lookupJavaPackage(vendor, linuxTarget(), &package));
    // The package must stay without a link, so that a failed look-up leaves no half-filled result
    // behind.
    QVERIFY(package.url.isEmpty());
}

// File name and link follow from the target alone; just the checksum is fetched. Its absence does
// not fail the look-up, it leaves the package without a digest.
void JavaPackageLookupTest::correttoNeedsNoService()
{
    const QString name = "amazon-corretto-17-x64-linux-jdk.tar.gz";
    JavaPackage package;
    QVERIFY(lookupJavaPackage("corretto", linuxTarget(17, "jre"), &package));
    QCOMPARE(package.fileName, name);
    QCOMPARE(package.url, m_server.url("/downloads/latest/" + name));
    // -1 stands for a size not known, as no answer states one.
    QCOMPARE(package.size, qint64(-1));
    QVERIFY(package.checksum.isEmpty()); // the checksum file is not there

    // The file ends in a line break, which has to be cut off before the digest is compared or
    // stored.
    m_server.setBody("/downloads/latest_sha256/" + name.toLatin1(), kSha256 + "\n");
    QVERIFY(lookupJavaPackage("corretto", linuxTarget(17, "jre"), &package));
    QCOMPARE(package.checksum, kSha256);

    // The same package object is filled again, so the earlier name must be replaced. Java 8 for
    // Windows also shows the change to zip and that "jre" still leads to a jdk file.
    QVERIFY(lookupJavaPackage("corretto", JavaTarget::forHost(HostPlatform::forWindows(), 8, "jre"), &package));
    QCOMPARE(package.fileName, QString("amazon-corretto-8-x64-windows-jdk.zip"));
}

void JavaPackageLookupTest::candidatesAreUniqueAndValid()
{
    JavaPackage package;
    package.url = "https://github.example.invalid/releases/jdk.tar.gz";
    package.checksum = kSha256;
    package.mirrors = QStringList{"https://m1.invalid/Adoptium/jdk.tar.gz", "not a url", "",
                                  "https://m1.invalid/Adoptium/jdk.tar.gz", package.url};
    // Five mirror entries shrink to one: two are not usable addresses, one is a repeat and one is
    // the vendor's link, which keeps its place after the mirrors. The proxied forms follow, made
    // by putting the proxy base in front of the whole link, which gives four candidates.
    const QList<QUrl> candidates = javaDownloadCandidates(package);
    QCOMPARE(candidates, (QList<QUrl>{QUrl("https://m1.invalid/Adoptium/jdk.tar.gz"), QUrl(package.url),
                                      QUrl(m_server.url("/proxyA/") + package.url),
                                      QUrl(m_server.url("/proxyB/") + package.url)}));
}

void JavaPackageLookupTest::unverifiablePackagesComeOnlyFromTheVendor()
{
    JavaPackage package;
    package.url = "https://vendor.invalid/jdk.tar.gz";
    package.mirrors = QStringList{"https://m1.invalid/Adoptium/jdk.tar.gz"};
    // With no checksum a copy from elsewhere could not be compared with anything, so the mirror is
    // passed over and the vendor's own link is the one candidate.
    QCOMPARE(javaDownloadCandidates(package), QList<QUrl>{QUrl(package.url)});
}

void JavaPackageLookupTest::rankedOrderThenTheRest()
{
    const QUrl a("https://a.invalid/x"), b("https://b.invalid/x"), c("https://c.invalid/x"), own("https://own/x");
    // The ranking names c and a, so these lead in that order, and b, which it does not mention, is
    // appended instead of lost.
    QCOMPARE(orderJavaSources({a, b, c}, {c, a}, own), (QList<QUrl>{c, a, b}));
    QCOMPARE(orderJavaSources({a, b}, {}, own), (QList<QUrl>{a, b}));
    // An address that was not among the candidates is ignored, so a ranking can reorder the
    // sources but not add one.
    QCOMPARE(orderJavaSources({a}, {QUrl("https://stranger/x"), a}, own), QList<QUrl>{a});
    // With no candidates at all the vendor's own link is used, so the result is not empty.
    QCOMPARE(orderJavaSources({}, {}, own), QList<QUrl>{own});
}

void JavaPackageLookupTest::slowSourceRule_data()
{
    // Checks as (elapsed ms, bytes received so far); default limits: 6 s grace,
    // 60 KiB/s, three slow checks in a row.
    QTest::addColumn<Checks>("checks");
    QTest::addColumn<QList<bool>>("verdicts");
    const int kib = 1024;
    // The check at 1200 ms falls within the grace and does not count. From 6000 ms on, the source
    // is slow three times: about 17 KiB/s at best over the first six seconds, then 10 KiB in 1.2 s
    // twice, so the verdict turns at 8400 ms and stays.
    QTest::newRow("slow from the start")
        << Checks{{1200, 0}, {6000, 100 * kib}, {7200, 110 * kib}, {8400, 120 * kib}, {9600, 130 * kib}}
        << QList<bool>{false, false, false, true, true};
    QTest::newRow("fast")
        << Checks{{6000, 6000 * kib}, {7200, 7200 * kib}, {8400, 8400 * kib}, {9600, 9600 * kib}}
        << QList<bool>{false, false, false, false};
    // Two slow checks are followed by 200 KiB in 1.2 s, about 167 KiB/s, which clears the count.
    // The standstill that follows needs three checks of its own, at 9600, 10800 and 12000 ms.
    QTest::newRow("one fast check resets the count")
        << Checks{{6000, 0}, {7200, 0}, {8400, 200 * kib}, {9600, 200 * kib}, {10800, 200 * kib},
                                  {12000, 200 * kib}}
        << QList<bool>{false, false, false, false, false, true};
    // Steps of 100 ms are too short to judge a speed and leave the count alone. Just 6000 and 7200
    // ms count as slow, one short of three.
    QTest::newRow("too short intervals are not measured")
        << Checks{{6000, 0}, {6100, 0}, {6200, 0}, {6300, 0}, {7200, 0}}
        << QList<bool>{false, false, false, false, false};
    // 360 KiB in 6 s and then 60 KiB in each second are exactly the limit, so the comparison has
    // to be strict: slow means below it.
    QTest::newRow("exactly 60 KiB/s is fast enough")
        << Checks{{6000, 360 * kib}, {7000, 420 * kib}, {8000, 480 * kib}, {9000, 540 * kib}}
        << QList<bool>{false, false, false, false};
}

void JavaPackageLookupTest::slowSourceRule()
{
    // The alias is needed in the macro: the comma in QPair<int, int> would split its argument.
    QFETCH(Checks, checks);
    QFETCH(QList<bool>, verdicts);
    // One object for the whole row, since each check is measured against what earlier ones left
    // behind. The checks must therefore run in order of time.
    SlowSourceCheck rule;
    for (int i = 0; i < checks.size(); ++i)
        QCOMPARE(rule.check(checks.at(i).first, checks.at(i).second), verdicts.at(i));
    // isSlow() must repeat the latest verdict without a new measurement.
    QCOMPARE(rule.isSlow(), verdicts.last());
}

QTEST_GUILESS_MAIN(JavaPackageLookupTest)
#include "tst_javapackagelookup.moc"

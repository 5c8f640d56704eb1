/*
 * Turns a vendor key and a JavaTarget into a JavaPackage by asking that vendor's web service.
 * lookupJavaPackage() hands over to one function per vendor, which translates the target into the
 * service's own query words, reads the JSON reply and succeeds when it holds an archive address;
 * Corretto is the exception, as its address is built rather than looked up. Network and JSON
 * failures are not told apart: they shrink to empty objects and strings, and finally to false. A
 * missing checksum does not fail a lookup, it only leaves that field empty.
 */
#include "versions/JavaPackageLookup.h"

#include "app/Endpoints.h"
#include "app/HostPlatform.h"
#include "app/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

using Query = QList<QPair<QString, QString>>;

// Request limits in milliseconds, one per service. Zulu's applies to both of its requests, the
// list and the details page.
constexpr int kAdoptiumTimeoutMs = 12000;
constexpr int kZuluTimeoutMs = 15000;
constexpr int kLibericaTimeoutMs = 20000;
constexpr int kCorrettoChecksumTimeoutMs = 12000;
constexpr int kLookupRetries = 1;

// Sites that copy the Adoptium release tree (<major>/<type>/<arch>/<os>/<file>).
const char* const kAdoptiumMirrorKeys[] = {"adoptiumMirror1", "adoptiumMirror2", "adoptiumMirror3",
                                           "adoptiumMirror4"};

QUrl serviceUrl(const QString& key, const QString& path, const Query& items)
{
    // The items go through QUrlQuery rather than being pasted into the path, so they stay apart
    // from the address that Endpoints built.
    QUrl url(Endpoints::url(key, path));
    QUrlQuery query;
    for (const auto& item : items)
        query.addQueryItem(item.first, item.second);
    url.setQuery(query);
    return url;
}

// The first object of the JSON array a service answered; empty on any failure.
QJsonObject firstElement(const QUrl& url, int timeoutMs)
{
    const HttpResult reply = httpGet(url, timeoutMs, kLookupRetries, replylimit::kApi);
    if (!reply.ok)
        return {};
    // A body that is not JSON, or whose top level is an object, gives an empty array here, so an
    // error page ends as "no package" and not as a crash in first().
    const QJsonArray list = QJsonDocument::fromJson(reply.body).array();
    return list.isEmpty() ? QJsonObject() : list.first().toObject();
}

// A digest is kept only when it looks like one, so a changed answer cannot
// turn into a check that every download fails.
QByteArray hexDigest(const QString& text, QCryptographicHash::Algorithm algorithm)
{
    const QByteArray digest = text.trimmed().toLower().toLatin1();
    // Two hex digits per byte: 64 characters for SHA-256, 40 for SHA-1.
    const int expectedLength = QCryptographicHash::hashLength(algorithm) * 2;
    // fromHex() skips characters that are not hex digits, so text containing one cannot survive
    // the round trip unchanged. The length test alone would let 64 arbitrary characters through.
    if (digest.size() != expectedLength || QByteArray::fromHex(digest).toHex() != digest)
        return {};
    return digest;
}

// Parsing as a URL first keeps a query out of the name: "a/b/jre.zip?x=1" gives "jre.zip". An
// address ending in a slash gives an empty name.
QString lastPathComponent(const QString& url)
{
    return QUrl(url).path().section(QLatin1Char('/'), -1);
}

bool lookupAdoptium(const JavaTarget& target, JavaPackage* package)
{
    const QUrl url = serviceUrl(QStringLiteral("adoptium"),
                                QStringLiteral("/v3/assets/latest/%1/hotspot").arg(target.major),
                                {{QStringLiteral("os"), target.os},
                                 {QStringLiteral("architecture"), target.arch},
                                 {QStringLiteral("image_type"), target.type}});
    // A missing "binary" or "package" turns into an empty object, so the chain needs no checks of
    // its own. The fields read from it are then empty, and a missing size becomes 0, which counts
    // as unknown.
    const QJsonObject archive = firstElement(url, kAdoptiumTimeoutMs)
                                    .value(QLatin1String("binary")).toObject()
                                    .value(QLatin1String("package")).toObject();
    package->url = archive.value(QLatin1String("link")).toString();
    package->fileName = archive.value(QLatin1String("name")).toString();
    package->size = static_cast<qint64>(archive.value(QLatin1String("size")).toDouble());
    package->checksumAlgorithm = QCryptographicHash::Sha256;
    package->checksum = hexDigest(archive.value(QLatin1String("checksum")).toString(), package->checksumAlgorithm);
    if (!package->fileName.isEmpty()) {
        for (const char* key : kAdoptiumMirrorKeys) {
            package->mirrors << QStringList{Endpoints::base(QLatin1String(key)), QString::number(target.major),
                                            target.type, target.arch, target.os, package->fileName}
                                    .join(QLatin1Char('/'));
        }
    }
    // Only the vendor's own address decides; mirrors without it do not make a usable package.
    return !package->url.isEmpty();
}

bool lookupZulu(const JavaTarget& target, JavaPackage* package)
{
    // Zulu's own words for the system; "windows" passes through unchanged.
    QString os = target.os;
    if (target.os == QLatin1String("linux"))
        os = QStringLiteral("linux_glibc");
    else if (target.os == QLatin1String("mac"))
        os = QStringLiteral("macos");
    // x86_64 is the default, so "x64" needs no branch.
    QString arch = QStringLiteral("x86_64");
    if (target.arch == QLatin1String("aarch64"))
        arch = QStringLiteral("aarch64");
    else if (target.arch == QLatin1String("x86"))
        arch = QStringLiteral("i686");
    // One entry per page is enough because firstElement() reads no further. include_fields asks
    // for the digest and size that are read from the entry below.
    const QUrl url = serviceUrl(QStringLiteral("zulu"), QStringLiteral("/metadata/v1/zulu/packages/"),
                                {{QStringLiteral("java_version"), QString::number(target.major)},
                                 {QStringLiteral("os"), os},
                                 {QStringLiteral("arch"), arch},
                                 {QStringLiteral("archive_type"), target.archive},
                                 {QStringLiteral("java_package_type"), target.type},
                                 {QStringLiteral("latest"), QStringLiteral("true")},
                                 {QStringLiteral("release_status"), QStringLiteral("ga")},
                                 {QStringLiteral("page_size"), QStringLiteral("1")},
                                 {QStringLiteral("include_fields"), QStringLiteral("sha256_hash,size")}});
    QJsonObject found = firstElement(url, kZuluTimeoutMs);
    package->url = found.value(QLatin1String("download_url")).toString();
    package->fileName = found.value(QLatin1String("name")).toString();
    if (package->fileName.isEmpty())
        package->fileName = lastPathComponent(package->url);

    // The second request is made only when it can help: there is an archive to check, the list
    // entry lacks the digest key and the package can be identified. A missing size alone does not
    // trigger it.
    const QString uuid = found.value(QLatin1String("package_uuid")).toString();
    if (!package->url.isEmpty() && !found.contains(QLatin1String("sha256_hash")) && !uuid.isEmpty()) {
        // The list may leave the digest out; the package's own page has it.
        const HttpResult details =
            httpGet(QUrl(Endpoints::url(QStringLiteral("zulu"), QStringLiteral("/metadata/v1/zulu/packages/") + uuid)),
                    kZuluTimeoutMs, kLookupRetries, replylimit::kApi);
        // A reply that is not a JSON object gives an empty one here; the loop then adds nothing
        // and the package goes on without a digest.
        const QJsonObject more = QJsonDocument::fromJson(details.body).object();
        for (const QString& key : {QStringLiteral("sha256_hash"), QStringLiteral("size")}) {
            // Only gaps are filled, so a value the list already gave wins over the details page.
            if (!found.contains(key) && more.contains(key))
                found.insert(key, more.value(key));
        }
    }
    package->size = static_cast<qint64>(found.value(QLatin1String("size")).toDouble());
    package->checksumAlgorithm = QCryptographicHash::Sha256;
    package->checksum = hexDigest(found.value(QLatin1String("sha256_hash")).toString(), package->checksumAlgorithm);
    return !package->url.isEmpty();
}

bool lookupLiberica(const JavaTarget& target, JavaPackage* package)
{
    const QString os = target.os == QLatin1String("mac") ? QStringLiteral("macos") : target.os;
    // Liberica splits the processor into a family and a bitness: "x64" becomes x86 with 64, "x86"
    // becomes x86 with 32, and "aarch64" keeps its name with 64.
    const bool arm = target.arch == QLatin1String("aarch64");
    const bool x86 = target.arch == QLatin1String("x86");
    const QUrl url = serviceUrl(QStringLiteral("liberica"), QStringLiteral("/v1/liberica/releases"),
                                {{QStringLiteral("version-feature"), QString::number(target.major)},
                                 {QStringLiteral("os"), os},
                                 {QStringLiteral("arch"), arm ? QStringLiteral("aarch64") : QStringLiteral("x86")},
                                 {QStringLiteral("bitness"), x86 ? QStringLiteral("32") : QStringLiteral("64")},
                                 {QStringLiteral("package-type"), target.archive},
                                 {QStringLiteral("bundle-type"), target.type},
                                 {QStringLiteral("latest"), QStringLiteral("true")}});
    // The digest read from this entry is SHA-1, unlike the other vendors' SHA-256.
    // checksumAlgorithm has to be set before hexDigest() uses it, otherwise a valid 40-digit value
    // would be dropped for its length.
    const QJsonObject found = firstElement(url, kLibericaTimeoutMs);
    package->url = found.value(QLatin1String("downloadUrl")).toString();
    package->fileName = found.value(QLatin1String("filename")).toString();
    if (package->fileName.isEmpty())
        package->fileName = lastPathComponent(package->url);
    package->size = static_cast<qint64>(found.value(QLatin1String("size")).toDouble());
    package->checksumAlgorithm = QCryptographicHash::Sha1;
    package->checksum = hexDigest(found.value(QLatin1String("sha1")).toString(), package->checksumAlgorithm);
    return !package->url.isEmpty();
}

// Corretto publishes stable "latest" names, so no query is needed; only the
// checksum file is fetched. Corretto ships JDKs only, whatever was asked.
bool lookupCorretto(const JavaTarget& target, JavaPackage* package)
{
    // With Java 21 on 64-bit Linux the name below becomes
    // "amazon-corretto-21-x64-linux-jdk.tar.gz". The same name serves for the archive and for its
    // checksum file, so both addresses must be built from it. The size stays at -1, unknown,
    // because no service is asked for it.
    const QString os = target.os == QLatin1String("mac") ? QStringLiteral("macos") : target.os;
    package->fileName =
        QStringLiteral("amazon-corretto-%1-%2-%3-jdk.%4").arg(target.major).arg(target.arch, os, target.archive);
    package->url = Endpoints::url(QStringLiteral("corretto"), QStringLiteral("/downloads/latest/") + package->fileName);
    package->size = -1;
    package->checksumAlgorithm = QCryptographicHash::Sha256;
    const HttpResult sum =
        httpGet(QUrl(Endpoints::url(QStringLiteral("corretto"),
                                    QStringLiteral("/downloads/latest_sha256/") + package->fileName)),
                kCorrettoChecksumTimeoutMs, kLookupRetries, replylimit::kApi);
    // A failed request leaves the digest empty, as does a body that is more than the bare hex
    // digits and surrounding white space.
    if (sum.ok)
        package->checksum = hexDigest(QString::fromLatin1(sum.body), package->checksumAlgorithm);
    // Succeeds even when the checksum could not be fetched, because the address does not depend on
    // any reply.
    return true;
}

} // namespace

// Translates the launcher's host names into the words the lookups compare against. The vendor
// functions test for exactly these strings, so a changed word here must be changed there too.
JavaTarget JavaTarget::forHost(const HostPlatform& host, int major, const QString& type)
{
    JavaTarget target;
    target.major = major;
    target.type = type;
    // Only "osx" is renamed; other system names are passed on as they are.
    target.os = host.os == QLatin1String("osx") ? QStringLiteral("mac") : host.os;
    // An architecture other than arm64 and x86 is treated as x64.
    if (host.arch == QLatin1String("arm64"))
        target.arch = QStringLiteral("aarch64");
    else if (host.arch == QLatin1String("x86"))
        target.arch = QStringLiteral("x86");
    else
        target.arch = QStringLiteral("x64");
    target.archive = host.isWindows() ? QStringLiteral("zip") : QStringLiteral("tar.gz");
    return target;
}

// Each key needs a branch in javaVendorDisplayName() and in lookupJavaPackage(); a key without the
// latter makes every lookup for it return false.
QStringList javaVendorKeys()
{
    return {QStringLiteral("adoptium"), QStringLiteral("zulu"), QStringLiteral("liberica"), QStringLiteral("corretto")};
}

QString javaVendorDisplayName(const QString& vendor)
{
    if (vendor == QLatin1String("adoptium"))
        return QStringLiteral("Eclipse Temurin");
    if (vendor == QLatin1String("zulu"))
        return QStringLiteral("Azul Zulu");
    if (vendor == QLatin1String("liberica"))
        return QStringLiteral("BellSoft Liberica");
    if (vendor == QLatin1String("corretto"))
        return QStringLiteral("Amazon Corretto");
    return {};
}

// The record is reset first, so one JavaPackage can be reused from vendor to vendor without
// keeping the previous one's mirrors or digest. After false it may still be partly filled and
// should not be used.
bool lookupJavaPackage(const QString& vendor, const JavaTarget& target, JavaPackage* package)
{
    *package = JavaPackage();
    package->vendorName = javaVendorDisplayName(vendor);
    if (vendor == QLatin1String("adoptium"))
        return lookupAdoptium(target, package);
    if (vendor == QLatin1String("zulu"))
        return lookupZulu(target, package);
    if (vendor == QLatin1String("liberica"))
        return lookupLiberica(target, package);
    if (vendor == QLatin1String("corretto"))
        return lookupCorretto(target, package);
    return false;
}

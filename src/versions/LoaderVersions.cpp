#include "versions/LoaderVersions.h"

#include "app/Endpoints.h"
#include "app/Http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kRetries = 1;

const QChar kTab = QLatin1Char('\t');

// The body of a successful GET, empty on any failure.
QByteArray fetch(const QString& url)
{
    const HttpResult result = httpGet(QUrl(url), kTimeoutMs, kRetries, replylimit::kFeed);
    return result.ok ? result.body : QByteArray();
}

QJsonDocument fetchJson(const QString& url)
{
    return QJsonDocument::fromJson(fetch(url));
}

// A game version as one path segment of a service's URL.
QString pathSegment(const QString& gameVersion)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(gameVersion));
}

// The versions listed in a maven-metadata.xml ("versioning" / "versions" / "version"),
// trimmed, in document order; empty when the document is malformed.
QStringList mavenMetadataVersions(const QByteArray& xml)
{
    QStringList versions;
    QXmlStreamReader reader(xml);
    int versionsDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("versions")) {
                ++versionsDepth;
            } else if (versionsDepth > 0 && reader.name() == QLatin1String("version")) {
                const QString version = reader.readElementText().trimmed();
                if (!version.isEmpty())
                    versions << version;
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("versions")) {
            --versionsDepth;
        }
    }
    return reader.hasError() ? QStringList() : versions;
}

// NeoForge takes its first numbers from the game version it is made for: "21.1.x"
// is for 1.21.1 and "21.0.x" for 1.21; game versions numbered by year keep their
// own numbers in front ("26.1.0.x" for 26.1). Empty for a game version of neither form.
QString neoforgePrefixFor(const QString& gameVersion)
{
    static const QRegularExpression release(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = release.match(gameVersion);
    if (!match.hasMatch())
        return QString();
    const QString patch = match.captured(3).isEmpty() ? QStringLiteral("0") : match.captured(3);
    if (match.captured(1) == QLatin1String("1"))
        return match.captured(2) + QLatin1Char('.') + patch + QLatin1Char('.');
    return match.captured(1) + QLatin1Char('.') + match.captured(2) + QLatin1Char('.') + patch + QLatin1Char('.');
}

bool isPreview(const QString& version)
{
    return version.contains(QLatin1String("beta")) || version.contains(QLatin1String("rc"));
}

// The dot-separated numbers in front of a version's suffix ("21.1.10-beta" -> 21, 1, 10);
// a part without leading digits counts as -1.
std::vector<qlonglong> numericParts(const QString& version)
{
    static const QRegularExpression suffix(QStringLiteral("[-+].*$"));
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    std::vector<qlonglong> numbers;
    const QStringList parts = QString(version).remove(suffix).split(QLatin1Char('.'));
    for (const QString& part : parts) {
        const QRegularExpressionMatch match = leadingDigits.match(part);
        numbers.push_back(match.hasMatch() ? match.captured().toLongLong() : -1);
    }
    return numbers;
}

// A LiteLoader build's version and file name go into an address, so only plain names pass.
bool isPlainName(const QString& value)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    return plain.match(value).hasMatch();
}

QString liteloaderEntry(const QJsonObject& build)
{
    const QString version = build.value(QStringLiteral("version")).toString();
    const QString file = build.value(QStringLiteral("file")).toString();
    if (!isPlainName(version) || !isPlainName(file) || !file.endsWith(QLatin1String(".jar")))
        return QString();
    const QString installer =
        Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/maven/com/mumfrey/liteloader/%1/%2").arg(version, file));
    return version + kTab + installer;
}

} // namespace

namespace LoaderVersions {

QString loaderMetaBase(const QString& kind)
{
    if (kind == QLatin1String("quilt"))
        return Endpoints::url(QStringLiteral("quiltMeta"), QStringLiteral("/v3"));
    if (kind == QLatin1String("legacyfabric"))
        return Endpoints::url(QStringLiteral("legacyFabricMeta"), QStringLiteral("/v2"));
    return Endpoints::url(QStringLiteral("fabricMeta"), QStringLiteral("/v2"));
}

QStringList loaderVersions(const QString& gameVersion, const QString& kind)
{
    const QString url = QStringLiteral("%1/versions/loader/%2").arg(loaderMetaBase(kind), pathSegment(gameVersion));
    QStringList versions;
    const QJsonArray entries = fetchJson(url).array();
    for (const QJsonValue& entry : entries) {
        const QString version = entry.toObject().value(QStringLiteral("loader")).toObject().value(QStringLiteral("version")).toString();
        if (!version.isEmpty())
            versions << version;
    }
    return versions;
}

QStringList fabricVersions(const QString& gameVersion)
{
    return loaderVersions(gameVersion, QStringLiteral("fabric"));
}

QStringList forgeVersions(const QString& gameVersion)
{
    const QByteArray xml =
        fetch(Endpoints::url(QStringLiteral("forgeMaven"), QStringLiteral("/net/minecraftforge/forge/maven-metadata.xml")));
    const QString prefix = gameVersion + QLatin1Char('-');
    QStringList versions;
    for (const QString& version : mavenMetadataVersions(xml)) {
        if (version.startsWith(prefix))
            versions << version;
    }
    return versions;
}

QStringList neoforgeVersions(const QString& gameVersion)
{
    const QString prefix = neoforgePrefixFor(gameVersion);
    if (prefix.isEmpty())
        return QStringList();
    const QString sources[] = {
        Endpoints::url(QStringLiteral("neoforgeMaven"), QStringLiteral("/releases/net/neoforged/neoforge/maven-metadata.xml")),
        Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/maven/net/neoforged/neoforge/maven-metadata.xml")),
    };
    QStringList all;
    for (const QString& source : sources) {
        all = mavenMetadataVersions(fetch(source));
        if (!all.isEmpty())
            break;
    }
    QStringList versions;
    for (const QString& version : qAsConst(all)) {
        if (version.startsWith(prefix))
            versions << version;
    }
    std::sort(versions.begin(), versions.end(), compareLoaderVersions);
    return versions;
}

QStringList optifineVersions(const QString& gameVersion)
{
    const QJsonArray builds =
        fetchJson(Endpoints::url(QStringLiteral("bmclapi"), QStringLiteral("/optifine/") + pathSegment(gameVersion))).array();
    QStringList entries;
    for (const QJsonValue& value : builds) {
        const QJsonObject build = value.toObject();
        const QString type = build.value(QStringLiteral("type")).toString();
        const QString patch = build.value(QStringLiteral("patch")).toString();
        if (type.isEmpty() || patch.isEmpty())
            continue;
        const bool preview =
            build.value(QStringLiteral("filename")).toString().startsWith(QLatin1String("preview_"), Qt::CaseInsensitive);
        const QString display = QStringLiteral("%1 %2%3").arg(type, patch, preview ? QStringLiteral("（预览）") : QString());
        entries << display + kTab + type + QLatin1Char('/') + patch;
    }
    return entries;
}

QStringList liteloaderVersions(const QString& gameVersion)
{
    const QJsonObject builds = fetchJson(Endpoints::url(QStringLiteral("liteloader"), QStringLiteral("/versions/versions.json")))
                                   .object()
                                   .value(QStringLiteral("versions"))
                                   .toObject()
                                   .value(gameVersion)
                                   .toObject()
                                   .value(QStringLiteral("snapshots"))
                                   .toObject()
                                   .value(QStringLiteral("com.mumfrey:liteloader"))
                                   .toObject();
    QString entry = liteloaderEntry(builds.value(QStringLiteral("latest")).toObject());
    for (auto it = builds.begin(); entry.isEmpty() && it != builds.end(); ++it) {
        if (it.value().isObject())
            entry = liteloaderEntry(it.value().toObject());
    }
    return entry.isEmpty() ? QStringList() : QStringList{entry};
}

bool compareLoaderVersions(const QString& a, const QString& b)
{
    const bool aPreview = isPreview(a);
    const bool bPreview = isPreview(b);
    if (aPreview != bPreview)
        return bPreview;
    const std::vector<qlonglong> aNumbers = numericParts(a);
    const std::vector<qlonglong> bNumbers = numericParts(b);
    if (aNumbers != bNumbers)
        return aNumbers > bNumbers;
    return b < a;
}

QList<QPair<QString, QString>> availableLoaderVersions(const QString& gameVersion, const QString& kind)
{
    QStringList entries;
    if (kind == QLatin1String("forge"))
        entries = forgeVersions(gameVersion);
    else if (kind == QLatin1String("neoforge"))
        entries = neoforgeVersions(gameVersion);
    else if (kind == QLatin1String("optifine"))
        entries = optifineVersions(gameVersion);
    else if (kind == QLatin1String("liteloader"))
        entries = liteloaderVersions(gameVersion);
    else
        entries = loaderVersions(gameVersion, kind);

    QList<QPair<QString, QString>> pairs;
    for (const QString& entry : qAsConst(entries)) {
        const int tab = entry.indexOf(kTab);
        if (tab >= 0)
            pairs.append({entry.left(tab), entry.mid(tab + 1)});
        else
            pairs.append({entry, entry});
    }
    return pairs;
}

} // namespace LoaderVersions

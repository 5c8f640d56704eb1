/*
 * Describes one fixed release: its names, its digest and the addresses it can be fetched from.
 * version() feeds the archive name, the install folder and the addresses, so changing it moves
 * them all together. A digest comes from pinnedSha256() or, through a network request, from
 * publishedSha256(). mirrorUrls() builds the download addresses and filters them with
 * isAllowedSource(), and orderSources() arranges them by a ranking.
 */
#include "online/TerracottaRelease.h"

#include "app/Endpoints.h"
#include "app/HostPlatform.h"
#include "app/Http.h"
#include "app/TransferError.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace terracotta {

namespace {

// The order here is the order in which mirrorUrls() lists the proxies.
const char* const kProxyKeys[] = {"githubProxy1", "githubProxy2", "githubProxy3"};

// Digests of the release archives, one per platform word, pinned when a
// release is checked by hand; they win over the release page's. Empty ones
// leave the digest to the release page.
const char kWindowsSha256[] = "";
const char kLinuxSha256[] = "";

constexpr int kMetadataTimeoutMs = 15000;
constexpr int kMetadataRetries = 1;

} // namespace

QString version()
{
    return QStringLiteral("0.4.2");
}

QString platformWord(const HostPlatform& platform)
{
    return platform.isWindows() ? QStringLiteral("windows-x86_64") : QStringLiteral("linux-x86_64");
}

QString executableName(const HostPlatform& platform)
{
    return platform.isWindows() ? QStringLiteral("terracotta.exe") : QStringLiteral("terracotta");
}

// Must match the name on the release page to the letter, since assetSha256() looks it up by exact
// comparison. On Linux it is "terracotta-0.4.2-linux-x86_64-pkg.tar.gz".
QString assetName(const HostPlatform& platform)
{
    return QStringLiteral("terracotta-%1-%2-pkg.tar.gz").arg(version(), platformWord(platform));
}

QString installFolderName(const HostPlatform& platform)
{
    return QStringLiteral("terracotta-%1-%2").arg(version(), platformWord(platform));
}

QString pinnedSha256(const HostPlatform& platform)
{
    return QString::fromLatin1(platform.isWindows() ? kWindowsSha256 : kLinuxSha256);
}

QString releaseMetadataUrl()
{
    return Endpoints::base(QStringLiteral("terracottaReleaseApi")) +
           QStringLiteral("/Terracotta/releases/tags/v%1").arg(version());
}

// Malformed JSON, or a page without the asset, ends in an empty result, as the missing parts read
// as empty values. The first asset with the name decides; later ones are not considered.
QString assetSha256(const QByteArray& releaseJson, const QString& assetName)
{
    // \A and \z tie the match to the whole text; "$" would also accept a trailing newline.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    const QJsonArray assets = QJsonDocument::fromJson(releaseJson).object().value(QStringLiteral("assets")).toArray();
    for (const QJsonValue& value : assets) {
        const QJsonObject asset = value.toObject();
        if (asset.value(QStringLiteral("name")).toString() != assetName)
            continue;
        const QString digest = asset.value(QStringLiteral("digest")).toString().trimmed().toLower();
        if (!digest.startsWith(QLatin1String("sha256:")))
            return QString();
        // Skips the seven characters of "sha256:"; exactly 64 hex digits must remain.
        const QString sha256 = digest.mid(7);
        return hex.match(sha256).hasMatch() ? sha256 : QString();
    }
    return QString();
}

// Waits for the network, so it does not belong on the GUI thread. error must not be null: each
// failure writes to it unchecked, and success leaves it untouched.
QString publishedSha256(const HostPlatform& platform, QString* error)
{
    const QString address = releaseMetadataUrl();
    // The base address comes from Endpoints, so it is checked before a request goes out.
    if (!isAllowedSource(QUrl(address, QUrl::StrictMode))) {
        *error = QStringLiteral("发行页地址不安全：") + address;
        return QString();
    }
    const HttpResult reply = httpGet(QUrl(address), kMetadataTimeoutMs, kMetadataRetries, replylimit::kApi);
    if (!reply.ok) {
        *error = QStringLiteral("读取发行页失败：%1").arg(transferErrorText(reply.error));
        return QString();
    }
    const QString sha256 = assetSha256(reply.body, assetName(platform));
    if (sha256.isEmpty())
        *error = QStringLiteral("发行页没有列出 %1 的 SHA-256").arg(assetName(platform));
    return sha256;
}

QString releaseUrl(const HostPlatform& platform)
{
    return Endpoints::base(QStringLiteral("terracottaRelease")) +
           QStringLiteral("/Terracotta/releases/download/v%1/%2").arg(version(), assetName(platform));
}

// A proxy address is the proxy's base, a slash and the whole direct address, scheme included. The
// direct address comes last, as the fallback.
QStringList mirrorUrls(const HostPlatform& platform)
{
    const QString direct = releaseUrl(platform);
    QStringList candidates;
    for (const char* key : kProxyKeys)
        candidates << Endpoints::base(QLatin1String(key)) + QLatin1Char('/') + direct;
    candidates << direct;
    QStringList allowed;
    for (const QString& candidate : candidates) {
        // Two proxies with the same base give one entry, and a candidate without a host, as an
        // empty base would produce, is dropped.
        if (isAllowedSource(QUrl(candidate, QUrl::StrictMode)) && !allowed.contains(candidate))
            allowed << candidate;
    }
    return allowed;
}

bool isAllowedSource(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

// The result holds the given candidates and nothing else: A, B, C ranked as C, A gives C, A, B. A
// ranked address that is not a candidate is ignored, so a ranking can reorder sources but not add
// or lose one.
QStringList orderSources(const QStringList& candidates, const QList<QUrl>& ranked)
{
    QStringList order;
    for (const QUrl& url : ranked) {
        for (const QString& candidate : candidates) {
            // Compared as URLs, yet the candidate's own text is what goes into the result.
            if (QUrl(candidate) == url && !order.contains(candidate))
                order << candidate;
        }
    }
    for (const QString& candidate : candidates) {
        if (!order.contains(candidate))
            order << candidate;
    }
    return order;
}

} // namespace terracotta

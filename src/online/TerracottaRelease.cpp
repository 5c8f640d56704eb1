#include "online/TerracottaRelease.h"

#include "app/Endpoints.h"
#include "app/HostPlatform.h"

#include <QHostAddress>

namespace terracotta {

namespace {

const char* const kProxyKeys[] = {"githubProxy1", "githubProxy2", "githubProxy3"};

// Published digests of the release archives, one per platform word. Filled
// from the release page when a release is pinned; an empty one keeps the
// launcher from installing anything for that platform.
const char kWindowsSha256[] = "";
const char kLinuxSha256[] = "";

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

QString releaseUrl(const HostPlatform& platform)
{
    return Endpoints::base(QStringLiteral("terracottaRelease")) +
           QStringLiteral("/Terracotta/releases/download/v%1/%2").arg(version(), assetName(platform));
}

QStringList mirrorUrls(const HostPlatform& platform)
{
    const QString direct = releaseUrl(platform);
    QStringList candidates;
    for (const char* key : kProxyKeys)
        candidates << Endpoints::base(QLatin1String(key)) + QLatin1Char('/') + direct;
    candidates << direct;
    QStringList allowed;
    for (const QString& candidate : candidates) {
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

QStringList orderSources(const QStringList& candidates, const QList<QUrl>& ranked)
{
    QStringList order;
    for (const QUrl& url : ranked) {
        for (const QString& candidate : candidates) {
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

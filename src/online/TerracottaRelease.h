#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

struct HostPlatform;

// The one pinned release of the Terracotta helper and where it can be
// fetched: the names, the download sources and the expected digests.
namespace terracotta {

// The release the launcher installs; there is no update check.
QString version();
// "windows-x86_64" or "linux-x86_64", the release's platform word.
QString platformWord(const HostPlatform& platform);
// "terracotta.exe" on Windows, "terracotta" elsewhere.
QString executableName(const HostPlatform& platform);
// terracotta-<version>-<platform word>-pkg.tar.gz
QString assetName(const HostPlatform& platform);
// The folder below the tools folder that holds one installed copy.
QString installFolderName(const HostPlatform& platform);
// The SHA-256 pinned in the launcher for the platform's release archive;
// empty while none is filled in (then publishedSha256 is asked).
QString pinnedSha256(const HostPlatform& platform);

// The address of the pinned release's metadata on its origin.
QString releaseMetadataUrl();
// The SHA-256 (lower-case hex) that a release's metadata lists for the asset
// named assetName ("digest": "sha256:<hex>"); empty when it lists none.
QString assetSha256(const QByteArray& releaseJson, const QString& assetName);
// The SHA-256 the release's own page on its origin publishes for the
// platform's archive, asked over https (plain http only to this machine)
// and never through a download proxy. Empty with *error when there is none.
// Blocking; for pool threads.
QString publishedSha256(const HostPlatform& platform, QString* error);

// The release's own download address.
QString releaseUrl(const HostPlatform& platform);
// The three download proxies with the direct address appended, then the
// direct address itself; addresses that are not safe to fetch from are left out.
QStringList mirrorUrls(const HostPlatform& platform);
// Whether a download may come from url: https, or plain http to this machine.
bool isAllowedSource(const QUrl& url);
// The ranked sources first, in their order, then every other candidate in
// its own order; sources not among the candidates are dropped.
QStringList orderSources(const QStringList& candidates, const QList<QUrl>& ranked);

} // namespace terracotta

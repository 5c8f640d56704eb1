/*
 * Builds the display name, version id and source address for each kind of loader install, and the
 * file names for downloaded installers. Versions are percent-encoded for addresses but enter ids
 * and file names as they are, and the builders do not check them, so isSafeLoaderValue() has to be
 * asked beforehand.
 */
#include "versions/LoaderTargets.h"

#include "app/Endpoints.h"
#include "versions/LoaderVersions.h"
#include "versions/PathGuard.h"

namespace {

// Encodes slashes as well, so a value stays a single path segment: "a/b c" becomes "a%2Fb%20c".
QString segment(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Any kind other than the two tested is named Fabric.
QString fabricFamilyName(const QString& kind)
{
    if (kind == QLatin1String("quilt"))
        return QStringLiteral("Quilt");
    if (kind == QLatin1String("legacyfabric"))
        return QStringLiteral("Legacy Fabric");
    return QStringLiteral("Fabric");
}

} // namespace

LoaderTarget fabricFamilyTarget(const QString& kind, const QString& gameVersion, const QString& loaderVersion)
{
    // One arg() call with all three values fills the markers in a single pass; chained calls could
    // take the "%20" of an encoded value for another marker.
    const QString profile =
        QStringLiteral("%1/versions/loader/%2/%3/profile/json")
            .arg(LoaderVersions::loaderMetaBase(kind), segment(gameVersion), segment(loaderVersion));
    return {fabricFamilyName(kind), gameVersion + QLatin1Char('-') + kind + QLatin1Char('-') + loaderVersion,
            QUrl(profile)};
}

LoaderTarget optifineTarget(const QString& gameVersion, const QString& type, const QString& patch)
{
    const QString path = QStringLiteral("/optifine/%1/%2/%3").arg(segment(gameVersion), segment(type), segment(patch));
    return {QStringLiteral("OptiFine"), QStringLiteral("%1-OptiFine_%2_%3").arg(gameVersion, type, patch),
            QUrl(Endpoints::url(QStringLiteral("bmclapi"), path))};
}

LoaderTarget liteloaderTarget(const QString& gameVersion, const QString& installerUrl)
{
    return {QStringLiteral("LiteLoader"), gameVersion + QStringLiteral("-LiteLoader"), QUrl(installerUrl)};
}

// The address needs the full version, the id only the part after the first hyphen. Without a
// hyphen indexOf() gives -1, so mid(0) keeps the whole text.
LoaderTarget forgeTarget(const QString& gameVersion, const QString& forgeVersion)
{
    // The full Forge version starts with the game version: "1.20.1-47.2.0" -> "47.2.0".
    const QString build = forgeVersion.mid(forgeVersion.indexOf(QLatin1Char('-')) + 1);
    const QString path =
        QStringLiteral("/net/minecraftforge/forge/%1/forge-%1-installer.jar").arg(segment(forgeVersion));
    return {QStringLiteral("Forge"), gameVersion + QStringLiteral("-forge-") + build,
            QUrl(Endpoints::url(QStringLiteral("forgeMaven"), path))};
}

LoaderTarget neoforgeTarget(const QString& gameVersion, const QString& neoforgeVersion)
{
    // The version appears twice, as folder and in the file name; arg() replaces both markers.
    const QString path =
        QStringLiteral("/releases/net/neoforged/neoforge/%1/neoforge-%1-installer.jar").arg(segment(neoforgeVersion));
    return {QStringLiteral("NeoForge"), gameVersion + QStringLiteral("-neoforge-") + neoforgeVersion,
            QUrl(Endpoints::url(QStringLiteral("neoforgeMaven"), path))};
}

QString playerInstallerFileName(const QString& name)
{
    return name.toLower() + QStringLiteral("-installer.jar");
}

// The loader version is part of the name, so installers of different versions do not overwrite
// each other.
QString headlessInstallerFileName(const QString& name, const QString& loaderVersion)
{
    return QStringLiteral("vok_%1_installer_%2.jar").arg(name.toLower(), loaderVersion);
}

bool isSafeLoaderValue(const QString& value)
{
    return isPlainName(value);
}

QString invalidLoaderValueMessage(const QString& name)
{
    return name + QStringLiteral(" 版本参数无效");
}

/*
 * Keeps the fixed table of mod loaders, built once on first use, finds entries in it by key and
 * picks release ids out of a version catalogue.
 */
#include "versions/LoaderKinds.h"

const QVector<LoaderKind>& loaderKinds()
{
    static const QVector<LoaderKind> kinds{
        {QStringLiteral("fabric"), QStringLiteral("Fabric"), true},
        {QStringLiteral("quilt"), QStringLiteral("Quilt"), true},
        {QStringLiteral("legacyfabric"), QStringLiteral("Legacy Fabric"), true},
        {QStringLiteral("forge"), QStringLiteral("Forge"), true},
        {QStringLiteral("neoforge"), QStringLiteral("NeoForge"), true},
        // Their installers are opened for the player, who finishes the install there.
        {QStringLiteral("optifine"), QStringLiteral("OptiFine"), false},
        {QStringLiteral("liteloader"), QStringLiteral("LiteLoader"), false},
    };
    return kinds;
}

LoaderKind loaderKind(const QString& key)
{
    for (const LoaderKind& kind : loaderKinds()) {
        if (kind.key == key)
            return kind;
    }
    // The empty braces value-initialise the record, so needsVanillaBase is false here although the
    // struct gives it no default.
    return {};
}

QStringList firstReleases(const QList<VersionInfo>& catalogue, int limit)
{
    QStringList ids;
    for (const VersionInfo& version : catalogue) {
        // Tested before adding, so a limit of 0 or less gives an empty list.
        if (ids.size() >= limit)
            break;
        if (version.type == QLatin1String("release"))
            ids << version.id;
    }
    return ids;
}

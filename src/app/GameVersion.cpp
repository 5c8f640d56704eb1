/*
 * Derives facts from version ids by text search alone, without a lookup of installed versions.
 * baseGameVersion cuts the loader part off at a marker, and requiredJavaMajor works on that
 * shortened id, so a loader id and its plain game version get the same answer. The marker tests
 * are separate lists, so a new loader has to be added both to baseCutOrder and to the table in
 * loaderDisplayName.
 */
#include "app/GameVersion.h"

#include <QRegularExpression>

namespace {

const char* const baseCutOrder[] = {"-fabric-", "-forge-", "-quilt-", "-neoforge-"};

} // namespace

QString baseGameVersion(const QString& versionId)
{
    for (const char* marker : baseCutOrder) {
        // The first marker in list order found past position 0 decides the cut, even when another
        // one stands further left in the id.
        const int at = versionId.indexOf(QLatin1String(marker));
        if (at >= 1)
            return versionId.left(at);
    }
    return versionId;
}

bool hasLoaderMarker(const QString& versionId)
{
    // A marker at the very start counts here, although baseGameVersion does not cut there.
    for (const char* marker : baseCutOrder) {
        if (versionId.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString loaderDisplayName(const QString& versionId)
{
    // "-neoforge-" is tested before "-forge-" so that NeoForge is not named Forge.
    static const struct {
        const char* marker;
        const char* name;
    } names[] = {{"-fabric-", "Fabric"}, {"-quilt-", "Quilt"}, {"-neoforge-", "NeoForge"}, {"-forge-", "Forge"}};
    for (const auto& entry : names) {
        if (versionId.contains(QLatin1String(entry.marker)))
            return QLatin1String(entry.name);
    }
    return QString();
}

int requiredJavaMajor(const QString& versionId)
{
    const QString v = baseGameVersion(versionId).trimmed();
    // Anchored only at the start, so a suffix is ignored: "1.20.5-pre1" yields 1, 20 and 5.
    static const QRegularExpression release(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = release.match(v);
    if (!m.hasMatch()) {
        // Snapshots such as "24w14a" and bare numbers such as "26".
        bool ok = false;
        // "26" parses and gives 21; "24w14a" is not a number, so ok is false and the answer is 8.
        const int major = v.section(QLatin1Char('.'), 0, 0).toInt(&ok, 10);
        return ok && major >= 25 ? 21 : 8;
    }
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    const int patch = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (major >= 25)
        return 21;
    if (major != 1)
        return 8;
    // The step lies inside 1.20: "1.20.5" gives 21, while "1.20.4" falls through to 17. A missing
    // patch counts as 0, so "1.20" gives 17 as well.
    if (minor > 20 || (minor == 20 && patch > 4))
        return 21;
    if (minor >= 18)
        return 17;
    if (minor == 17)
        return 16;
    return 8;
}

QString classpathSeparator(const HostPlatform& platform)
{
    return platform.classpathSeparator;
}

QStringList modPickerGameVersions()
{
    // Nothing sorts this list, so a new entry must be inserted at its place by hand.
    return {QStringLiteral("26.4"),   QStringLiteral("26.3"),   QStringLiteral("26.2"),   QStringLiteral("26.1"),
            QStringLiteral("25.4"),   QStringLiteral("25.3"),   QStringLiteral("25.2"),   QStringLiteral("25.1"),
            QStringLiteral("1.21.4"), QStringLiteral("1.21.1"), QStringLiteral("1.21"),   QStringLiteral("1.20.6"),
            QStringLiteral("1.20.4"), QStringLiteral("1.20.1"), QStringLiteral("1.19.4"), QStringLiteral("1.19.2"),
            QStringLiteral("1.18.2"), QStringLiteral("1.17.1"), QStringLiteral("1.16.5"), QStringLiteral("1.12.2"),
            QStringLiteral("1.8.9"),  QStringLiteral("1.7.10")};
}

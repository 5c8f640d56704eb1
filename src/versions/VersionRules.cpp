/*
 * Evaluates the allow and disallow rules of a version JSON against a host. rulesAllow reduces the
 * host to the names the rules use, then tests each rule's conditions in list order and lets
 * matching rules overwrite the verdict so far.
 */
#include "versions/VersionRules.h"

#include <QJsonObject>

QString osName(const HostPlatform& host)
{
    return host.os;
}

// The ARM names are tested first because "arm64" and "aarch64" also contain "64". So "x86_64" and
// "amd64" become "x64", and a name without "64", such as "i386", becomes "x86".
QString archName(const HostPlatform& host)
{
    const QString cpu = host.arch.toLower();
    if (cpu.contains(QLatin1String("arm64")) || cpu.contains(QLatin1String("aarch64")))
        return QStringLiteral("arm64");
    if (cpu.contains(QLatin1String("64")))
        return QStringLiteral("x64");
    return QStringLiteral("x86");
}

namespace {

// A condition that is absent does not restrict, so an empty "os" object matches any host.
bool osMatches(const QJsonObject& os, const QString& hostOs, const QString& hostArch)
{
    if (os.contains(QLatin1String("name")) && os.value(QLatin1String("name")).toString() != hostOs)
        return false;
    if (!os.contains(QLatin1String("arch")))
        return true;
    // Only the three architectures the game names are understood; any other
    // value leaves the rule as it is.
    const QString arch = os.value(QLatin1String("arch")).toString();
    if (arch == QLatin1String("x86"))
        return hostArch == QLatin1String("x86");
    if (arch == QLatin1String("x86_64") || arch == QLatin1String("x64"))
        return hostArch == QLatin1String("x64");
    if (arch == QLatin1String("arm64"))
        return hostArch == QLatin1String("arm64");
    return true;
}

// The launcher offers none of the optional features (demo mode, custom
// resolution, quick play …), so a rule that asks for one never matches.
bool requiresFeature(const QJsonObject& features)
{
    for (auto it = features.begin(); it != features.end(); ++it) {
        // A feature listed as false, or with a value that is not a boolean, does not count as
        // asked for.
        if (it.value().toBool(false))
            return true;
    }
    return false;
}

} // namespace

// With an allow for all followed by a disallow for "osx", Linux matches just the first rule and is
// allowed, while macOS matches both and ends refused. The order of the rules therefore matters.
bool rulesAllow(const QJsonArray& rules, const HostPlatform& host)
{
    if (rules.isEmpty())
        return true;
    const QString hostOs = osName(host);
    const QString hostArch = archName(host);
    bool allowed = false;
    for (const QJsonValue& value : rules) {
        const QJsonObject rule = value.toObject();
        bool matches = true;
        if (rule.contains(QLatin1String("os")))
            matches = osMatches(rule.value(QLatin1String("os")).toObject(), hostOs, hostArch);
        if (rule.contains(QLatin1String("features")) && requiresFeature(rule.value(QLatin1String("features")).toObject()))
            matches = false;
        // An action other than "allow", or a missing one, refuses.
        if (matches)
            allowed = rule.value(QLatin1String("action")).toString() == QLatin1String("allow");
    }
    return allowed;
}

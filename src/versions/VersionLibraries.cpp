#include "versions/VersionLibraries.h"

#include "app/Endpoints.h"
#include "versions/PathGuard.h"
#include "versions/VersionJson.h"
#include "versions/VersionRules.h"

#include <QJsonArray>
#include <QStringList>
#include <QtDebug>

QString mavenPath(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return {};
    QString group = parts.at(0);
    group.replace(QLatin1Char('.'), QLatin1Char('/'));
    const QString& artifact = parts.at(1);
    const QString& version = parts.at(2);
    QString file = artifact + QLatin1Char('-') + version;
    if (parts.size() >= 4)
        file += QLatin1Char('-') + parts.at(3);
    return group + QLatin1Char('/') + artifact + QLatin1Char('/') + version + QLatin1Char('/') + file
           + QStringLiteral(".jar");
}

namespace {

// Fills path, URL, SHA-1 and size from a "downloads" entry ("artifact" or a classifier).
void takeDownload(LibraryEntry& entry, const QJsonObject& download)
{
    entry.path = download.value(QLatin1String("path")).toString();
    entry.url = QUrl(download.value(QLatin1String("url")).toString());
    entry.sha1 = download.value(QLatin1String("sha1")).toString();
    entry.size = downloadSize(download);
}

// The "natives" classifier for the host, with "${arch}" filled in; empty when the library has none.
QString nativesClassifier(const QJsonObject& library, const HostPlatform& host)
{
    QString classifier = library.value(QLatin1String("natives")).toObject().value(osName(host)).toString();
    const QString bits = archName(host) == QLatin1String("x86") ? QStringLiteral("32") : QStringLiteral("64");
    classifier.replace(QLatin1String("${arch}"), bits);
    return classifier;
}

// Builds the entry of one library object; false when it yields none for this host.
bool resolveLibrary(const QJsonObject& library, const HostPlatform& host, LibraryEntry& entry, QStringList* unsafe)
{
    if (library.contains(QLatin1String("rules")) && !rulesAllow(library.value(QLatin1String("rules")).toArray(), host))
        return false;
    entry.name = library.value(QLatin1String("name")).toString();
    const bool nativeName = entry.name.contains(QLatin1String(":natives-"));
    if (nativeName && entry.name.contains(QLatin1String("-arm64")) && archName(host) != QLatin1String("arm64"))
        return false;

    const QJsonObject downloads = library.value(QLatin1String("downloads")).toObject();
    const QString classifier = nativesClassifier(library, host);
    if (!classifier.isEmpty()) {
        const QJsonValue download = downloads.value(QLatin1String("classifiers")).toObject().value(classifier);
        if (!download.isObject())
            return false;
        takeDownload(entry, download.toObject());
        entry.native = true;
    } else {
        const QJsonObject artifact = downloads.value(QLatin1String("artifact")).toObject();
        if (!artifact.isEmpty()) {
            takeDownload(entry, artifact);
        } else {
            entry.path = mavenPath(entry.name);
            if (entry.path.isEmpty())
                return false;
            QString base = library.value(QLatin1String("url")).toString();
            if (base.isEmpty())
                base = Endpoints::base(QStringLiteral("gameLibraries"));
            if (!base.endsWith(QLatin1Char('/')))
                base += QLatin1Char('/');
            entry.url = QUrl(base + entry.path);
        }
        entry.native = nativeName;
    }
    if (entry.path.isEmpty())
        return false;
    if (!isContainedPath(entry.path)) {
        qWarning("versions: library %s has an unsafe path \"%s\", skipped", qPrintable(entry.name),
                 qPrintable(entry.path));
        if (unsafe)
            unsafe->append(entry.path);
        return false;
    }
    return true;
}

} // namespace

QList<LibraryEntry> versionLibraries(const QJsonObject& json, const HostPlatform& host, QStringList* unsafe)
{
    QList<LibraryEntry> entries;
    const QJsonArray libraries = json.value(QLatin1String("libraries")).toArray();
    for (const QJsonValue& value : libraries) {
        LibraryEntry entry;
        if (resolveLibrary(value.toObject(), host, entry, unsafe))
            entries.append(entry);
    }
    return entries;
}

#include "launch/Classpath.h"

#include "versions/PathGuard.h"
#include "versions/VersionJson.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

Classpath::Classpath(const QString& gameDir, const QString& versionId) : m_gameDir(gameDir), m_versionId(versionId) {}

QString Classpath::cachePath() const
{
    return m_gameDir + QStringLiteral("/versions/") + m_versionId + QStringLiteral("/.classpath");
}

QStringList Classpath::chainJsonPaths() const
{
    QStringList paths;
    QStringList seen;
    QString id = m_versionId;
    while (isPlainName(id) && !seen.contains(id)) {
        seen << id;
        const QString path =
            m_gameDir + QStringLiteral("/versions/") + id + QLatin1Char('/') + id + QStringLiteral(".json");
        paths << path;
        id = readJson(path).value(QStringLiteral("inheritsFrom")).toString();
    }
    return paths;
}

bool Classpath::liesInGameDir(const QString& entry) const
{
    return (entry.startsWith(m_gameDir + QStringLiteral("/libraries/")) ||
            entry.startsWith(m_gameDir + QStringLiteral("/versions/"))) &&
           !entry.contains(QStringLiteral("/../"));
}

QStringList Classpath::cached() const
{
    const QFileInfo cache(cachePath());
    if (!cache.isFile())
        return {};
    const QStringList chain = chainJsonPaths();
    for (const QString& json : chain) {
        const QFileInfo info(json);
        if (!info.exists() || info.lastModified() > cache.lastModified())
            return {};
    }
    QFile file(cache.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList entries = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (!liesInGameDir(entry))
            return {};
    }
    return entries;
}

QStringList Classpath::build(const QString& clientJar, const QList<LibraryEntry>& libraries) const
{
    QStringList entries{clientJar};
    for (const LibraryEntry& library : libraries) {
        if (library.native)
            continue;
        const QString path = m_gameDir + QStringLiteral("/libraries/") + library.path;
        if (!entries.contains(path))
            entries << path;
    }
    return entries;
}

void Classpath::store(const QStringList& entries) const
{
    QSaveFile file(cachePath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(entries.join(QLatin1Char('\n')).toUtf8());
        file.commit();
    }
}

#pragma once

#include "versions/LibraryEntry.h"

#include <QList>
#include <QStringList>

// The class path of an installed version and its cache file ".classpath"
// (UTF-8, one absolute path per line) in the version's folder.
class Classpath
{
public:
    // gameDir without a trailing slash; versionId names the folder of the cache.
    Classpath(const QString& gameDir, const QString& versionId);

    // The cached list when it is still good: not older than any JSON of the
    // version's inheritance chain, and every entry inside this game
    // directory's libraries or versions folder. Empty otherwise.
    QStringList cached() const;

    // The client jar, then every non-native library not yet listed, in order.
    QStringList build(const QString& clientJar, const QList<LibraryEntry>& libraries) const;

    // Replaces the cache file; failures only cost the next launch a rebuild.
    void store(const QStringList& entries) const;

    QString cachePath() const;

private:
    QStringList chainJsonPaths() const;
    bool liesInGameDir(const QString& entry) const;

    QString m_gameDir;
    QString m_versionId;
};

#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

// Merges a version JSON with the chain of versions it inherits from and keeps
// the results. The game directory is asked for at each call. Safe to use from
// several threads: the cache is guarded, resolution itself runs outside the lock.
class VersionResolver
{
public:
    using GameDirSource = std::function<QString()>;

    explicit VersionResolver(GameDirSource gameDir);
    VersionResolver(const VersionResolver&) = delete;
    VersionResolver& operator=(const VersionResolver&) = delete;

    // The version JSON merged with its ancestors (parent libraries first,
    // "arguments" lists joined per key, other keys from the child) plus "_jar",
    // the id of the folder holding the client jar. Empty when the version's own
    // JSON is missing or unreadable, its id is not a plain folder name, or its
    // chain loops back onto itself.
    QJsonObject resolvedJson(const QString& id);
    // The same below gameDir instead of the current game directory.
    QJsonObject resolvedJson(const QString& gameDir, const QString& id);

    // The version JSON and its whole chain are present, down to the root's jar.
    bool isInstalled(const QString& id) const;

    // Drops every cached result whose chain looked at id (after an install or delete).
    void forget(const QString& id);

private:
    // What a file looked like when it was read; a missing file has size -1.
    struct FileStamp
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
    };
    struct Resolution
    {
        QJsonObject json;
        QList<FileStamp> files; // every JSON of the chain, a missing parent's included
        QStringList ids;        // the ids those files belong to
        bool loop = false;
    };

    static FileStamp stampOf(const QString& path);
    static bool isCurrent(const Resolution& resolution);
    static QJsonObject merged(const QJsonObject& parent, const QJsonObject& child);

    Resolution resolve(const QString& gameDir, const QString& id, QStringList& chain);
    bool isInstalled(const QString& gameDir, const QString& id, QStringList& chain) const;

    GameDirSource m_gameDir;
    QMutex m_mutex;
    QHash<QString, Resolution> m_cache; // by the absolute path of the version JSON
};

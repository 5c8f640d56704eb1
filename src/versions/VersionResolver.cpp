/*
 * Resolves a version by recursing up its inheritsFrom links and merging on the way back, so the
 * root comes first and each child is laid over its finished parent. Every level is cached under
 * its own JSON path, together with the stamps of all files it depended on. A cached result is
 * handed out after those stamps have been compared with the disk, so an edited ancestor also
 * renews its descendants. The mutex covers just the lookups and changes of the cache; file access
 * happens without it. isInstalled walks the same links but bypasses the cache.
 */
#include "versions/VersionResolver.h"

#include "versions/GameDirLayout.h"
#include "versions/PathGuard.h"
#include "versions/VersionJson.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMutexLocker>
#include <QtDebug>

#include <utility>

namespace {

const QLatin1String kInheritsFrom("inheritsFrom");
const QLatin1String kJar("_jar");

// Keeps the order and any duplicates: [a, b] and [b, c] give [a, b, b, c]. A missing list arrives
// here as an empty array and adds nothing.
QJsonArray joined(const QJsonArray& first, const QJsonArray& second)
{
    QJsonArray result = first;
    for (const QJsonValue& value : second)
        result.append(value);
    return result;
}

} // namespace

VersionResolver::VersionResolver(GameDirSource gameDir) : m_gameDir(std::move(gameDir)) {}

// A directory at the path counts as missing too. The size of -1 cannot equal that of a real file,
// so a file that appears later makes the stamp differ.
VersionResolver::FileStamp VersionResolver::stampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {path, QDateTime(), -1};
    return {path, info.lastModified(), info.size()};
}

bool VersionResolver::isCurrent(const Resolution& resolution)
{
    for (const FileStamp& stamp : resolution.files) {
        const FileStamp now = stampOf(stamp.path);
        if (now.size != stamp.size || now.modified != stamp.modified)
            return false;
    }
    return true;
}

// Starts from the parent, so keys the child lacks survive. With "game" [a] in the parent's
// arguments and "game" [b], "jvm" [c] in the child's, the result has "game" [a, b] and "jvm" [c].
// A plain key such as the main class is replaced by the child's value.
QJsonObject VersionResolver::merged(const QJsonObject& parent, const QJsonObject& child)
{
    QJsonObject result = parent;
    for (auto it = child.begin(); it != child.end(); ++it) {
        if (it.key() == QLatin1String("libraries")) {
            result.insert(it.key(), joined(parent.value(it.key()).toArray(), it.value().toArray()));
        } else if (it.key() == QLatin1String("arguments")) {
            QJsonObject arguments = parent.value(it.key()).toObject();
            const QJsonObject own = it.value().toObject();
            for (auto arg = own.begin(); arg != own.end(); ++arg)
                arguments.insert(arg.key(), joined(arguments.value(arg.key()).toArray(), arg.value().toArray()));
            result.insert(it.key(), arguments);
        } else {
            result.insert(it.key(), it.value());
        }
    }
    return result;
}

QJsonObject VersionResolver::resolvedJson(const QString& id)
{
    return resolvedJson(m_gameDir(), id);
}

QJsonObject VersionResolver::resolvedJson(const QString& gameDir, const QString& id)
{
    QStringList chain;
    return resolve(gameDir, id, chain).json;
}

// The chain holds the ids being resolved further down, from the requested one on. For A inheriting
// from B and B from A, the third call finds A in [A, B] and returns a loop, which each level
// passes up without caching it.
VersionResolver::Resolution VersionResolver::resolve(const QString& gameDir, const QString& id, QStringList& chain)
{
    Resolution result;
    if (!isPlainName(id))
        return result;
    if (chain.contains(id)) {
        qWarning("versions: inheritance of %s loops back to %s", qPrintable(chain.first()), qPrintable(id));
        result.loop = true;
        return result;
    }

    const QString path = GameDirLayout(gameDir).versionJsonPath(id);
    {
        QMutexLocker lock(&m_mutex);
        const auto cached = m_cache.constFind(path);
        if (cached != m_cache.constEnd()) {
            // Copied under the lock, since another thread may change the cache as soon as it is
            // released. The check against the disk then runs unlocked.
            const Resolution hit = *cached;
            lock.unlock();
            if (isCurrent(hit))
                return hit;
        }
    }

    // Stamp before reading: a file changed in between is read again next time.
    result.files.append(stampOf(path));
    result.ids.append(id);
    QJsonObject own = readJson(path);
    // Nothing is cached for a missing or unreadable JSON, so the next call tries the file again.
    if (own.isEmpty())
        return {};

    const QString parentId = own.value(kInheritsFrom).toString();
    Resolution parent;
    if (!parentId.isEmpty()) {
        chain.append(id);
        parent = resolve(gameDir, parentId, chain);
        // Removed again so that the caller gets its chain back as it was.
        chain.removeLast();
        if (parent.loop)
            return parent;
        if (!isPlainName(parentId))
            qWarning("versions: %s inherits from unsafe id \"%s\", ignored", qPrintable(id), qPrintable(parentId));
        else if (parent.files.isEmpty()) // missing or unreadable parent: notice when it appears
            parent.files.append(stampOf(GameDirLayout(gameDir).versionJsonPath(parentId)));
        result.files += parent.files;
        result.ids += parent.ids;
        // A parent without a usable result is still recorded by id, so forget(parentId) drops this
        // entry once that parent is installed.
        if (!result.ids.contains(parentId))
            result.ids.append(parentId);
    }

    // Without a parent the version is its own jar folder. Otherwise the root's id is handed down:
    // a loader version over "1.20.1" gets "1.20.1". A "_jar" already in the file is overwritten
    // either way.
    if (parent.json.isEmpty()) {
        own.insert(kJar, id);
        result.json = own;
    } else {
        result.json = merged(parent.json, own);
        const QString jar = parent.json.value(kJar).toString();
        result.json.insert(kJar, jar.isEmpty() ? parentId : jar);
    }

    QMutexLocker lock(&m_mutex);
    m_cache.insert(path, result);
    return result;
}

bool VersionResolver::isInstalled(const QString& id) const
{
    QStringList chain;
    return isInstalled(m_gameDir(), id, chain);
}

// Versions between the requested one and the root need just their JSON; the jar is required of the
// root alone. The chain is never shortened because the walk is a single line, and meeting an id
// twice means a loop and thus not installed.
bool VersionResolver::isInstalled(const QString& gameDir, const QString& id, QStringList& chain) const
{
    if (!isPlainName(id) || chain.contains(id))
        return false;
    const GameDirLayout layout(gameDir);
    const QString path = layout.versionJsonPath(id);
    if (!QFileInfo::exists(path))
        return false;
    const QString parentId = readJson(path).value(kInheritsFrom).toString();
    if (parentId.isEmpty())
        return QFileInfo::exists(layout.versionJarPath(id));
    chain.append(id);
    return isInstalled(gameDir, parentId, chain);
}

// Goes through the whole cache because a parent's id also sits in the entries of its children:
// forgetting "1.20.1" drops the loader versions built on it. The entries of other game directories
// with that id go too.
void VersionResolver::forget(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->ids.contains(id))
            it = m_cache.erase(it);
        else
            ++it;
    }
}

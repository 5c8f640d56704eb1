#include "seedmap/worldgen/ReleaseData.h"

#include "app/Config.h"

#include <QMutex>
#include <QMutexLocker>

namespace worldgen {

namespace {

// The root and the releases read so far, shared by every thread.
struct Store
{
    QMutex mutex;
    QString root;
    QHash<QString, ReleaseDataPtr> loaded;
};

Store& store()
{
    static Store instance;
    return instance;
}

} // namespace

void setDataRoot(const QString& dir)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.root = dir;
    s.loaded.clear();
}

QString dataRoot()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.root.isEmpty() ? gameDataDir() + QStringLiteral("/worldgen") : s.root;
}

QString releaseFolder(const QString& release)
{
    return dataRoot() + QLatin1Char('/') + release;
}

ReleaseDataPtr releaseData(const QString& release, QString* error)
{
    const QString folder = releaseFolder(release);
    Store& s = store();
    // Held while reading: generators of one release asking at once read it once.
    QMutexLocker lock(&s.mutex);
    if (const ReleaseDataPtr kept = s.loaded.value(release))
        return kept;
    const ReleaseDataPtr data = loadData(folder, error);
    if (data)
        s.loaded.insert(release, data);
    return data;
}

void forgetReleaseData(const QString& release)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.loaded.remove(release);
}

void keepReleaseData(const QString& release, ReleaseDataPtr data)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.loaded.insert(release, std::move(data));
}

} // namespace worldgen

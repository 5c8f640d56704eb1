#include "KeptRelease.h"

#include "FakeDataGenerator.h"
#include "app/TarGz.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

KeptRelease keptRelease(const QString& release)
{
    static QMutex mutex;
    static QHash<QString, KeptRelease> kept;
    QMutexLocker lock(&mutex);
    if (kept.contains(release))
        return kept.value(release);
    KeptRelease result;
    QString missing;
    const QString archive = worldgenTestData(release + QStringLiteral(".tar.gz"), &missing);
    QTemporaryDir dir;
    if (archive.isEmpty())
        result.skip = QStringLiteral("worldgen test data not found: ") + missing;
    else if (extractTarGz(archive, dir.path(), &result.error))
        result.data = worldgen::loadData(dir.path(), &result.error);
    kept.insert(release, result);
    return result;
}

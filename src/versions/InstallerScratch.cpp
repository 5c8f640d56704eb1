#include "versions/InstallerScratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

namespace {

struct Scratch
{
    QMutex mutex;
    int next = 0; // sub-folders handed out so far
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// The run's folder, removed at process exit with everything in it.
QTemporaryDir& runFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varn-installers-XXXXXX"));
    return dir;
}

} // namespace

QString freshInstallerPath(const QString& fileName)
{
    Scratch& s = scratch();
    QMutexLocker lock(&s.mutex);
    QTemporaryDir& run = runFolder();
    if (!run.isValid())
        return QString();
    const QString folder = run.path() + QLatin1Char('/') + QString::number(++s.next);
    if (!QDir().mkdir(folder))
        return QString();
    return folder + QLatin1Char('/') + fileName;
}

void removeInstallerFile(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

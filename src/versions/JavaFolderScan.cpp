#include "versions/JavaFolderScan.h"

#include "app/HostPlatform.h"
#include "versions/JavaProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStack>

#include <algorithm>

namespace {

constexpr int kMinimumEntryLimit = 500;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool isJavaExecutableName(const QString& name)
{
    const HostPlatform host = HostPlatform::current();
    return name.compare(host.executableName(QStringLiteral("java")), Qt::CaseInsensitive) == 0
           || name.compare(host.executableName(QStringLiteral("javaw")), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<JavaRuntime> scanJavaFolder(const QString& dir, int limit, QString* error)
{
    setError(error, QString());
    if (!QFileInfo(dir).isDir()) {
        setError(error, QStringLiteral("目录不存在"));
        return {};
    }
    const int entryLimit = std::max(limit, kMinimumEntryLimit);

    QList<JavaRuntime> found;
    QSet<QString> seenPaths;
    QStack<QString> pending;
    pending.push(QFileInfo(dir).absoluteFilePath());
    int examined = 0;
    bool stopped = false;
    while (!pending.isEmpty() && !stopped) {
        const QFileInfoList entries = QDir(pending.pop()).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            if (examined >= entryLimit) {
                setError(error, QStringLiteral("文件夹内文件过多（>%1），请选择更精确的 Java 安装目录").arg(entryLimit));
                stopped = true;
                break;
            }
            ++examined;
            if (entry.isDir()) {
                pending.push(entry.absoluteFilePath());
            } else if (isJavaExecutableName(entry.fileName())) {
                const JavaRuntime runtime = probeJava(entry.absoluteFilePath());
                if (runtime.isValid() && !seenPaths.contains(runtime.path)) {
                    seenPaths.insert(runtime.path);
                    found << runtime;
                }
            }
        }
    }
    sortByMajorDescending(found);
    return found;
}

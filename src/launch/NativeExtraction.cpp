/*
 * Fills the natives folder from the version's library archives and returns an empty string or a
 * message for the player. nativesReady is asked twice: first whether the old folder may stay, at
 * the end whether the result is usable.
 */
#include "launch/NativeLibraries.h"

#include "app/FileCheck.h"
#include "app/Zip.h"

#include <QDir>
#include <QFileInfo>

QString prepareNatives(const QList<LibraryEntry>& libraries, const QString& gameDir, const QString& nativesDir,
                       const HostPlatform& host)
{
    // A folder that is not ready is emptied first, so leftovers do not mix with the new files.
    if (!nativesReady(nativesDir, nullptr, host))
        QDir(nativesDir).removeRecursively();
    ensureDir(nativesDir);

    QStringList missing;
    QStringList failures;
    for (const LibraryEntry& library : libraries) {
        if (!library.native)
            continue;
        const QFileInfo archive(gameDir + QStringLiteral("/libraries/") + library.path);
        // A size of 0 means unknown, so only existence counts; otherwise a 900-byte file listed
        // with 1000 is treated as missing.
        if (!archive.isFile() || (library.size > 0 && archive.size() != library.size)) {
            missing << library.path;
            continue;
        }
        QString reason;
        if (!unzipTo(archive.filePath(), nativesDir, true, &reason))
            failures
                << QStringLiteral("%1（%2）").arg(library.path, reason.isEmpty() ? QStringLiteral("无法确定") : reason);
    }

    // The folder decides, not the lists: problems with single archives are ignored when it is
    // ready.
    if (nativesReady(nativesDir, nullptr, host))
        return QString();
    if (!missing.isEmpty()) {
        return QStringLiteral("缺少运行库（natives），请重新下载该版本。缺失 %1 个文件，例如：%2")
            .arg(missing.size())
            .arg(QFileInfo(missing.first()).fileName());
    }
    if (!failures.isEmpty())
        return QStringLiteral("运行库解压失败，文件可能已损坏。请删除后重装该版本。\n") + failures.first();
    return QStringLiteral("运行库（natives）内容异常：没有找到可用的 %1。请删除 %2 后重新启动游戏。")
        .arg(nativeLibrarySuffix(host), QDir::toNativeSeparators(nativesDir));
}

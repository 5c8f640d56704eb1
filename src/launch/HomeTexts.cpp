/*
 * Turns plain values into the texts, colours and choices that a home page shows, without touching
 * any widget. Apart from the run log, which keeps its own lines, the functions hold no state, so
 * they can be called in any order. Version ids drive most of it: they are sorted newest first, one
 * is chosen from the installed ids, and its text alone decides the badges and the loader.
 */
#include "launch/HomeTexts.h"

#include "app/Format.h"
#include "app/GameVersion.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace {

// In bytes, 1 MiB: a smaller gain, or a growth in use, is reported as nothing to reclaim.
constexpr qint64 kWorthMentioning = 1024 * 1024;
const QString kFabricMark = QStringLiteral("-fabric-");

} // namespace

namespace home {

HeroTexts heroFor(const QString& versionId)
{
    HeroTexts hero;
    hero.title = versionId;
    hero.typeColor = QStringLiteral("#47546B");
    if (versionId.contains(kFabricMark)) {
        hero.loader = QStringLiteral("FABRIC");
        hero.loaderColor = QStringLiteral("#7B3FC4");
        hero.typeBadge = QStringLiteral("Minecraft ") + baseGameVersion(versionId);
        return hero;
    }
    hero.loader = QStringLiteral("VANILLA");
    hero.loaderColor = QStringLiteral("#1D5BD6");
    hero.typeBadge = versionId.contains(QLatin1String("snapshot")) ? QStringLiteral("快照") : QStringLiteral("正式版");
    return hero;
}

HeroTexts heroWithoutVersion()
{
    HeroTexts hero;
    hero.title = QStringLiteral("尚未安装任何版本");
    hero.loader = QStringLiteral("未安装");
    hero.loaderColor = QStringLiteral("#77849B");
    hero.typeColor = QStringLiteral("#77849B");
    hero.typeBadgeVisible = false;
    return hero;
}

QString statusWithoutVersion(bool installing)
{
    return installing ? QStringLiteral("正在安装游戏版本，装好后即可启动")
                      : QStringLiteral("在版本页安装一个版本后即可启动");
}

// The list is taken by value, so sorting leaves the caller's order alone; versions with equal
// release times keep their incoming order.
QStringList sortedVersionIds(QList<VersionInfo> versions)
{
    std::stable_sort(versions.begin(), versions.end(),
                     [](const VersionInfo& a, const VersionInfo& b) { return a.releaseTime > b.releaseTime; });
    QStringList ids;
    for (const VersionInfo& version : qAsConst(versions))
        ids << version.id;
    return ids;
}

VersionChoice chooseVersion(const QStringList& installedIds, const QString& lastVersion)
{
    VersionChoice choice;
    choice.selected = lastVersion;
    choice.index = installedIds.indexOf(lastVersion);
    // A remembered id that is gone gives way to the first installed one, and save asks the caller
    // to store it. With nothing installed, index stays -1, selected keeps the old id and save is
    // not set here.
    if (choice.index < 0 && !installedIds.isEmpty()) {
        choice.selected = installedIds.first();
        choice.index = 0;
        choice.save = true;
    }
    return choice;
}

QString loaderOf(const QString& versionId)
{
    return versionId.contains(kFabricMark) ? QStringLiteral("fabric") : QString();
}

QString installProgress(int finished, int total, qint64 bytes, qint64 totalBytes)
{
    QString text = QStringLiteral("下载中 %1 / %2").arg(finished).arg(total);
    // Without a known total size only the file counts are shown.
    if (totalBytes >= 1)
        text += QStringLiteral("\u3000%1 / %2").arg(formatBytes(bytes), formatBytes(totalBytes));
    return text;
}

MemoryReport memoryReport(qint64 before, qint64 after)
{
    MemoryReport report;
    const qint64 freed = before - after;
    if (freed >= kWorthMentioning) {
        // Whole percent, rounded down: from 300 MiB to 200 MiB gives 33. The check on before
        // avoids dividing by zero.
        const int percent = before > 0 ? int(freed * 100 / before) : 0;
        const QString figures = QStringLiteral("%1（%2 → %3，%4%）")
                                    .arg(formatBytes(freed), formatBytes(before), formatBytes(after))
                                    .arg(percent);
        report.note = QStringLiteral("已释放 ") + figures;
        report.logLine = QStringLiteral("[内存] 优化完成，释放 ") + figures;
        report.toast = QStringLiteral("已释放 %1 内存").arg(formatBytes(freed));
        report.toastKind = 1;
        return report;
    }
    report.note = QStringLiteral("已是最省状态（已用 %1）").arg(formatBytes(after));
    report.logLine = QStringLiteral("[内存] 优化完成，当前已很宽裕（%1），无需回收").arg(formatBytes(after));
    report.toast = QStringLiteral("内存已经很宽裕，无需优化");
    report.toastKind = 0;
    return report;
}

QString RunLog::append(const QString& text)
{
    const QString line =
        QStringLiteral("[%1] %2").arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), text);
    // The oldest lines go first once kMaxLines is passed; the stamped line is returned so that a
    // caller can show exactly what was stored.
    m_lines.append(line);
    while (m_lines.size() > kMaxLines)
        m_lines.removeFirst();
    return line;
}

ModFiles modFilesIn(const QString& gameDir)
{
    const QDir mods(gameDir + QStringLiteral("/mods"));
    ModFiles files;
    // The pattern must match the whole name, so "a.jar.disabled" is not counted here as well. A
    // missing mods folder yields an empty list and zero.
    files.enabled = mods.entryList({QStringLiteral("*.jar")}, QDir::Files);
    files.disabled = mods.entryList({QStringLiteral("*.jar.disabled")}, QDir::Files).size();
    return files;
}

} // namespace home

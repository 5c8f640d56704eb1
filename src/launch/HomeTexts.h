#pragma once

#include "versions/VersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Decisions of the home page that need no widget: the version choice, the card's texts, the
// install line, the memory optimiser's report and the run log.
namespace home {

// The version card's headline and badges for a version id; colours as "#RRGGBB".
struct HeroTexts
{
    QString title;
    QString loader;
    QString loaderColor;
    QString typeBadge;
    QString typeColor;
    bool typeBadgeVisible = true;
};
// "-fabric-" ids get the Fabric badge and "Minecraft <base>", ids with "snapshot" "快照", others "正式版".
HeroTexts heroFor(const QString& versionId);
// The card without any version.
HeroTexts heroWithoutVersion();
// The card's status line without any version: what to do, or that an install is on its way.
QString statusWithoutVersion(bool installing);

// Installed version ids, latest release first.
QStringList sortedVersionIds(QList<VersionInfo> versions);

// What the chooser selects for the stored lastVersion among the installed ids.
struct VersionChoice
{
    QString selected;  // the version Play starts (may be a stale lastVersion when nothing is installed)
    int index = -1;    // the chooser item to make current; -1 keeps the placeholder
    bool save = false; // lastVersion must be replaced by selected
};
VersionChoice chooseVersion(const QStringList& installedIds, const QString& lastVersion);

// "fabric" for a Fabric version id, else empty.
QString loaderOf(const QString& versionId);

// The card's install line: "下载中 3 / 10　12.0 MB / 40.0 MB" (bytes only with a byte total).
QString installProgress(int finished, int total, qint64 bytes, qint64 totalBytes);

// What the memory optimiser reports for the working set before and after the trim.
struct MemoryReport
{
    QString note;      // the card's memory note
    QString logLine;   // the run-log line
    QString toast;     // the toast text
    int toastKind = 0; // ToastInfo or ToastSuccess
};
// Freeing at least 1 MiB counts as a success.
MemoryReport memoryReport(qint64 before, qint64 after);

// The run log of one launcher session: "[HH:mm:ss] text" lines, the newest 400.
class RunLog
{
public:
    static constexpr int kMaxLines = 400;

    // Adds a line stamped with the current time and returns it.
    QString append(const QString& text);
    void clear() { m_lines.clear(); }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// The mods folder of a game directory: "*.jar" files and those switched off as "*.jar.disabled".
struct ModFiles
{
    QStringList enabled;
    int disabled = 0;
    int total() const { return enabled.size() + disabled; }
};
ModFiles modFilesIn(const QString& gameDir);

} // namespace home

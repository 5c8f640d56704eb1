#pragma once

#include "mods/ModRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the mod center page decides without widgets: its tabs and the texts
// that follow the kind, the result cards' badge and letter tile, the outcome
// of an install, and the installed list's filter and names.
namespace modcenter {

// Tabs 0 to 4 search one content kind each; tab 5 lists the installed mods.
constexpr int kTabCount = 6;
constexpr int kInstalledTab = 5;
// Results asked for per page.
constexpr int kPageSize = 24;

// The kind name of a tab: "mod", "modpack", "datapack", "resourcepack", "shader" or "installed".
QString tabKind(int index);
// The search box's placeholder for a kind.
QString searchPlaceholder(const QString& kind);
// The folder button's text for a kind ("打开 mods" for any kind without a folder of its own).
QString folderButtonText(const QString& kind);
// The loader filter is shown, and sent, only for the kinds whose projects name a loader.
bool usesLoader(const QString& kind);
// The search filter of the page's two combo boxes for a kind.
ModFilter searchFilter(const QString& kind, const QString& gameVersion, const QString& loader);
// "筛选：1.20.1 · FABRIC"; an empty part reads "全部版本" or "全部加载器".
QString filterSummary(const QString& gameVersion, const QString& loader);

// The one loader badge a result card carries.
enum class CardBadge { None, Fabric, Forge };
// Fabric first, then Forge or NeoForge; the category names match exactly.
CardBadge cardBadge(const QStringList& categories);

// The letter on a placeholder tile: the first character upper-cased, "?" for an empty text.
QString tileLetter(const QString& text);
// The tile's base colour: the card's colour when it has one, else one of eight by the text's hash.
QString tileColour(const QString& text, const QString& colour);

// How an install ended, as the page tells it.
enum class InstallResult {
    Installed,    // every file downloaded
    UpToDate,     // files found, all present already
    NothingFound, // no version file resolved
    Partial,      // some files failed
};
struct InstallOutcome
{
    InstallResult result = InstallResult::Installed;
    QString toast;
    QString status;
    bool installed = false; // the card's button reads "已安装" and stays disabled
};
// The outcome of installFinished (ok, failed) for title, with the number of files the
// install resolved; gameVersion is the launch version's game version, named when nothing was found.
InstallOutcome installOutcome(int ok, int failed, int resolved, const QString& title, const QString& gameVersion);

// The file name without a final ".disabled".
QString displayName(const QString& fileName);
// The name a mod file gets when switched on or off.
QString switchedName(const QString& fileName, bool enabled);
// The mods whose file name holds the trimmed filter, ignoring case; all for an empty filter.
QList<LocalMod> filterLocalMods(const QList<LocalMod>& mods, const QString& filter);
// The note line once an update check has ended with (checked, updatable).
QString updateNote(int checked, int updatable);

} // namespace modcenter

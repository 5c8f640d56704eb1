/*
 * Decides the texts, filters, colours and file names of a mod screen from plain values, without
 * touching disk, network or widgets. The kind strings from tabKind select the other answers, and
 * kinds that a function does not test for fall through to its mod texts. Results depend only on
 * the arguments, so calls can come in any order.
 */
#include "mods/ModCenterRules.h"

#include <QHash>

namespace modcenter {

namespace {

const QString kDisabled = QStringLiteral(".disabled");

} // namespace

QString tabKind(int index)
{
    static const QStringList kinds = {QStringLiteral("mod"),      QStringLiteral("modpack"),
                                      QStringLiteral("datapack"), QStringLiteral("resourcepack"),
                                      QStringLiteral("shader"),   QStringLiteral("installed")};
    // An index of -1 gives "mod". The upper bound comes from kTabCount, which must not exceed the
    // number of kinds in the list, or at() would run past its end.
    return kinds.at(qBound(0, index, kTabCount - 1));
}

QString searchPlaceholder(const QString& kind)
{
    if (kind == QLatin1String("modpack"))
        return QStringLiteral("搜索整合包，例如 Fabulously Optimized / Cobblemon");
    if (kind == QLatin1String("datapack"))
        return QStringLiteral("搜索数据包，例如 Terralith / 更好的结构");
    if (kind == QLatin1String("resourcepack"))
        return QStringLiteral("搜索资源包，例如 Bare Bones / Faithful");
    if (kind == QLatin1String("shader"))
        return QStringLiteral("搜索光影，例如 Complementary / BSL / SEUS");
    return QStringLiteral("搜索模组，例如 Sodium / JEI / 小地图");
}

QString folderButtonText(const QString& kind)
{
    if (kind == QLatin1String("shader"))
        return QStringLiteral("打开 shaderpacks");
    if (kind == QLatin1String("resourcepack"))
        return QStringLiteral("打开 resourcepacks");
    if (kind == QLatin1String("datapack"))
        return QStringLiteral("打开 datapacks");
    if (kind == QLatin1String("modpack"))
        return QStringLiteral("打开 modpacks");
    return QStringLiteral("打开 mods");
}

bool usesLoader(const QString& kind)
{
    return kind == QLatin1String("mod") || kind == QLatin1String("modpack");
}

ModFilter searchFilter(const QString& kind, const QString& gameVersion, const QString& loader)
{
    // The loader is dropped for kinds that do not depend on one: "shader" with "fabric" searches
    // by game version alone.
    return ModFilter{gameVersion, usesLoader(kind) ? loader : QString()};
}

QString filterSummary(const QString& gameVersion, const QString& loader)
{
    // Passing both values to one arg() call fills them in together, so a "%" in the version is not
    // taken for a placeholder. "1.20.1" and "fabric" give "筛选：1.20.1 · FABRIC".
    return QStringLiteral("筛选：%1 · %2")
        .arg(gameVersion.isEmpty() ? QStringLiteral("全部版本") : gameVersion,
             loader.isEmpty() ? QStringLiteral("全部加载器") : loader.toUpper());
}

CardBadge cardBadge(const QStringList& categories)
{
    // The order decides for projects that support several loaders: one listed for both Fabric and
    // Forge gets the Fabric badge. NeoForge shares the Forge badge.
    if (categories.contains(QStringLiteral("fabric")))
        return CardBadge::Fabric;
    if (categories.contains(QStringLiteral("neoforge")) || categories.contains(QStringLiteral("forge")))
        return CardBadge::Forge;
    return CardBadge::None;
}

QString tileLetter(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : text.left(1).toUpper();
}

QString tileColour(const QString& text, const QString& colour)
{
    if (!colour.isEmpty())
        return colour;
    static const char* const palette[] = {"#4C9A2A", "#2E7D8F", "#8C6A2A", "#6A448F",
                                          "#8F3F5C", "#37628F", "#5C8F3F", "#8F5A2E"};
    // The explicit seed 0 keeps a text's colour the same from run to run. The mask 7 yields 0 to 7
    // and fits the eight colours, so it has to change along with the palette.
    return QString::fromLatin1(palette[qHash(text, 0) & 7]);
}

InstallOutcome installOutcome(int ok, int failed, int resolved, const QString& title, const QString& gameVersion)
{
    InstallOutcome outcome;
    const QString counts = QStringLiteral("%1：成功 %2 个，失败 %3 个").arg(title).arg(ok).arg(failed);
    // The order of the tests matters, since zero installed files can mean two things. With ok,
    // failed and resolved as 0, 0, 0 nothing was found, while 0, 0, 2 means up to date. 2, 1, 3 is
    // partial and 2, 0, 2 is installed.
    if (resolved < 1) {
        outcome.result = InstallResult::NothingFound;
        outcome.toast = QStringLiteral("%1：没有可用的版本文件").arg(title);
        outcome.status = QStringLiteral("%1：没有找到可用的版本文件（当前 %2），换个关键词或切换游戏版本再试")
                             .arg(title, gameVersion);
    } else if (failed > 0) {
        outcome.result = InstallResult::Partial;
        outcome.toast = QStringLiteral("%1 部分安装：成功 %2 个，失败 %3 个").arg(title).arg(ok).arg(failed);
        outcome.status = counts;
    } else if (ok < 1) {
        outcome.result = InstallResult::UpToDate;
        outcome.toast = QStringLiteral("%1 已是最新").arg(title);
        outcome.status = outcome.toast;
        // Nothing was written, yet the content is already there, so it counts as installed just
        // like a fresh install.
        outcome.installed = true;
    } else {
        outcome.result = InstallResult::Installed;
        outcome.toast = QStringLiteral("%1 安装完成（%2 个文件）").arg(title).arg(ok);
        outcome.status = counts;
        outcome.installed = true;
    }
    return outcome;
}

QString displayName(const QString& fileName)
{
    // Only one ending is cut, and a name without it comes back unchanged.
    return fileName.endsWith(kDisabled) ? fileName.chopped(kDisabled.size()) : fileName;
}

QString switchedName(const QString& fileName, bool enabled)
{
    if (enabled)
        return displayName(fileName);
    // A name that is already off is kept, so repeating the call never stacks a second ending. Only
    // the name is worked out here; no file is renamed.
    return fileName.endsWith(kDisabled) ? fileName : fileName + kDisabled;
}

QList<LocalMod> filterLocalMods(const QList<LocalMod>& mods, const QString& filter)
{
    const QString needle = filter.trimmed().toLower();
    // A filter of blanks only counts as no filter and keeps the whole list.
    if (needle.isEmpty())
        return mods;
    QList<LocalMod> kept;
    for (const LocalMod& mod : mods) {
        // The full file name is searched, ending included, so typing "disabled" finds the
        // switched-off files. The order of the list is kept.
        if (mod.fileName.toLower().contains(needle))
            kept.append(mod);
    }
    return kept;
}

QString updateNote(int checked, int updatable)
{
    // A negative count signals a failed check and is tested first; otherwise 0 checked with -1
    // updatable would read as having no mods to check.
    if (updatable < 0)
        return QStringLiteral("检查更新失败：连不上 Modrinth");
    if (checked < 1)
        return QStringLiteral("没有可检查的模组");
    return QStringLiteral("检查完成：%1 个模组，%2 个可更新").arg(checked).arg(updatable);
}

} // namespace modcenter

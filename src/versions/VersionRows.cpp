#include "versions/VersionRows.h"

#include "versions/PathGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// An index other than the two named ones lets all types through, including the -1 of a combo box
// without a selection.
bool passesKind(const QString& type, int kindIndex)
{
    if (kindIndex == ReleasesOnly)
        return type == QLatin1String("release");
    if (kindIndex == SnapshotsOnly)
        return type == QLatin1String("snapshot");
    return true;
}

bool matches(const QString& id, const QString& filter)
{
    return filter.isEmpty() || id.contains(filter, Qt::CaseInsensitive);
}

} // namespace

// Installed rows are gathered first because they use up the budget: with a pageLimit of 60 and 5
// matching installed versions, at most 55 catalogue rows follow, and with 60 or more none do.
VersionRowPlan planVersionRows(const QList<VersionInfo>& manifest, const QList<VersionInfo>& installed,
                               const QString& filter, int kindIndex, int pageLimit)
{
    VersionRowPlan plan;
    QList<VersionInfo> filtered;
    for (const VersionInfo& version : manifest) {
        if (matches(version.id, filter) && passesKind(version.type, kindIndex))
            filtered << version;
    }
    plan.filteredCount = filtered.size();

    QSet<QString> installedIds;
    for (const VersionInfo& version : installed) {
        // Collected before the text filter, so the installed count does not change while the
        // player types.
        installedIds.insert(version.id);
        if (matches(version.id, filter))
            plan.installed << version;
    }
    plan.installedCount = installedIds.size();

    for (const VersionInfo& version : filtered) {
        // An installed version already has its row above; without this it would be listed twice.
        if (installedIds.contains(version.id))
            continue;
        if (plan.installed.size() + plan.catalogue.size() >= pageLimit)
            break;
        plan.catalogue << version;
    }
    plan.loadMore = plan.catalogue.size() + installed.size() < filtered.size();
    return plan;
}

VersionListEmpty versionListEmpty(const VersionRowPlan& plan, bool catalogueEmpty, bool fetching,
                                  const QString& failure)
{
    VersionListEmpty empty;
    if (!plan.installed.isEmpty() || !plan.catalogue.isEmpty())
        return empty;
    empty.shown = true;
    // With a catalogue at hand, an empty plan can come only from the filters, so this is asked
    // first. Fetching comes before failure because the page keeps the old error text while a retry
    // runs.
    if (!catalogueEmpty) {
        empty.title = QStringLiteral("没有匹配的版本");
        empty.detail = QStringLiteral("换个关键词或版本类型试试");
    } else if (fetching) {
        empty.title = QStringLiteral("正在获取版本清单…");
        empty.detail = QStringLiteral("第一次打开需要联网，稍等片刻");
        empty.busy = true;
    } else if (!failure.isEmpty()) {
        empty.title = QStringLiteral("版本清单获取失败");
        empty.detail = failure;
        empty.retry = true;
    } else {
        empty.title = QStringLiteral("还没有版本清单");
        empty.detail = QStringLiteral("点「重试」联网获取");
        empty.retry = true;
    }
    return empty;
}

QString versionKindLabel(const QString& type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("release"), QStringLiteral("正式版")},
        {QStringLiteral("snapshot"), QStringLiteral("快照")},
        {QStringLiteral("old_beta"), QStringLiteral("远古 Beta")},
        {QStringLiteral("old_alpha"), QStringLiteral("远古 Alpha")},
        {QStringLiteral("fabric"), QStringLiteral("Fabric")},
        {QStringLiteral("quilt"), QStringLiteral("Quilt")},
        {QStringLiteral("legacyfabric"), QStringLiteral("Legacy Fabric")},
        {QStringLiteral("forge"), QStringLiteral("Forge")},
        {QStringLiteral("neoforge"), QStringLiteral("NeoForge")},
        {QStringLiteral("optifine"), QStringLiteral("OptiFine")},
        {QStringLiteral("liteloader"), QStringLiteral("LiteLoader")},
    };
    // An unknown type is shown as it is.
    return labels.value(type, type);
}

QString versionSubtitle(const VersionInfo& version)
{
    const QString date = version.releaseTime.isValid() ? version.releaseTime.toString(QStringLiteral("yyyy-MM-dd"))
                                                       : QStringLiteral("未知日期");
    // Both values go into one arg call, so a "%2" inside an unknown type's text is not taken for
    // the date's place.
    return QStringLiteral("%1　·　%2").arg(versionKindLabel(version.type), date);
}

QString loaderForVersion(const QString& id)
{
    return id.contains(QLatin1String("-fabric-")) ? QStringLiteral("fabric") : QString();
}

QStringList removeVersionFolder(const QString& versionsDir, const QString& id)
{
    const QString path = versionsDir + QLatin1Char('/') + id;
    // A refused name returns before the disk is looked at; the path is built earlier just to be
    // reported.
    if (!isPlainName(id))
        return {path};
    const QFileInfo folder(path);
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well. Such
    // a link is then refused below instead of being reported as gone.
    if (!folder.exists() && !folder.isSymLink())
        return {};
    // Both sides are compared as canonical paths, so a versions folder reached through a link
    // still matches its own children. The path is empty when the versions folder does not exist.
    const QString parent = QFileInfo(versionsDir).canonicalFilePath();
    // A link, or anything whose real place is not directly in the versions folder, stays.
    if (folder.isSymLink() || !folder.isDir() || parent.isEmpty()
        || QFileInfo(folder.canonicalFilePath()).path() != parent)
        return {path};
    QDir(path).removeRecursively();
    // The disk decides whether the removal worked, not the return value of removeRecursively.
    if (!QFileInfo::exists(path))
        return {};
    QStringList left;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    // The search lists files, not folders. If only empty folders remain, the version folder itself
    // is returned, so the caller never takes a partial removal for a complete one.
    return left.isEmpty() ? QStringList{path} : left;
}

#pragma once

#include "versions/VersionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which rows the versions page shows for a search text, a kind filter and a row budget.
struct VersionRowPlan
{
    QList<VersionInfo> installed; // installed versions matching the text, kind filter ignored
    QList<VersionInfo> catalogue; // catalogue entries not installed, within the budget
    int filteredCount = 0;        // catalogue entries passing the text and the kind filter
    int installedCount = 0;       // distinct installed ids
    bool loadMore = false;        // the filtered catalogue holds more than is shown
};

// Kind filter indices of the versions page.
enum VersionKindFilter { AllKinds = 0, ReleasesOnly = 1, SnapshotsOnly = 2 };

// Installed rows come first and are never cut; catalogue rows follow while
// installed plus catalogue rows stay below pageLimit. filter is matched as a
// substring of the id, ignoring case.
VersionRowPlan planVersionRows(const QList<VersionInfo>& manifest, const QList<VersionInfo>& installed,
                               const QString& filter, int kindIndex, int pageLimit);

// What the versions list shows in place of rows when it has none.
struct VersionListEmpty
{
    bool shown = false; // the plan has no row at all
    QString title;
    QString detail;     // the reason, or what to do next
    bool busy = false;  // the catalogue is on its way
    bool retry = false; // a "重试" fetches the catalogue again
};

// The empty state for a plan: loading while the first catalogue is fetched, the failure
// (already in the player's words) with a retry when it could not be fetched, and a hint
// when only the search or the kind filter leaves nothing.
VersionListEmpty versionListEmpty(const VersionRowPlan& plan, bool catalogueEmpty, bool fetching,
                                  const QString& failure);

// The label of a version type: "正式版", "快照", "Fabric" …, or the type itself.
QString versionKindLabel(const QString& type);
// "<kind>　·　yyyy-MM-dd", or "未知日期" for the date when the time is not valid.
QString versionSubtitle(const VersionInfo& version);
// The loader setting that goes with a current version: "fabric" for a Fabric id, else empty.
QString loaderForVersion(const QString& id);

// Removes the folder of an installed version: only a real folder (no link)
// lying directly inside versionsDir, named by the plain folder name id.
// Returns what is left of it afterwards (empty when it is gone); a refused
// name or a link leaves everything and is returned as left.
QStringList removeVersionFolder(const QString& versionsDir, const QString& id);

#pragma once

#include "download/DownloadJob.h"
#include "versions/GameDirLayout.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The files of a version as download jobs, and the test whether each is
// already in place. Names taken from the JSON and the asset index (library
// paths, index id, logging file id, asset hashes) are used only when they
// stay inside their folder; others are left out with a warning and, where
// the caller passes `unsafe`, appended to it so that an install can refuse
// to call itself complete.
namespace versionfiles {

// Appends a job for the file unless it is present: with quick, a file of the
// right size (or any size when size < 1); otherwise one that passes
// fileMatches. Nothing is added for an invalid URL or an empty destination.
void addIfMissing(QList<DownloadJob>& list, const QUrl& url, const QString& dest, const QString& sha1, qint64 size,
                  const QString& name, bool quick);

// Client jar (into the folder of jarId), libraries, asset index and logging
// configuration of a version JSON, without looking at the disk. indexId names
// the asset index file; empty leaves the index out.
QList<DownloadJob> coreFiles(const QJsonObject& json, const QString& jarId, const QString& indexId,
                             const GameDirLayout& layout, QStringList* unsafe = nullptr);

// The asset objects listed by the index file of indexId as it is on disk now
// (none when it is missing or unreadable) that are not present by the quick test.
QList<DownloadJob> missingAssetObjects(const QString& indexId, const GameDirLayout& layout,
                                      QStringList* unsafe = nullptr);

// The core files of coreFiles that are missing or damaged (full test).
QList<DownloadJob> missingCoreFiles(const QJsonObject& json, const QString& jarId, const QString& indexId,
                                    const GameDirLayout& layout, QStringList* unsafe = nullptr);

// The asset index id of a version JSON: "assetIndex"/"id", else (when
// fallBackToAssets) "assets"; empty when unusable as a file name.
QString assetIndexId(const QJsonObject& json, bool fallBackToAssets, QStringList* unsafe = nullptr);

} // namespace versionfiles

#pragma once

#include "download/DownloadJob.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// One problem the integrity scan found.
struct IntegrityIssue
{
    QString category;        // "游戏文件", "模组", "光影", "资源包" or "运行环境"
    QString version;         // the version folder for game files; empty otherwise
    QString name;            // what the player knows the file as
    QString path;            // absolute path (for Java: the setting's value)
    QString problem;         // why it is reported
    qint64 expectedSize = -1; // game files only; -1 when unknown
    bool repairable = false; // a download restores it
};

// Everything one scan found, in the order it was found.
struct IntegrityReport
{
    QVector<IntegrityIssue> issues;
    int versionsChecked = 0;
    int packsChecked = 0;
    QStringList notes; // versions whose file list could not be read in full

    int repairableCount() const;
    // Issues and notes together: both mean something is not as it should be.
    int problemCount() const { return issues.size() + notes.size(); }
};

Q_DECLARE_METATYPE(IntegrityIssue)
Q_DECLARE_METATYPE(IntegrityReport)

// The archive check of one mod, shader pack or resource pack: an empty string
// when it looks like a whole ZIP, else the reason it does not. Reads at most the
// first 4 and the last 65557 bytes.
QString archiveProblem(const QString& path);

// Examines the archives of dir whose names match patterns (case ignored; plain
// visible files, by name): counts each in packsChecked and appends an issue of
// category for each that fails. A missing folder adds nothing.
void scanContentFolder(const QString& dir, const QString& category, const QStringList& patterns,
                       IntegrityReport& report);

// Scans the versions (folder names) below gameDir, then its mods, shader packs
// and resource packs, then the Java path (blank: automatic, not checked).
// Long and blocking: run it on a pool thread. Writes and downloads nothing.
IntegrityReport scanIntegrity(const QStringList& versionIds, const QString& gameDir, const QString& javaPath);
// The same with the settings gameDir and javaPath read now (GUI thread).
IntegrityReport scanIntegrity(const QStringList& versionIds);

// The download jobs that restore the game-file issues of versionId below the
// settings' game directory.
QList<DownloadJob> gameFilesFor(const QString& versionId);

// The one-line summary of a report, as the integrity dialog shows it.
QString integritySummary(const IntegrityReport& report);

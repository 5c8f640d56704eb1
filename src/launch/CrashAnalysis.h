#pragma once

#include "app/HostPlatform.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

// What the launcher learned about an ended game run: whether it counts as a
// crash and, if so, an explanation in the player's terms.
struct CrashAnalysis
{
    bool crashed = false;
    QString title;      // one-line cause, at most 72 characters plus "…"
    QString summary;    // version, Java, system, exit code and report, joined with "　·　"
    QString details;    // the crash report's text, or the last 90 lines of the game's output
    QString reportPath; // absolute path of the crash report, empty when none was found
    QStringList advice; // advice lines in rule order, each once
};
Q_DECLARE_METATYPE(CrashAnalysis)

// The trimmed value of the first "key: value" line of text; empty when none.
QString reportField(const QString& text, const QString& key);

// The newest "*.txt" in gameDir/crash-reports written at most 15 s before
// launchTime (any age when launchTime is invalid); empty when there is none.
QString findLatestCrashReport(const QString& gameDir, const QDateTime& launchTime);

// Explains how a run ended from its crash report (when one was written) or
// from the last lines of its output. The host decides which file names the
// native-library advice mentions.
CrashAnalysis analyzeCrash(const QString& gameDir, const QString& versionId, const QDateTime& launchTime, int exitCode,
                           const QString& javaPath, const QStringList& logLines,
                           const HostPlatform& host = HostPlatform::current());

// The plain text the crash dialog copies to the clipboard.
QString crashReportText(const CrashAnalysis& analysis);

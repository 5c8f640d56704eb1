#pragma once

#include "versions/VersionManager.h"

#include <QObject>

// Re-emits the version manager's signals on the test thread, where QSignalSpy
// can wait for them (the manager emits most of them on pool threads).
class ManagerSignals : public QObject
{
    Q_OBJECT

public:
    explicit ManagerSignals(VersionManager& manager)
    {
        connect(&manager, &VersionManager::manifestReady, this, &ManagerSignals::manifestReady);
        connect(&manager, &VersionManager::manifestFailed, this, &ManagerSignals::manifestFailed);
        connect(&manager, &VersionManager::stageChanged, this, &ManagerSignals::stageChanged);
        connect(&manager, &VersionManager::installProgress, this, &ManagerSignals::installProgress);
        connect(&manager, &VersionManager::installFinished, this, &ManagerSignals::installFinished);
        connect(&manager, &VersionManager::installRefused, this, &ManagerSignals::installRefused);
        connect(&manager, &VersionManager::repairStage, this, &ManagerSignals::repairStage);
        connect(&manager, &VersionManager::repairProgress, this, &ManagerSignals::repairProgress);
        connect(&manager, &VersionManager::repairFinished, this, &ManagerSignals::repairFinished);
    }

signals:
    void manifestReady(const QList<VersionInfo>& versions);
    void manifestFailed(const QString& error);
    void stageChanged(const QString& text);
    void installProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes);
    void installFinished(bool ok, const QString& versionId, const QString& message);
    void installRefused(const QString& versionId, const QString& message);
    void repairStage(const QString& text);
    void repairProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes);
    void repairFinished(bool ok, int fixed, const QString& error);
};

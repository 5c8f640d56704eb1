#pragma once

#include "download/DownloadJob.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// What one ".mrpack" modpack asks for, checked before anything reaches the
// game directory: the archive is unpacked into a private temporary folder,
// every path of its index and overrides is checked, and the listed files
// become download jobs into that same folder. Nothing is placed until every
// download succeeded and every hash matched (placeModpack).
struct ModpackPlan
{
    struct Download
    {
        QString relative; // below the game directory
        QString sha512;   // checked after the download; empty when the pack gives none
    };

    bool ok = false;
    QString error; // the player's text when not ok
    std::shared_ptr<QTemporaryDir> workDir;
    QList<DownloadJob> jobs;    // into workDir
    QList<Download> downloads;  // one per job, same order
    QString minecraft;
    QString loaderName;         // "Fabric", "Quilt", "Forge", "NeoForge" or empty
    QString loaderVersion;

    // "整合包已安装：需要 Minecraft 1.20.1 + Fabric 0.15.11" and its shorter forms.
    QString successMessage() const;
};

// Unpacks and checks the pack at mrpackPath for gameDir (blocking; pool threads).
ModpackPlan planModpack(const QString& mrpackPath, const QString& gameDir);

// Checks the downloaded files' sha512, then copies the overrides
// ("overrides", then "client-overrides") and moves the downloaded files into
// gameDir, each written beside its target and renamed into place. Blocking.
bool placeModpack(const ModpackPlan& plan, const QString& gameDir, QString* error);

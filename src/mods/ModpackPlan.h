#pragma once

#include "download/DownloadJob.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

// The one folder of a game directory where a modpack is unpacked and its
// files downloaded before anything is placed: what a killed install left
// there is removed when the next one starts, and the folder goes when its
// install ends (remove) or at the latest with the object that made it.
class ModpackStaging
{
public:
    explicit ModpackStaging(const QString& gameDir);
    ~ModpackStaging();
    // Removes the folder now; copies of the plan that outlive the install then
    // never touch the folder of a later install.
    void remove();
    Q_DISABLE_COPY(ModpackStaging)

    // gameDir + "/.varn-mrpack"
    static QString pathFor(const QString& gameDir);
    // Whether the folder could be made afresh.
    bool isValid() const { return m_valid; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    std::atomic<bool> m_valid{false}; // the last copy of a plan may die on a pool thread
};

// What one ".mrpack" modpack asks for, checked before anything reaches the
// game directory: the archive is unpacked into the game directory's staging
// folder, every path of its index and overrides is checked, and the listed
// files become download jobs into that same folder. Nothing is placed until
// every download succeeded and every hash matched (placeModpack).
struct ModpackPlan
{
    struct Download
    {
        QString relative; // below the game directory
        QString sha512;   // checked after the download; empty when the pack gives none
    };

    bool ok = false;
    QString error; // the player's text when not ok
    std::shared_ptr<ModpackStaging> workDir;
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
// ("overrides", then "client-overrides") and the downloaded files into
// gameDir, all or nothing (FilePlacement). Blocking.
bool placeModpack(const ModpackPlan& plan, const QString& gameDir, QString* error);

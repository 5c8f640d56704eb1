#pragma once

#include <QString>
#include <QUrl>

// What a loader install produces and where its files come from: the loader's
// display name, the id of the new version and the address of its profile JSON
// or installer jar.
struct LoaderTarget
{
    QString name;
    QString versionId;
    QUrl source;
};

// Fabric, Quilt ("quilt") and Legacy Fabric ("legacyfabric"): id gv-kind-lv, the profile on the kind's meta service.
LoaderTarget fabricFamilyTarget(const QString& kind, const QString& gameVersion, const QString& loaderVersion);
// OptiFine build type/patch: id "<gv>-OptiFine_<type>_<patch>", the installer on the mirror.
LoaderTarget optifineTarget(const QString& gameVersion, const QString& type, const QString& patch);
// LiteLoader: id "<gv>-LiteLoader", the installer at the address the version list gave.
LoaderTarget liteloaderTarget(const QString& gameVersion, const QString& installerUrl);
// Forge "1.20.1-47.2.0": id "1.20.1-forge-47.2.0", the installer on the Forge maven.
LoaderTarget forgeTarget(const QString& gameVersion, const QString& forgeVersion);
// NeoForge "20.4.80": id "<gv>-neoforge-20.4.80", the installer on the NeoForge maven.
LoaderTarget neoforgeTarget(const QString& gameVersion, const QString& neoforgeVersion);

// File name of a downloaded installer: "optifine-installer.jar" for one opened
// for the player, "vok_forge_installer_<lv>.jar" for one run headless.
QString playerInstallerFileName(const QString& name);
QString headlessInstallerFileName(const QString& name, const QString& loaderVersion);

// Whether a value from a loader service may become part of a file or folder
// name: not empty, and no slash, backslash, ":" or ".." segment.
bool isSafeLoaderValue(const QString& value);
// The refusal of a request whose values fail isSafeLoaderValue.
QString invalidLoaderValueMessage(const QString& name);

#pragma once

#include <QString>

class QWidget;

// Before a vanilla version is launched while the mods folder holds mods
// (switched-off ones included): warns that vanilla loads no mods and offers to
// install Fabric for the same game version and launch that instead.
//
// *launchVersionId (when given) is set to versionId first and replaced by the
// new Fabric version id only after a successful install, which also stores
// lastVersion, lastLoader "fabric" and fabricLoader in the settings. Returns
// false when the player gave up the launch, true to launch *launchVersionId.
// GUI thread only; modal: message boxes, a busy dialog and local event loops.
bool offerFabricForVanilla(QWidget* parent, const QString& versionId, QString* launchVersionId);

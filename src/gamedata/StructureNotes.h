#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The texts a 3D scene carries about its structure type: a caption, the page on
// the public game wiki and a short list of what the structure holds.

// "<structure name> · 地下剖面" or "… · 地表结构".
QString structureSceneTitle(int type, bool underground);
// "<structure name> · 官方结构（真实方块）", the caption of a scene read from a template.
QString structureTemplateTitle(int type);
// The wiki page of the type ("Chest_loot" for types without one of their own).
QString structureWikiUrl(int type);
// (items, note) rows; one fallback row for a type without its own.
QVector<QPair<QString, QString>> structureNotes(int type);

#pragma once

#include "gamedata/VoxelScene.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The structure pieces the 3D view shows from template files, by structure type.

// A template file larger than this is no template.
constexpr qint64 kMaxTemplateBytes = qint64(32) << 20;

// The folder of the templates inside the data folder.
QString structureTemplateFolder();
// The template file of a structure type relative to that folder, or empty.
QString structureTemplatePath(int type);
// The structure types that have a template, ascending.
QList<int> structureTemplateTypes();

// The blocks of a template document (uncompressed NBT: "size", "palette",
// "blocks"), each with its palette entry's id, and the template's size with
// the origin that centres it on (x, baseY, z). No blocks for a document that
// is not one, a bad or oversized "size" (a side above 512, more than
// 16,777,216 cells) or more than 1,000,000 block entries.
VoxelScene parseStructureTemplate(const QByteArray& document, int x, int z, int baseY);

// The template file at relativePath (a plain relative name), looked for below
// the template folder in programDataFolders(), as parseStructureTemplate
// reads it; no blocks without a readable file. seed and dimension are unused.
VoxelScene loadStructureTemplate(const QString& relativePath, quint64 seed, int dimension, int x, int z, int baseY);

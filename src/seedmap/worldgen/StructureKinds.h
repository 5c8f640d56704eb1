#pragma once

// How each structure kind is placed, before the layer applies it: the constant
// numbers of the older versions, the per-chunk kinds, and the reading of a
// release's structure sets. Used by the layer's structure operations only.

#include "seedmap/worldgen/WorldGen.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace worldgen {

// The dimension a kind generates in, or false for an unknown kind.
bool structureDimension(int type, int* dim);

// The constant placement of `type` for a rules id before FirstDataRules
// (and of the per-chunk decorations, which no structure set describes, for
// every id); false when the kind does not exist in that version.
bool constantStructureConfig(int type, int rules, StructureConfig* config);

// The placement of `type` read from a release's structure sets (by resource id,
// "minecraft:villages"); false when the release has no set for the kind or its
// numbers cannot be used.
bool structureConfigFromSets(int type, const QHash<QString, QJsonObject>& sets, StructureConfig* config);

// Whether the cell holding the attempt at block (x, z) falls to config's
// kind, for a set whose cells several kinds split by weight (the nether's
// fortress and bastion); always true for a kind with a set of its own.
bool cellHoldsKind(const StructureConfig& config, quint64 seed, int x, int z);

// The structures (resource ids) a release may place for `type`: every
// structure of the kind's set, or only the kind's own where several kinds
// split one set's cells; empty when the release has no set for the kind.
QStringList structuresOfKind(int type, const QHash<QString, QJsonObject>& sets);

// The rings strongholds are placed in.
struct StrongholdRings
{
    int distance = 32; // chunks
    int spread = 3;    // strongholds in the first ring
    int count = 128;
};

// The stronghold rings of a release's structure sets; false when it has none.
bool strongholdRingsFromSets(const QHash<QString, QJsonObject>& sets, StrongholdRings* rings);
// The biomes strongholds prefer as the release's stronghold set names them
// (a "#tag", a biome or a list); undefined when it names none.
QJsonValue strongholdPreferredBiomes(const QHash<QString, QJsonObject>& sets);

} // namespace worldgen

#pragma once

#include <QString>

namespace worldgen {

// The seed map's biome numbers (the numbering of its name and colour tables).
namespace biome {
constexpr int Ocean = 0;
constexpr int Plains = 1;
constexpr int River = 7;
constexpr int NetherWastes = 8;
constexpr int TheEnd = 9;
constexpr int FrozenOcean = 10;
constexpr int FrozenRiver = 11;
constexpr int MushroomFields = 14;
constexpr int MushroomShore = 15;
constexpr int Beach = 16;
constexpr int DeepOcean = 24;
constexpr int StonyShore = 25;
constexpr int SnowyBeach = 26;
constexpr int SmallEndIslands = 40;
constexpr int EndMidlands = 41;
constexpr int EndHighlands = 42;
constexpr int EndBarrens = 43;
constexpr int WarmOcean = 44;
constexpr int LukewarmOcean = 45;
constexpr int ColdOcean = 46;
constexpr int DeepWarmOcean = 47;
constexpr int DeepLukewarmOcean = 48;
constexpr int DeepColdOcean = 49;
constexpr int DeepFrozenOcean = 50;
constexpr int SoulSandValley = 170;
constexpr int CrimsonForest = 171;
constexpr int WarpedForest = 172;
constexpr int BasaltDeltas = 173;
// The highest number the tables name.
constexpr int LastKnown = 186;

// Whether a biome is one of the oceans, deep, frozen and warm ones included.
bool isOceanic(int id);
} // namespace biome

// The number of a biome named in release data ("minecraft:plains"). A name
// the layer does not know (a later release) gets a number above
// biome::LastKnown that depends on the name alone, so it is the same in every
// run and never stands for another biome.
int biomeIdOf(const QString& name);

// The resource name of a numbered biome ("minecraft:plains"); empty for a
// number no name maps to.
QString biomeResourceName(int id);

} // namespace worldgen

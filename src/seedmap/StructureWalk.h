#pragma once

// Loops the map's markers and the structure search share: the stronghold
// walk and the region attempts around an area.

#include "seedmap/worldgen/WorldGen.h"

#include <atomic>

namespace SeedMap {

// The stronghold iterator is stepped at most this often.
constexpr int MaxStrongholdSteps = 128;

inline bool stopRequested(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Whether the layer may be asked about `type` by number (1000 goes to the
// stronghold iterator instead).
inline bool isKitType(int type)
{
    return type >= worldgen::DesertPyramid && type <= worldgen::TrialChambers;
}

// Calls take(pos) for each stronghold the iterator reports, until a step
// reports none left, take returns false or the walk has had its steps.
// Strongholds that cannot end up within xmin … xmax, zmin … zmax are passed
// over unsnapped: the costly biome snap is only made where it may matter.
template <typename Take>
void walkStrongholds(const worldgen::Generator& g, int mc, quint64 seed, qint64 xmin, qint64 xmax, qint64 zmin,
                     qint64 zmax, Take take)
{
    constexpr qint64 shift = worldgen::StrongholdSnapShift;
    worldgen::StrongholdIter it;
    worldgen::initFirstStronghold(&it, mc, seed);
    for (int step = 0; step < MaxStrongholdSteps; ++step) {
        if (worldgen::nextStronghold(&it, nullptr) <= 0)
            return;
        if (it.pos.x < xmin - shift || it.pos.x > xmax + shift || it.pos.z < zmin - shift || it.pos.z > zmax + shift)
            continue;
        worldgen::snapStronghold(&it, g);
        if (!take(it.pos))
            return;
    }
}

// Calls take(pos) for the attempt of every region of `config` (region side
// `regionBlocks`) that may place a structure within the blocks
// xmin … xmax, zmin … zmax: the regions 16 blocks beyond, and one more all
// round. False when stopped.
template <typename Take>
bool walkRegionAttempts(const worldgen::StructureConfig& config, qint64 regionBlocks, quint64 seed, qint64 xmin,
                        qint64 xmax, qint64 zmin, qint64 zmax, const std::atomic<bool>* stop, Take take)
{
    const qint64 rx0 = worldgen::floorDiv(xmin - 16, regionBlocks) - 1;
    const qint64 rx1 = worldgen::floorDiv(xmax + 16, regionBlocks) + 1;
    const qint64 rz0 = worldgen::floorDiv(zmin - 16, regionBlocks) - 1;
    const qint64 rz1 = worldgen::floorDiv(zmax + 16, regionBlocks) + 1;
    for (qint64 rz = rz0; rz <= rz1; ++rz) {
        if (stopRequested(stop))
            return false;
        for (qint64 rx = rx0; rx <= rx1; ++rx) {
            worldgen::Pos pos;
            if (worldgen::getStructurePos(config, seed, int(rx), int(rz), &pos))
                take(pos);
        }
    }
    return true;
}

} // namespace SeedMap

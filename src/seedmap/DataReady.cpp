#include "seedmap/DataReady.h"

#include "seedmap/worldgen/WorldGen.h"

namespace SeedMap {

bool dataReady(int mc)
{
    return worldgen::rulesFor(mc) < worldgen::FirstDataRules || worldgen::releaseDataFor(mc) != nullptr;
}

} // namespace SeedMap

#pragma once

#include "seedmap/MapResult.h"

#include <atomic>

namespace SeedMap {

// The finder's question: the structures of `type` (a type number, or any
// negative number for every kind the finder offers in `dim`) within `radius`
// blocks (clamped to 64 … 6000) of the centre, nearest first, without
// duplicates, at most maxCount. Kinds that are placed per chunk are tried on
// every chunk up to a span of 260 chunks and on every 2nd or 3rd chunk beyond.
// Empty when nothing is found or the release's data is missing (see
// dataReady). A set `stop` ends the search before its next region or chunk
// row; its result is then incomplete and meant to be dropped.
QList<StructureHit> findStructures(quint64 seed, int mc, int dim, int type, int centreX, int centreZ, int radius,
                                   int maxCount, const std::atomic<bool>* stop = nullptr);

} // namespace SeedMap

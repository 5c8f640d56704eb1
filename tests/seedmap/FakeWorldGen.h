#pragma once

// A stand-in for the world-generation layer, linked in place of the real one
// by the renderer and search tests: it answers from the functions and tables a
// test sets and counts every call, so a test controls exactly what the layer
// says and sees exactly what was asked.

#include "seedmap/worldgen/WorldGen.h"

#include <QList>
#include <QVector>

#include <functional>

struct FakeWorldGen
{
    // Answers.
    bool dataMissing = false;                          // releaseDataFor gives null for ids from 22
    std::function<int(int scale, int x, int z)> biome; // the biome of a cell at a scale; default 1
    bool allocFails = false;
    std::function<float(int qx, int qz)> height; // approximate heights at 1:4; null: no heights
    QList<int> unsupported;                      // types getStructureConfig refuses
    int regionSize = 32;                         // chunks, for region kinds; per-chunk kinds get 1
    std::function<bool(int type, int rx, int rz, worldgen::Pos* pos)> attempt; // null: no attempts
    bool viable = true;
    QVector<worldgen::Pos> strongholds;            // reported in order; a step counts down to 1, then 0
    std::function<bool(int cx, int cz)> mineshaft; // null: none
    std::function<int(int cx, int cz, worldgen::EndIslandPos out[2])> islands; // null: none

    // Counts.
    int setups = 0;
    int genBiomeCalls = 0;
    QVector<worldgen::Range> ranges; // every genBiomes range
    int surfaceInits = 0;
    int heightCalls = 0;
    QList<int> configTypes; // getStructureConfig, in order
    int positionCalls = 0;
    QList<int> viableTypes; // isViableStructurePos, in order
    int strongholdInits = 0;
    int strongholdSteps = 0;
    QVector<worldgen::Pos> mineshaftQueries;   // the first chunk of each query
    QVector<worldgen::Pos> mineshaftQueryEnds; // and its last
    QList<int> mineshaftRooms;
    int islandCalls = 0;
    int biomeAtCalls = 0;

    int layerCalls() const
    {
        return setups + genBiomeCalls + surfaceInits + heightCalls + configTypes.size() + positionCalls +
               viableTypes.size() + strongholdInits + strongholdSteps + mineshaftQueries.size() + islandCalls +
               biomeAtCalls;
    }
};

// The one fake every call answers from; reset() before each test.
FakeWorldGen& fakeWorldGen();
void resetFakeWorldGen();

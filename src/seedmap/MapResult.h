#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

// One structure the seed map passes around: the finder's rows, the map's
// markers, the canvas's clicks and the page's list. Two hits are the same hit
// when all three fields are equal.
struct StructureHit
{
    int type = 0; // structure type number: 1 … 24, or 1000 for a stronghold
    int x = 0;    // world block X
    int z = 0;    // world block Z

    bool operator==(const StructureHit& o) const { return type == o.type && x == o.x && z == o.z; }
    bool operator!=(const StructureHit& o) const { return !(*this == o); }
};

// One rendered view of a seed: the picture, its markers and the tiles this
// render computed, which the page keeps for the next render.
struct MapResult
{
    QImage image;                  // width × height, RGB32; null for an invalid request
    QList<StructureHit> structures; // markers of the view, at most 600
    quint64 seed = 0;
    int mc = 0;
    int dim = 0;
    int centreX = 0;               // block at the picture centre, snapped to the scale
    int centreZ = 0;
    int scale = 4;                 // blocks per pixel
    int width = 0;
    int height = 0;
    QString key;                   // the view key
    QHash<QString, QImage> newTiles; // tile key → tile computed (not cached) by this render
};

Q_DECLARE_METATYPE(StructureHit)
Q_DECLARE_METATYPE(MapResult)

// Registers "StructureHit", "MapResult" and their lists for queued signals;
// called once at start-up, on the GUI thread.
void registerMapMetaTypes();

#pragma once

#include "gamedata/VoxelScene.h"

#include <QPointF>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <array>

class BlockAtlas;

// The CPU side of the voxel view: a copy of the scene, the block id of every
// cell of its box, the cutaway and the triangles of the faces that can be seen.
// View space puts cell (x, y, z) in the unit box from (x − sizeX/2, y − sizeY/2,
// z − sizeZ/2), so the scene box is centred on the origin.
class VoxelModel
{
public:
    // Position, normal and texture coordinates.
    static constexpr int kVertexFloats = 8;
    static constexpr int kFaceFloats = 6 * kVertexFloats;
    // The largest box that gets an id grid; a larger one draws every face of its blocks.
    static constexpr int kMaxGridSide = 512;
    static constexpr qint64 kMaxGridCells = 16777216;

    // Copies the scene, switches the cutaway off, fills the id grid and works
    // out the bounds; the mesh is left to rebuildMesh.
    void setScene(const VoxelScene& scene);
    // Hides the half at x ≥ sizeX / 2; whether the setting changed.
    bool setCutaway(bool on);
    bool cutaway() const { return m_cutaway; }

    const VoxelScene& scene() const { return m_scene; }
    // The block id of a cell; empty for air, outside the box and in the cut-away half.
    QString cellId(int x, int y, int z) const;
    // The block's id, else the id of its block-table row.
    static QString blockIdOf(const VoxelBlock& block);

    // Empties the mesh and adds two triangles per visible face, taking the tiles from the atlas.
    void rebuildMesh(BlockAtlas& atlas);
    const QVector<float>& mesh() const { return m_mesh; }
    int faceCount() const { return m_mesh.size() / kFaceFloats; }

    // The camera distance that shows every block, and the centre of the occupied cells.
    float baseDistance() const { return m_baseDistance; }
    QVector3D target() const { return m_target; }

    // False when the box is too large (or malformed) for an id grid.
    bool hasGrid() const { return !m_grid.isEmpty(); }

private:
    // Texture coordinates of a tile's corners 0 … 3.
    using TileCorners = std::array<QPointF, 4>;
    void appendFace(int face, int x, int y, int z, const TileCorners& uv);
    void workOutBounds();

    VoxelScene m_scene;
    bool m_cutaway = false;
    QVector<QString> m_grid; // index (y × sizeZ + z) × sizeX + x; empty when the box is too large
    QVector<float> m_mesh;
    float m_baseDistance = 90.0f;
    QVector3D m_target;
};

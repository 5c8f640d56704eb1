#include "gamedata/VoxelModel.h"

#include "gamedata/BlockAtlas.h"
#include "gamedata/BlockTable.h"
#include "gamedata/RenderClass.h"

#include <QHash>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

// The sine of half the view's 46° vertical field of view, and a margin.
constexpr double kHalfFovSine = 0.39073112;
constexpr double kDistanceMargin = 1.08;
constexpr int kMaxMeshReserve = 1000000;

struct Face
{
    int dx, dy, dz;      // the neighbour that may hide it
    float nx, ny, nz;    // normal
    float corners[4][3]; // corner offsets in the cell, in drawing order
    bool top;            // top tile, else side tile
};

// The six faces in drawing order; corners 0, 1, 2 and 0, 2, 3 make the two triangles.
const Face kFaces[6] = {
    {0, 1, 0, 0, 1, 0, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, true},
    {0, -1, 0, 0, -1, 0, {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}}, false},
    {1, 0, 0, 1, 0, 0, {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}}, false},
    {-1, 0, 0, -1, 0, 0, {{0, 1, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}}, false},
    {0, 0, 1, 0, 0, 1, {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}, false},
    {0, 0, -1, 0, 0, -1, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, false},
};

// Tile points (s, t) of corners 0 … 3.
const float kTilePoints[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const int kTriangleCorners[6] = {0, 1, 2, 0, 2, 3};

bool gridFits(const VoxelScene& scene)
{
    const int sides[3] = {scene.sizeX, scene.sizeY, scene.sizeZ};
    for (int side : sides) {
        if (side < 0 || side > VoxelModel::kMaxGridSide)
            return false;
    }
    return qint64(scene.sizeX) * scene.sizeY * scene.sizeZ <= VoxelModel::kMaxGridCells;
}

} // namespace

void VoxelModel::setScene(const VoxelScene& scene)
{
    m_scene = scene;
    m_cutaway = false;
    m_grid.clear();
    m_mesh.clear();
    if (gridFits(m_scene)) {
        const VoxelScene& s = m_scene;
        m_grid = QVector<QString>(qMax(1, s.sizeX * s.sizeY * s.sizeZ));
        for (const VoxelBlock& block : s.blocks) {
            if (block.x >= 0 && block.y >= 0 && block.z >= 0 && block.x < s.sizeX && block.y < s.sizeY &&
                block.z < s.sizeZ)
                m_grid[(block.y * s.sizeZ + block.z) * s.sizeX + block.x] = blockIdOf(block);
        }
    }
    workOutBounds();
}

void VoxelModel::workOutBounds()
{
    const VoxelScene& s = m_scene;
    int span[3] = {s.sizeX, s.sizeY, s.sizeZ};
    int sum[3] = {s.sizeX, s.sizeY, s.sizeZ};
    if (!s.blocks.isEmpty()) {
        int low[3] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                      std::numeric_limits<int>::max()};
        int high[3] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::min()};
        for (const VoxelBlock& block : s.blocks) {
            const int at[3] = {block.x, block.y, block.z};
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = qMin(low[axis], at[axis]);
                high[axis] = qMax(high[axis], at[axis]);
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            span[axis] = high[axis] - low[axis];
            sum[axis] = low[axis] + high[axis];
        }
    }
    const double diagonal = std::sqrt(double(span[0] + 1) * (span[0] + 1) + double(span[1] + 1) * (span[1] + 1) +
                                      double(span[2] + 1) * (span[2] + 1));
    m_baseDistance = float(diagonal * 0.5 / kHalfFovSine * kDistanceMargin);
    m_target =
        QVector3D(float((double(sum[0]) + 1) * 0.5 - s.sizeX * 0.5), float((double(sum[1]) + 1) * 0.5 - s.sizeY * 0.5),
                  float((double(sum[2]) + 1) * 0.5 - s.sizeZ * 0.5));
}

bool VoxelModel::setCutaway(bool on)
{
    if (on == m_cutaway)
        return false;
    m_cutaway = on;
    return true;
}

QString VoxelModel::cellId(int x, int y, int z) const
{
    const VoxelScene& s = m_scene;
    if (!hasGrid() || x < 0 || y < 0 || z < 0 || x >= s.sizeX || y >= s.sizeY || z >= s.sizeZ)
        return QString();
    if (m_cutaway && x >= s.sizeX / 2)
        return QString();
    return m_grid.at((y * s.sizeZ + z) * s.sizeX + x);
}

QString VoxelModel::blockIdOf(const VoxelBlock& block)
{
    if (!block.id.isEmpty())
        return block.id;
    return QLatin1String(blockTable()[qBound(0, block.tableIndex, kBlockTableRows - 1)].id);
}

void VoxelModel::appendFace(int face, int x, int y, int z, const TileCorners& uv)
{
    const Face& f = kFaces[face];
    const float left = float(x - m_scene.sizeX * 0.5);
    const float bottom = float(y - m_scene.sizeY * 0.5);
    const float back = float(z - m_scene.sizeZ * 0.5);
    // Past the first reserve the mesh doubles, instead of moving its floats on every few faces.
    const int at = m_mesh.size();
    if (at + kFaceFloats > m_mesh.capacity())
        m_mesh.reserve(qMax(2 * m_mesh.capacity(), at + kFaceFloats));
    m_mesh.resize(at + kFaceFloats);
    float* out = m_mesh.data() + at;
    for (int corner : kTriangleCorners) {
        const float vertex[kVertexFloats] = {
            left + f.corners[corner][0], bottom + f.corners[corner][1], back + f.corners[corner][2], f.nx, f.ny, f.nz,
            float(uv[corner].x()),       float(uv[corner].y())};
        out = std::copy(vertex, vertex + kVertexFloats, out);
    }
}

void VoxelModel::rebuildMesh(BlockAtlas& atlas)
{
    m_mesh.resize(0); // keeps the capacity for the next scene or cutaway
    const VoxelScene& s = m_scene;
    if (s.sizeX <= 0)
        return;
    m_mesh.reserve(int(qMin<qint64>(qint64(s.sizeX) * s.sizeY * s.sizeZ * 12, kMaxMeshReserve)));
    // Each (id, face kind) asks the atlas once; asking in the order of first use keeps
    // the atlas's tile numbering.
    QHash<QString, TileCorners> tops;
    QHash<QString, TileCorners> sides;
    const auto cornersOf = [&](const QString& id, bool top) -> const TileCorners& {
        QHash<QString, TileCorners>& known = top ? tops : sides;
        auto found = known.constFind(id);
        if (found == known.constEnd()) {
            TileCorners corners;
            for (int i = 0; i < 4; ++i)
                corners[i] = atlas.tileUV(id, top, kTilePoints[i][0], kTilePoints[i][1]);
            found = known.insert(id, corners);
        }
        return found.value();
    };
    if (!hasGrid()) {
        // Too large for a grid: no neighbours are known, so every face of every block in the box is drawn.
        for (const VoxelBlock& block : s.blocks) {
            if (block.x < 0 || block.y < 0 || block.z < 0 || block.x >= s.sizeX || block.y >= s.sizeY ||
                block.z >= s.sizeZ)
                continue;
            const QString id = blockIdOf(block);
            for (int face = 0; face < 6; ++face)
                appendFace(face, block.x, block.y, block.z, cornersOf(id, kFaces[face].top));
        }
        return;
    }
    // Render classes by id, so a mass of one block kind sorts its id once.
    QHash<QString, bool> seeThrough;
    const auto hidesNothing = [&seeThrough](const QString& id) {
        auto found = seeThrough.constFind(id);
        if (found == seeThrough.constEnd())
            found = seeThrough.insert(id, isSeeThroughClass(renderClassFor(id)));
        return found.value();
    };
    for (int y = 0; y < s.sizeY; ++y) {
        for (int z = 0; z < s.sizeZ; ++z) {
            for (int x = 0; x < s.sizeX; ++x) {
                const QString id = cellId(x, y, z);
                if (id.isEmpty())
                    continue;
                for (int face = 0; face < 6; ++face) {
                    const Face& f = kFaces[face];
                    const QString neighbour = cellId(x + f.dx, y + f.dy, z + f.dz);
                    if (neighbour.isEmpty() || hidesNothing(neighbour))
                        appendFace(face, x, y, z, cornersOf(id, f.top));
                }
            }
        }
    }
}

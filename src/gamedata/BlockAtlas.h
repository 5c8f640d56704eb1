#pragma once

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QString>

// The texture atlas of one voxel view: 16 × 16 tiles of block tops and sides,
// painted the first time a mesh needs them, from the block's picture or a
// generated tile. Tile n lies at column n mod 24, row n ÷ 24. GUI thread only.
class BlockAtlas
{
public:
    static constexpr int kTileSize = 16;
    static constexpr int kColumns = 24;
    static constexpr int kRows = 512;
    static constexpr int kTileCount = kColumns * kRows;

    BlockAtlas();

    // Forgets every tile and starts from a transparent 384 × 8192 image.
    void resetAtlas();
    // The tile of a block's top or side, painted on first use. Tile numbers
    // follow first use; once the atlas is full, every further key shares the
    // last tile, a generated fallback.
    int tileIndex(const QString& id, bool top);
    // The atlas coordinates of point (s, t), both 0 … 1, of that tile, half a
    // texel inside its edges; image row 0 lies at v = 0.
    QPointF tileUV(const QString& id, bool top, float s, float t);

    // RGBA8888, not premultiplied.
    const QImage& atlas() const { return m_atlas; }
    int atlasWidth() const { return m_atlas.width(); }
    int atlasHeight() const { return m_atlas.height(); }
    // Tile key (the id + "#t" or "#s") → tile number.
    const QHash<QString, int>& tileMap() const { return m_tileMap; }
    // Set when a tile was painted, so the view uploads the atlas again.
    bool atlasDirty() const { return m_atlasDirty; }
    void setAtlasDirty(bool dirty) { m_atlasDirty = dirty; }

private:
    QImage m_atlas;
    QHash<QString, int> m_tileMap;
    bool m_atlasDirty = false;
    bool m_fallbackPainted = false;
};

// Fills the tile at (column, row) of an RGBA8888 atlas with the block's picture
// (blockPicture), else with its generated tile.
void paintBlockTile(QImage& atlas, int column, int row, const QString& id, bool top);

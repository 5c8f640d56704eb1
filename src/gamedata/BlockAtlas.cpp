#include "gamedata/BlockAtlas.h"

#include "gamedata/BlockTextures.h"
#include "gamedata/GeneratedTile.h"

#include <QPainter>

namespace {

// The tile that every key beyond the atlas's room shares.
constexpr int kFallbackTile = BlockAtlas::kTileCount - 1;

} // namespace

BlockAtlas::BlockAtlas()
{
    resetAtlas();
}

void BlockAtlas::resetAtlas()
{
    m_tileMap.clear();
    m_atlas = QImage(kColumns * kTileSize, kRows * kTileSize, QImage::Format_RGBA8888);
    m_atlas.fill(0);
    m_fallbackPainted = false;
}

int BlockAtlas::tileIndex(const QString& id, bool top)
{
    const QString key = id + (top ? QStringLiteral("#t") : QStringLiteral("#s"));
    const auto found = m_tileMap.constFind(key);
    if (found != m_tileMap.constEnd())
        return found.value();
    int tile = m_tileMap.size();
    if (tile < kFallbackTile) {
        paintBlockTile(m_atlas, tile % kColumns, tile / kColumns, id, top);
        m_atlasDirty = true;
    } else {
        tile = kFallbackTile;
        if (!m_fallbackPainted) {
            paintGeneratedTile(m_atlas, tile % kColumns, tile / kColumns, QString(), false);
            m_fallbackPainted = true;
            m_atlasDirty = true;
        }
    }
    m_tileMap.insert(key, tile);
    return tile;
}

QPointF BlockAtlas::tileUV(const QString& id, bool top, float s, float t)
{
    const int tile = tileIndex(id, top);
    const int column = tile % kColumns;
    const int row = tile / kColumns;
    const float width = float(m_atlas.width());
    const float height = float(m_atlas.height());
    const float uLeft = (column * kTileSize + 0.5f) / width;
    const float uRight = (column * kTileSize + 15.5f) / width;
    const float vTop = (row * kTileSize + 0.5f) / height;
    const float vBottom = (row * kTileSize + 15.5f) / height;
    return QPointF(uLeft + (uRight - uLeft) * s, vTop + (vBottom - vTop) * t);
}

void paintBlockTile(QImage& atlas, int column, int row, const QString& id, bool top)
{
    const QImage picture = blockPicture(id, top);
    if (picture.isNull()) {
        paintGeneratedTile(atlas, column, row, id, top);
        return;
    }
    QPainter painter(&atlas);
    // An exact copy, whatever the tile held before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(column * BlockAtlas::kTileSize, row * BlockAtlas::kTileSize, picture);
}

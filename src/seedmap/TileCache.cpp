#include "seedmap/TileCache.h"

bool TileCache::useKey(const QString& key)
{
    if (key == m_key)
        return false;
    m_key = key;
    m_tiles.clear();
    m_order.clear();
    return true;
}

void TileCache::trim()
{
    if (m_tiles.size() <= TrimAbove)
        return;
    for (int i = 0; i < TrimCount && !m_order.isEmpty(); ++i)
        m_tiles.remove(m_order.takeFirst());
}

void TileCache::merge(const QString& key, const QHash<QString, QImage>& tiles)
{
    if (key != m_key)
        return;
    for (auto it = tiles.cbegin(); it != tiles.cend(); ++it) {
        if (!m_tiles.contains(it.key()))
            m_order.append(it.key());
        m_tiles.insert(it.key(), it.value());
    }
}

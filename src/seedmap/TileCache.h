#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

// Finished map tiles of one view key, oldest first, so that panning back and
// forth reuses them. GUI thread only; a render task reads a copy (tiles()).
class TileCache
{
public:
    // Above this many tiles a trim drops the oldest TrimCount.
    static constexpr int TrimAbove = 420;
    static constexpr int TrimCount = 120;

    // Makes the cache belong to key; another key than before empties it
    // first. True when the key changed.
    bool useKey(const QString& key);
    QString key() const { return m_key; }

    // Drops the TrimCount oldest tiles when more than TrimAbove are kept.
    void trim();
    // Keeps a render's new tiles when they belong to the cache's key (an
    // earlier tile of the same key is replaced, keeping its age).
    void merge(const QString& key, const QHash<QString, QImage>& tiles);

    // The tiles by tile key; a copy is an implicitly shared snapshot.
    const QHash<QString, QImage>& tiles() const { return m_tiles; }
    int size() const { return m_tiles.size(); }
    // Tile keys, oldest first.
    const QStringList& order() const { return m_order; }

private:
    QString m_key;
    QHash<QString, QImage> m_tiles;
    QStringList m_order;
};

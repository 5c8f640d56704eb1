#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

// The pictures of block faces: entries of "textures.pak", else loose files
// "textures/block/<name>.png", looked for in the program's "data" folder and
// then in gameDataDir(). Looked up once per name and face kind and kept for the
// process (misses too), so a scene without textures never probes the disk twice.
// GUI thread only.

// The entries of a "textures.pak" in memory, read strictly: nothing unless the
// header says version 1 and 1 … 100,000 entries; the walk stops for good at
// the first entry whose name is not 1 … 300 bytes, whose fields or bytes run
// past the end or whose size is 0, keeping the entries before it. A later
// entry of a repeated name replaces the earlier.
QHash<QString, QByteArray> readTexturePack(const QByteArray& bytes);

// The 16 × 16 premultiplied picture of a block's top or side ("_top" or
// "_side" first, then the bare name; the id's "minecraft:" dropped), or a null
// image when there is none.
QImage blockPicture(const QString& id, bool top);

// Forgets every picture, the container and the folders found, so that the next
// lookup reads the game data again (after a build).
void resetAtlasCaches();

// The data folders searched, in order (tests); empty restores the program's
// "data" folder and gameDataDir(). Resets the caches.
void setBlockPictureFolders(const QStringList& dataFolders);

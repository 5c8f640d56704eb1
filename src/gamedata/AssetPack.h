#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The texture pack container ("VTEXPACK"): a 16-byte header (magic, version,
// count), `count` index entries (u16 name length, UTF-8 name, u32 offset,
// u32 size; all little-endian) and the entries' bytes.

// Where one entry's bytes lie in the container, as the index stores it.
struct PackEntry
{
    quint32 offset = 0;
    quint32 size = 0;
};

// The header of a container held in memory: false when it is shorter than the
// header or its magic is not "VTEXPACK".
bool readAssetPackHeader(const QByteArray& bytes, quint32* version, quint32* count);

// Walks the first `count` index entries of a container whose header was read,
// handing each complete entry (name bytes as stored, offset, size) to `visit`,
// which returns false to stop. The walk itself stops where the index is cut
// short; whether an entry's data lies inside the file is the visitor's call.
using PackIndexVisitor = std::function<bool(const QByteArray& name, quint32 offset, quint32 size)>;
void walkAssetPackIndex(const QByteArray& bytes, quint32 count, const PackIndexVisitor& visit);

// Reads the index of a container held in memory. False (and nothing filled)
// when it is shorter than the header or its magic is not "VTEXPACK". The walk
// is lenient: it stops where the index is cut short, skips entries whose data
// lies outside the file, lists a repeated name once per occurrence and indexes
// its last location.
bool readAssetPackIndex(const QByteArray& bytes, QStringList* names, QHash<QString, PackEntry>* index);

using AssetPackEntries = QVector<QPair<QString, QByteArray>>;

// Writes a version-1 container of entries in their order, replacing path only
// when every byte was written. Refuses a name longer than 65535 bytes and a
// container over 4 GiB (offsets are 32-bit).
bool writeAssetPack(const QString& path, const AssetPackEntries& entries, QString* error = nullptr);

#pragma once

#include <QByteArray>
#include <QVariant>

// Reads the game's tag format NBT (big-endian, uncompressed) into Qt variants:
// compounds become QVariantMap, lists and arrays QVariantList, integers
// qlonglong, floating-point numbers double, strings QString. Input is untrusted
// and nothing is ever reported: a damaged document gives the tree read so far,
// every read past the end giving its default (0, 0.0, "", an empty list, an
// invalid variant). A list or array never holds more elements than bytes
// remain (lists of tags without payload at most 1024), and a value nested
// deeper than 512 levels is invalid and ends the document.

// The reading position over the caller's buffer, which must not change while
// it is read; depth counts the lists and compounds being read around it.
struct NbtCursor
{
    const uchar* pos = nullptr;
    const uchar* end = nullptr;
    int depth = 0;
};

// The root compound of a document, its name skipped; invalid when data is
// empty or does not start with a compound (a gzip file, for one).
QVariant readNbt(const QByteArray& data);

// One payload of the given tag type at the cursor, which moves past it.
QVariant readNbtTag(NbtCursor& cursor, quint8 type);

#include "gamedata/NbtReader.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <cstring>

namespace {

enum TagType : quint8 {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
    IntArray = 11,
    LongArray = 12,
};

constexpr int kMaxDepth = 512;
// Tags without payload cost no bytes, so the remaining input cannot bound their count.
constexpr qint64 kMaxEmptyElements = 1024;

qint64 remaining(const NbtCursor& cursor)
{
    return cursor.end - cursor.pos;
}

// A big-endian integer of N bytes, sign-extended; 0 with the cursor unmoved when they are missing.
template <typename T> T readNumber(NbtCursor& cursor)
{
    if (remaining(cursor) < qint64(sizeof(T)))
        return 0;
    const T value = qFromBigEndian<T>(cursor.pos);
    cursor.pos += sizeof(T);
    return value;
}

template <typename Real, typename Bits> double readReal(NbtCursor& cursor)
{
    const Bits bits = readNumber<Bits>(cursor);
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return double(value);
}

QString readString(NbtCursor& cursor)
{
    const quint16 length = readNumber<quint16>(cursor);
    if (length > remaining(cursor)) {
        cursor.pos = cursor.end;
        return QString();
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(cursor.pos), length);
    cursor.pos += length;
    return text;
}

// The element count of a list or array, cut to what the input can hold.
qint64 elementCount(NbtCursor& cursor, quint8 elementType)
{
    const qint64 count = readNumber<qint32>(cursor);
    if (count <= 0)
        return 0;
    const bool payloadless = elementType == End || elementType > LongArray;
    return qMin(count, payloadless ? kMaxEmptyElements : remaining(cursor));
}

template <typename T> QVariantList readArray(NbtCursor& cursor)
{
    QVariantList values;
    const qint64 count = elementCount(cursor, Byte);
    values.reserve(int(count));
    for (qint64 i = 0; i < count; ++i)
        values.append(qlonglong(readNumber<T>(cursor)));
    return values;
}

QVariantList readList(NbtCursor& cursor)
{
    const quint8 elementType = readNumber<quint8>(cursor);
    const qint64 count = elementCount(cursor, elementType);
    QVariantList values;
    values.reserve(int(count));
    for (qint64 i = 0; i < count; ++i)
        values.append(readNbtTag(cursor, elementType));
    return values;
}

QVariantMap readCompound(NbtCursor& cursor)
{
    QVariantMap map;
    while (remaining(cursor) > 0) {
        const quint8 type = readNumber<quint8>(cursor);
        if (type == End)
            break;
        const QString name = readString(cursor);
        map.insert(name, readNbtTag(cursor, type));
    }
    return map;
}

} // namespace

QVariant readNbt(const QByteArray& data)
{
    if (data.isEmpty() || quint8(data.at(0)) != Compound)
        return QVariant();
    NbtCursor cursor;
    cursor.pos = reinterpret_cast<const uchar*>(data.constData()) + 1;
    cursor.end = reinterpret_cast<const uchar*>(data.constData()) + data.size();
    readString(cursor);
    return readNbtTag(cursor, Compound);
}

QVariant readNbtTag(NbtCursor& cursor, quint8 type)
{
    switch (type) {
    case Byte:
        return qlonglong(readNumber<qint8>(cursor));
    case Short:
        return qlonglong(readNumber<qint16>(cursor));
    case Int:
        return qlonglong(readNumber<qint32>(cursor));
    case Long:
        return qlonglong(readNumber<qint64>(cursor));
    case Float:
        return readReal<float, quint32>(cursor);
    case Double:
        return readReal<double, quint64>(cursor);
    case ByteArray:
        return readArray<qint8>(cursor);
    case String:
        return readString(cursor);
    case IntArray:
        return readArray<qint32>(cursor);
    case LongArray:
        return readArray<qint64>(cursor);
    case List:
    case Compound: {
        if (cursor.depth >= kMaxDepth) {
            // What follows cannot be told apart from the rest of the too-deep value.
            cursor.pos = cursor.end;
            return QVariant();
        }
        ++cursor.depth;
        const QVariant value = type == List ? QVariant(readList(cursor)) : QVariant(readCompound(cursor));
        --cursor.depth;
        return value;
    }
    default:
        return QVariant();
    }
}

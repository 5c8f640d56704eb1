#pragma once

#include <QByteArray>
#include <QVector>

// A tiny big-endian NBT writer, enough for structure templates: the caller
// opens the root with named(10, ""), writes named tags and closes every
// compound (the root and each element of a compound list) with end().
class NbtWriter
{
public:
    // A tag's type byte and name; its payload follows.
    NbtWriter& named(char type, const QByteArray& name);
    NbtWriter& u16(quint16 value);
    NbtWriter& i32(qint32 value);
    NbtWriter& intTag(const QByteArray& name, qint32 value);
    NbtWriter& stringTag(const QByteArray& name, const QByteArray& value);
    NbtWriter& intList(const QByteArray& name, const QVector<qint32>& values);
    // A list of count compounds, whose tags and end() follow.
    NbtWriter& compoundList(const QByteArray& name, int count);
    NbtWriter& end();
    QByteArray bytes() const { return m_out; }

private:
    QByteArray m_out;
};

#include "NbtWriter.h"

#include <QtEndian>

NbtWriter& NbtWriter::named(char type, const QByteArray& name)
{
    m_out.append(type);
    u16(quint16(name.size()));
    m_out.append(name);
    return *this;
}

NbtWriter& NbtWriter::u16(quint16 value)
{
    char raw[2];
    qToBigEndian(value, raw);
    m_out.append(raw, 2);
    return *this;
}

NbtWriter& NbtWriter::i32(qint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    m_out.append(raw, 4);
    return *this;
}

NbtWriter& NbtWriter::intTag(const QByteArray& name, qint32 value)
{
    return named(3, name).i32(value);
}

NbtWriter& NbtWriter::stringTag(const QByteArray& name, const QByteArray& value)
{
    named(8, name).u16(quint16(value.size()));
    m_out.append(value);
    return *this;
}

NbtWriter& NbtWriter::intList(const QByteArray& name, const QVector<qint32>& values)
{
    named(9, name);
    m_out.append(char(3));
    i32(values.size());
    for (qint32 value : values)
        i32(value);
    return *this;
}

NbtWriter& NbtWriter::compoundList(const QByteArray& name, int count)
{
    named(9, name);
    m_out.append(char(10));
    return i32(count);
}

NbtWriter& NbtWriter::end()
{
    m_out.append(char(0));
    return *this;
}

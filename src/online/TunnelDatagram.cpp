#include "online/TunnelDatagram.h"

#include <QtEndian>

#include <zlib.h>

namespace tunnel {

namespace {

quint32 crcOf(const char* data, int size)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size)));
}

} // namespace

bool hasMagic(const QByteArray& bytes)
{
    return bytes.size() >= 2 && bytes.at(0) == 'V' && bytes.at(1) == 'T';
}

QByteArray build(const Packet& packet)
{
    const int n = packet.payload.size();
    QByteArray datagram(kOverhead + n, Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(datagram.data());
    p[0] = 'V';
    p[1] = 'T';
    p[2] = packet.type;
    p[3] = packet.stream;
    qToLittleEndian<quint32>(packet.sequence, p + 4);
    qToLittleEndian<quint32>(packet.ack, p + 8);
    qToLittleEndian<quint16>(packet.window, p + 12);
    qToLittleEndian<quint16>(quint16(n), p + 14);
    if (n > 0)
        memcpy(p + kHeaderSize, packet.payload.constData(), size_t(n));
    qToLittleEndian<quint32>(crcOf(datagram.constData(), kHeaderSize + n), p + kHeaderSize + n);
    return datagram;
}

bool parse(const char* data, int size, Packet* out)
{
    if (size < kOverhead || data[0] != 'V' || data[1] != 'T')
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(data);
    const int n = qFromLittleEndian<quint16>(p + 14);
    if (n != size - kOverhead)
        return false;
    if (qFromLittleEndian<quint32>(p + kHeaderSize + n) != crcOf(data, kHeaderSize + n))
        return false;
    out->type = p[2];
    out->stream = p[3];
    out->sequence = qFromLittleEndian<quint32>(p + 4);
    out->ack = qFromLittleEndian<quint32>(p + 8);
    out->window = qFromLittleEndian<quint16>(p + 12);
    out->payload = QByteArray::fromRawData(data + kHeaderSize, n);
    return true;
}

bool parse(const QByteArray& datagram, Packet* out)
{
    if (!parse(datagram.constData(), datagram.size(), out))
        return false;
    out->payload = datagram.mid(kHeaderSize, out->payload.size());
    return true;
}

} // namespace tunnel

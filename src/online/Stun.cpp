/*
 * Writes and reads the fixed 20-byte header and the attribute list behind it, all in network byte
 * order. The caller matches a reply to its request by comparing transactionId() of both, since
 * parseBindingResponse() does not check the id.
 */
#include "online/Stun.h"

#include "app/Endpoints.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace stun {

namespace {

const quint32 kMagicCookie = 0x2112A442;
const quint16 kBindingRequest = 0x0001;
const quint16 kBindingSuccess = 0x0101;
const quint16 kMappedAddress = 0x0001;
const quint16 kXorMappedAddress = 0x0020;
const int kHeaderSize = 20;

quint16 read16(const uchar* p)
{
    return qFromBigEndian<quint16>(p);
}

quint32 read32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}

} // namespace

QByteArray bindingRequest()
{
    QByteArray message(kHeaderSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(message.data());
    qToBigEndian<quint16>(kBindingRequest, p);
    // The length field excludes the header, so a request without attributes carries 0.
    qToBigEndian<quint16>(0, p + 2);
    qToBigEndian<quint32>(kMagicCookie, p + 4);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(p + 8), 3);
    return message;
}

QByteArray transactionId(const QByteArray& message)
{
    if (message.size() < kHeaderSize)
        return {};
    return message.mid(8, 12);
}

bool parseBindingResponse(const QByteArray& datagram, MappedEndpoint* out)
{
    const int size = datagram.size();
    if (size < kHeaderSize)
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(datagram.constData());
    if (read16(p) != kBindingSuccess || read32(p + 4) != kMagicCookie)
        return false;
    // A length field that claims more than arrived is read up to the datagram's end.
    const int end = qMin(kHeaderSize + int(read16(p + 2)), size);
    if (end < kHeaderSize + 4)
        return false;

    int offset = kHeaderSize;
    // On each pass at least 4 bytes remain at offset, enough for the type and length; the checks
    // before the loop and at its end ensure this.
    while (true) {
        const quint16 type = read16(p + offset);
        const int length = read16(p + offset + 2);
        const int value = offset + 4;
        if (value + length > end)
            return false;
        const bool mapped = type == kXorMappedAddress || type == kMappedAddress;
        // The value holds a reserved byte, the family (1 is IPv4), a 2-byte port and a 4-byte
        // address, hence at least 8 bytes.
        if (mapped && length >= 8 && p[value + 1] == 1) {
            quint16 port = read16(p + value + 2);
            quint32 address = read32(p + value + 4);
            if (type == kXorMappedAddress) {
                // The port is masked with the cookie's upper half: 0x3222 on the wire is 0x3222 ^
                // 0x2112 = 0x1330, port 4912.
                port ^= quint16(kMagicCookie >> 16);
                address ^= kMagicCookie;
            }
            if (out) {
                out->address = QHostAddress(address);
                out->port = port;
            }
            return true;
        }
        // Values are padded to 4 bytes, so a length of 5 advances by 8. The step may pass the end,
        // which the next test catches as a negative rest.
        offset = value + ((length + 3) & ~3);
        if (end - offset < 4)
            return false;
    }
}

QStringList servers()
{
    QStringList list;
    for (int i = 1; i <= 5; ++i)
        list.append(Endpoints::base(QStringLiteral("stun%1").arg(i)));
    return list;
}

} // namespace stun

#pragma once

#include <QByteArray>

// The tunnel's own datagram: "VT", type, stream id, sequence number,
// acknowledgement, window and payload length (little-endian), the payload,
// then the zlib CRC-32 of everything before it. The other player's tunnel
// reads exactly this layout.
namespace tunnel {

enum PacketType : quint8 {
    Punch = 1,
    PunchReply = 2,
    Data = 3,
    Ack = 4,
    StreamClosed = 5,
    StreamReset = 6,
    Ping = 7,
    Pong = 8,
    Bye = 9,
};

constexpr int kHeaderSize = 16;
constexpr int kOverhead = 20;

struct Packet
{
    quint8 type = 0;
    quint8 stream = 0;
    quint32 sequence = 0;
    quint32 ack = 0;
    quint16 window = 0;
    QByteArray payload;
};

// True when bytes start with the tunnel's magic "VT".
bool hasMagic(const QByteArray& bytes);
// The complete datagram, built in one buffer of its final size.
QByteArray build(const Packet& packet);
// False for a short datagram, a wrong length field or a CRC mismatch.
bool parse(const QByteArray& datagram, Packet* out);
// The same over size bytes at data, without copying: the payload refers into
// data and must be copied to outlive it.
bool parse(const char* data, int size, Packet* out);

} // namespace tunnel

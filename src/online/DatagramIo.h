#pragma once

#include <QtGlobal>

class QByteArray;

// Many UDP datagrams per system call where the system has such calls. The
// tunnel moves whole windows of small datagrams, and a call per datagram
// (with Qt's bookkeeping around it) is a large share of its work.
namespace datagramio {

// One receive slot: the caller's buffer and, after a receive, what arrived in it.
struct Slot
{
    char* data = nullptr;
    int capacity = 0;
    int size = 0; // bytes received; -1 when the datagram was longer than the slot
    quint32 senderIPv4 = 0;
    quint16 senderPort = 0;
};

// Receives up to count waiting datagrams from the bound IPv4 socket without
// waiting: the number received (0 when none wait), or -1 when this system
// receives one datagram per call and the caller should read through Qt.
int receiveMany(qintptr socket, Slot* slots, int count);
// Sends count datagrams to one IPv4 receiver without waiting: the number the
// system took, or -1 when this system sends one datagram per call.
int sendMany(qintptr socket, const QByteArray* datagrams, int count, quint32 ipv4, quint16 port);

} // namespace datagramio

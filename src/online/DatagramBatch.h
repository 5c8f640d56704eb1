#pragma once

#include "online/DatagramIo.h"

#include <QByteArray>
#include <QHostAddress>

#include <vector>

class QUdpSocket;

// Reads what waits on a UDP socket a batch at a time, with one system call
// per batch where the system allows (datagramio).
class DatagramReader
{
public:
    struct Datagram
    {
        const char* data = nullptr;
        int size = 0;
        quint32 senderIPv4 = 0;
        quint16 senderPort = 0;
    };

    // slotBytes is far above the tunnel's largest datagram: a longer one is skipped.
    explicit DatagramReader(int batch = 64, int slotBytes = 4096);

    // Reads the next batch from socket; false when the socket had no more
    // waiting (the batch may still hold datagrams). The data stays valid
    // until the next read.
    bool read(QUdpSocket* socket);
    int count() const { return m_count; }
    const Datagram& at(int i) const { return m_datagrams[size_t(i)]; }

private:
    void keep(const datagramio::Slot& slot);

    QByteArray m_buffer;
    std::vector<datagramio::Slot> m_slots;
    std::vector<Datagram> m_datagrams;
    int m_count = 0;
};

// Writes datagrams to one IPv4 receiver, in one system call where the system allows.
void sendDatagrams(QUdpSocket* socket, const std::vector<QByteArray>& datagrams, const QHostAddress& to, quint16 port);

#include "online/DatagramBatch.h"

#include <QUdpSocket>

DatagramReader::DatagramReader(int batch, int slotBytes)
    : m_buffer(batch * slotBytes, Qt::Uninitialized), m_slots(size_t(batch)), m_datagrams(size_t(batch))
{
    for (int i = 0; i < batch; ++i) {
        m_slots[size_t(i)].data = m_buffer.data() + i * slotBytes;
        m_slots[size_t(i)].capacity = slotBytes;
    }
}

namespace {

// One datagram through Qt into slot; false when none was waiting.
bool readThroughQt(QUdpSocket* socket, datagramio::Slot& slot)
{
    QHostAddress sender;
    quint16 port = 0;
    const qint64 read = socket->readDatagram(slot.data, slot.capacity, &sender, &port);
    if (read < 0)
        return false;
    bool ipv4 = false;
    slot.senderIPv4 = sender.toIPv4Address(&ipv4);
    slot.senderPort = port;
    // Qt cuts a longer datagram to the slot without saying so.
    slot.size = ipv4 && read < slot.capacity ? int(read) : -1;
    return true;
}

} // namespace

bool DatagramReader::read(QUdpSocket* socket)
{
    m_count = 0;
    if (!socket->hasPendingDatagrams())
        return false;
    // Qt watches the socket again only once a datagram was read through it, so
    // the first of every batch is.
    if (!readThroughQt(socket, m_slots[0]))
        return false;
    keep(m_slots[0]);
    const int rest = int(m_slots.size()) - 1;
    int received = datagramio::receiveMany(socket->socketDescriptor(), m_slots.data() + 1, rest);
    if (received < 0) {
        received = 0;
        while (received < rest && socket->hasPendingDatagrams() && readThroughQt(socket, m_slots[size_t(received + 1)]))
            ++received;
    }
    for (int i = 1; i <= received; ++i)
        keep(m_slots[size_t(i)]);
    return received == rest;
}

void DatagramReader::keep(const datagramio::Slot& slot)
{
    if (slot.size <= 0)
        return;
    m_datagrams[size_t(m_count++)] = Datagram{slot.data, slot.size, slot.senderIPv4, slot.senderPort};
}

void sendDatagrams(QUdpSocket* socket, const std::vector<QByteArray>& datagrams, const QHostAddress& to, quint16 port)
{
    if (datagrams.empty())
        return;
    bool ipv4 = false;
    const quint32 address = to.toIPv4Address(&ipv4);
    if (ipv4 && datagramio::sendMany(socket->socketDescriptor(), datagrams.data(), int(datagrams.size()), address,
                                     port) >= 0)
        return;
    for (const QByteArray& datagram : datagrams)
        socket->writeDatagram(datagram, to, port);
}

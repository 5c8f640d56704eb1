#pragma once

#include "online/Tunnel.h"
#include "online/TunnelDatagram.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <memory>
#include <vector>

// A hand-driven tunnel peer: a plain UDP socket that sends handcrafted
// datagrams and records every tunnel packet it receives.
struct RawPeer
{
    QUdpSocket socket;
    QList<tunnel::Packet> received;

    RawPeer()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { drain(); });
    }
    quint16 port() const { return socket.localPort(); }
    void drain()
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            tunnel::Packet packet;
            if (tunnel::parse(d.data(), &packet))
                received.append(packet);
        }
    }
    void sendRaw(const QByteArray& datagram, quint16 to)
    {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, to);
    }
    void send(quint8 type, quint16 to, const QByteArray& payload = {}, quint32 sequence = 0, quint8 stream = 0,
              quint32 ack = 0, quint16 window = 512)
    {
        tunnel::Packet packet;
        packet.type = type;
        packet.stream = stream;
        packet.sequence = sequence;
        packet.ack = ack;
        packet.window = window;
        packet.payload = payload;
        sendRaw(tunnel::build(packet), to);
    }
    QList<tunnel::Packet> ofType(quint8 type) const
    {
        QList<tunnel::Packet> list;
        for (const tunnel::Packet& p : received) {
            if (p.type == type)
                list.append(p);
        }
        return list;
    }
    // The data packets as first sent: later copies of a sequence number
    // (resends, whether timed or on suspicion of loss) left out.
    QList<tunnel::Packet> firstData() const
    {
        QList<tunnel::Packet> list;
        QSet<quint32> seen;
        for (const tunnel::Packet& p : received) {
            if (p.type == tunnel::Data && !seen.contains(p.sequence)) {
                seen.insert(p.sequence);
                list.append(p);
            }
        }
        return list;
    }
    // Replies to what this peer sent (punch replies, acks, pongs), not what the
    // tunnel sends on its own (punches, pings).
    int answers() const
    {
        return ofType(tunnel::PunchReply).size() + ofType(tunnel::Ack).size() + ofType(tunnel::Pong).size();
    }
};

// The game's LAN world: a TCP server that keeps what each connection sent and
// can echo it back.
struct GameServer
{
    QTcpServer server;
    std::vector<std::unique_ptr<QByteArray>> received;
    QList<QTcpSocket*> sockets;
    bool echo = false;

    GameServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                received.push_back(std::make_unique<QByteArray>());
                QByteArray* sink = received.back().get();
                sockets.append(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, sink] {
                    const QByteArray data = s->readAll();
                    sink->append(data);
                    if (echo)
                        s->write(data);
                });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    int connections() const { return int(received.size()); }
    QByteArray all() const
    {
        QByteArray bytes;
        for (const auto& r : received)
            bytes += *r;
        return bytes;
    }
};

// A tunnel that asks no STUN server.
inline void quietOpen(Tunnel& tunnel, int role)
{
    tunnel.setStunServers({});
    tunnel.open(role, 0);
}

/*
 * Finds this machine's IPv4 addresses in two ways: by walking the network interfaces, and by
 * asking the routing table through a UDP socket. Nothing is cached, so each call reflects the
 * network at that moment.
 */
#include "online/LocalAddresses.h"

#include "online/UpnpMapper.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace localnet {

namespace {

// A documentation address (TEST-NET-3): connecting a UDP socket to it only asks
// the routing table which source address the default route uses.
const char kRouteProbeAddress[] = "203.0.113.1";
const quint16 kRouteProbePort = 9;

} // namespace

QList<QHostAddress> ownIPv4Addresses()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip());
        }
    }
    return addresses;
}

QHostAddress firstPrivateInterfaceAddress()
{
    // Point-to-point links, such as many VPN tunnels, are skipped here although ownIPv4Addresses
    // keeps them, since a private address on one need not be reachable from the LAN. The first
    // match wins, so the result depends on the system's interface order.
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack) ||
            (flags & QNetworkInterface::IsPointToPoint))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && upnp::isPrivateIPv4(entry.ip()))
                return entry.ip();
        }
    }
    return QHostAddress();
}

QHostAddress routedSourceAddress()
{
    QUdpSocket probe;
    probe.connectToHost(QHostAddress(QString::fromLatin1(kRouteProbeAddress)), kRouteProbePort);
    // The zero timeout only checks whether the connect has already succeeded, so the caller is
    // never held up waiting for a network.
    if (probe.state() != QAbstractSocket::ConnectedState && !probe.waitForConnected(0))
        return QHostAddress();
    // Connecting makes the system pick the local address, which is why it can be read without
    // writing a datagram.
    const QHostAddress local = probe.localAddress();
    return local.protocol() == QAbstractSocket::IPv4Protocol ? local : QHostAddress();
}

} // namespace localnet

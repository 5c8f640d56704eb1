#pragma once

#include "online/Tunnel.h"

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>

// One game TCP connection carried by the tunnel.
struct Tunnel::Stream
{
    quint8 id = 0;
    QPointer<QTcpSocket> socket;
    QByteArray sendBuffer;      // read from the socket, not yet cut into data packets
    QByteArray pending;         // from the peer while the socket is not connected yet
    bool gameConnected = false; // host: the connection to the game port came up
    bool localEnded = false;    // the local socket ended: send the rest, then tell the peer
    bool peerClosed = false;    // the peer closed while our connection was still coming up
};

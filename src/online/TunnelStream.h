#pragma once

#include "online/Tunnel.h"

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>

// Bytes read from a local connection and not yet cut into data packets. They
// are taken from the front a packet at a time; moving the rest forward each
// time would copy the whole buffer (up to half a megabyte) per packet, so the
// front is only cut off once it is at least half of what is held.
class SendQueue
{
public:
    int size() const { return m_bytes.size() - m_front; }
    bool isEmpty() const { return size() == 0; }
    void append(const QByteArray& bytes) { m_bytes.append(bytes); }
    QByteArray take(int n)
    {
        const QByteArray front = m_bytes.mid(m_front, n);
        m_front += front.size();
        if (m_front == m_bytes.size()) {
            m_bytes.clear();
            m_front = 0;
        } else if (m_front >= m_bytes.size() / 2) {
            m_bytes.remove(0, m_front);
            m_front = 0;
        }
        return front;
    }

private:
    QByteArray m_bytes;
    int m_front = 0;
};

// One game TCP connection carried by the tunnel.
struct Tunnel::Stream
{
    quint8 id = 0;
    QPointer<QTcpSocket> socket;
    SendQueue sendBuffer;       // read from the socket, not yet cut into data packets
    QByteArray pending;         // from the peer while the socket is not connected yet
    bool gameConnected = false; // host: the connection to the game port came up
    bool localEnded = false;    // the local socket ended: send the rest, then tell the peer
    bool peerClosed = false;    // the peer closed while our connection was still coming up
};

// Datagrams to the peer written while one of these lives wait in the outbox and
// leave together, in one system call where the system allows, when the
// outermost one ends: a batch of received datagrams or a tick often writes
// dozens of datagrams.
class Tunnel::Hold
{
public:
    explicit Hold(Tunnel* tunnel) : m_tunnel(tunnel) { ++m_tunnel->m_holdDepth; }
    ~Hold()
    {
        if (--m_tunnel->m_holdDepth == 0)
            m_tunnel->flushOutbox();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Tunnel* m_tunnel;
};

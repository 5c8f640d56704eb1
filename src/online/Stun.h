#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

// The STUN (RFC 5389) Binding messages the tunnel uses to learn the public
// endpoint of its UDP socket. IPv4 only. Pure functions.
namespace stun {

struct MappedEndpoint
{
    QHostAddress address;
    quint16 port = 0;
};

// A 20-byte Binding request with a fresh random transaction id.
QByteArray bindingRequest();
// The 12-byte transaction id of a message (bytes 8..19); empty when too short.
QByteArray transactionId(const QByteArray& message);
// True for a Binding success response carrying an IPv4 (XOR-)MAPPED-ADDRESS;
// out is filled only then.
bool parseBindingResponse(const QByteArray& datagram, MappedEndpoint* out);
// The public servers tried in order, "host:port" (the "stun1".."stun5" endpoints).
QStringList servers();

} // namespace stun

#pragma once

#include <QHostAddress>
#include <QList>

// This machine's own IPv4 addresses, as online play sees them.
namespace localnet {

// Every IPv4 address of every interface that is up and not a loopback, in the
// order the operating system lists them.
QList<QHostAddress> ownIPv4Addresses();
// The first private (10/8, 172.16/12, 192.168/16) IPv4 address of an interface
// that is up and neither loopback nor point-to-point; null when there is none.
QHostAddress firstPrivateInterfaceAddress();
// The source address the system would use towards the internet (a UDP socket
// connected to a public address, nothing sent); null when there is no route.
QHostAddress routedSourceAddress();

} // namespace localnet

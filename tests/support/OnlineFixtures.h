#pragma once

// Header-only helpers for online-play tests and page-viewer sets; the user links varn_online_logic.

#include "FakePubSub.h"

#include "online/RoomCode.h"
#include "online/SignalRecord.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>

namespace onlinefixture {

// One LAN announcement as the game sends it, from a socket bound to `from`, to
// a scanner listening on 127.0.0.1 (or `from` itself) at scannerPort.
inline bool announceWorld(const QHostAddress& from, quint16 scannerPort, const QString& motd, int worldPort)
{
    QUdpSocket socket;
    if (!socket.bind(from, 0))
        return false;
    const QByteArray payload = "[MOTD]" + motd.toUtf8() + "[/MOTD][AD]" + QByteArray::number(worldPort) + "[/AD]";
    const QHostAddress to = from.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : from;
    return socket.writeDatagram(payload, to, scannerPort) == payload.size();
}

// A member's endpoint record on the room's topic, as the other program would publish it.
inline void publishMember(FakePubSub& pubsub, const QString& code, const QString& role, const QHostAddress& address,
                          quint16 port, const QString& name)
{
    const QJsonObject record{{QStringLiteral("r"), role},
                             {QStringLiteral("ip"), address.toString()},
                             {QStringLiteral("p"), int(port)},
                             {QStringLiteral("lip"), QString()},
                             {QStringLiteral("lp"), 0},
                             {QStringLiteral("n"), name},
                             {QStringLiteral("t"), QDateTime::currentSecsSinceEpoch()}};
    pubsub.publish(room::topicFor(code),
                   signalwire::wrap(QJsonDocument(record).toJson(QJsonDocument::Compact), room::keyFor(code)));
}

} // namespace onlinefixture

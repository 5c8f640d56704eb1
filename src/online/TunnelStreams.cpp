// The stream half of the tunnel: the game's TCP connections as numbered streams.
#include "online/Tunnel.h"

#include "online/TunnelDatagram.h"
#include "online/TunnelStream.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

const int kPayloadMax = 1100;
const int kMaxInFlight = 256;
const int kReadLimitOnNotify = 524287;
const int kReadLimitOnTick = 262144;
const int kClosedCopies = 3;

} // namespace

Tunnel::Stream* Tunnel::addStream(quint8 id, QTcpSocket* socket)
{
    auto record = std::make_unique<Stream>();
    Stream* stream = record.get();
    stream->id = id;
    stream->socket = socket;
    m_tombstones.remove(id);
    m_streams[id] = std::move(record);

    if (!socket && m_role == 0 && gamePort != 0) {
        auto* game = new QTcpSocket(this);
        stream->socket = game;
        connect(game, &QTcpSocket::connected, this, [this, id] {
            auto it = m_streams.find(id);
            if (it == m_streams.end())
                return;
            Stream* s = it->second.get();
            s->gameConnected = true;
            if (!s->pending.isEmpty()) {
                s->socket->write(s->pending);
                s->pending.clear();
            }
            emit logLine(QStringLiteral("已连入游戏端口 %1").arg(gamePort));
            if (s->peerClosed)
                closeStream(id, false);
        });
        connect(game, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
            auto it = m_streams.find(id);
            if (it == m_streams.end())
                return;
            // Only a game port that could not be reached gets the hint; an established
            // connection that the game ends closes like any local end.
            if (!it->second->gameConnected) {
                emit logLine(QStringLiteral("连不上本地游戏端口 %1，请确认已在游戏内「对局域网开放」").arg(gamePort));
                closeStream(id, true);
            } else {
                onLocalEnd(id);
            }
        });
        watchSocket(stream);
        game->connectToHost(QHostAddress(QHostAddress::LocalHost), gamePort);
    } else if (socket) {
        socket->setParent(this);
        stream->gameConnected = socket->state() == QAbstractSocket::ConnectedState;
        watchSocket(stream);
    }
    return stream;
}

void Tunnel::watchSocket(Stream* stream)
{
    const quint8 id = stream->id;
    QTcpSocket* socket = stream->socket;
    // Qt stops reading from the connection while this much waits unread, so a
    // fast game cannot grow memory without bound while the link is slow.
    socket->setReadBufferSize(kReadLimitOnTick);
    connect(socket, &QTcpSocket::readyRead, this, [this, id] {
        auto it = m_streams.find(id);
        if (it == m_streams.end())
            return;
        const Hold hold(this);
        readSocket(it->second.get(), kReadLimitOnNotify);
        if (state == 2)
            pumpStreams();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { onLocalEnd(id); });
}

// Appends what the socket holds while the send buffer is within limit.
void Tunnel::readSocket(Stream* stream, int limit)
{
    if (!stream->socket || stream->sendBuffer.size() > limit)
        return;
    const qint64 available = stream->socket->bytesAvailable();
    if (available > 0)
        stream->sendBuffer.append(stream->socket->read(available));
}

// The local connection ended: what it still holds is read and sent first; the
// peer hears of the close once all of it has been acknowledged.
void Tunnel::onLocalEnd(quint8 id)
{
    auto it = m_streams.find(id);
    if (it == m_streams.end() || it->second->localEnded)
        return;
    Stream* stream = it->second.get();
    stream->localEnded = true;
    if (stream->socket) {
        stream->sendBuffer.append(stream->socket->readAll());
        stream->socket->disconnect(this);
        stream->socket->deleteLater();
        stream->socket = nullptr;
    }
    if (state == 2)
        pumpStreams();
    else
        finishClosingStreams(); // closes at once when nothing is left to send
}

void Tunnel::finishClosingStreams()
{
    QList<quint8> done;
    for (const auto& [id, stream] : m_streams) {
        if (stream->localEnded && stream->sendBuffer.isEmpty() && !streamHasUnacked(id))
            done.append(id);
    }
    for (quint8 id : done)
        closeStream(id, true);
}

bool Tunnel::streamHasUnacked(quint8 id) const
{
    for (const auto& entry : m_unacked) {
        if (entry.second.stream == id)
            return true;
    }
    return false;
}

void Tunnel::closeStream(quint8 id, bool notifyPeer)
{
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return;
    std::unique_ptr<Stream> stream = std::move(it->second);
    m_streams.erase(it);
    m_tombstones.insert(id, now());
    if (stream->socket) {
        QTcpSocket* socket = stream->socket;
        socket->disconnect(this);
        // Data already written still goes out before the connection ends.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
    if (notifyPeer && state == 2) {
        for (int i = 0; i < kClosedCopies; ++i)
            sendPacket(tunnel::StreamClosed, id, QByteArray());
    }
}

void Tunnel::closeAllStreams(bool abort)
{
    for (auto& [id, stream] : m_streams) {
        if (!stream->socket)
            continue;
        stream->socket->disconnect(this);
        if (abort)
            stream->socket->abort();
        else
            stream->socket->disconnectFromHost();
        stream->socket->deleteLater();
        m_tombstones.insert(id, now());
    }
    m_streams.clear();
}

void Tunnel::onPeerClosedStream(quint8 id)
{
    auto it = m_streams.find(id);
    if (it == m_streams.end())
        return;
    Stream* stream = it->second.get();
    // Data that waits for the game connection still reaches the game.
    if (stream->socket && !stream->gameConnected && !stream->pending.isEmpty()) {
        stream->peerClosed = true;
        return;
    }
    closeStream(id, false);
}

bool Tunnel::isTombstone(quint8 id)
{
    auto it = m_tombstones.find(id);
    if (it == m_tombstones.end())
        return false;
    if (now() - it.value() > m_tombstoneMs) {
        m_tombstones.erase(it);
        return false;
    }
    return true;
}

void Tunnel::deliver(quint8 id, const QByteArray& payload)
{
    auto it = m_streams.find(id);
    Stream* stream = nullptr;
    if (it != m_streams.end()) {
        stream = it->second.get();
    } else {
        // Late data of a closed stream never opens a new connection to the game.
        if (isTombstone(id))
            return;
        stream = addStream(id, nullptr);
    }
    if (stream->localEnded && !stream->socket)
        return;
    if (stream->socket && stream->socket->state() == QAbstractSocket::ConnectedState)
        stream->socket->write(payload);
    else
        stream->pending.append(payload);
}

void Tunnel::pumpLocalReads()
{
    for (auto& [id, stream] : m_streams)
        readSocket(stream.get(), kReadLimitOnTick);
}

void Tunnel::pumpStreams()
{
    // A full peer window only stops new data while something is in flight.
    if (m_peerWindow == 0 && !m_unacked.empty())
        return;
    for (auto& [id, stream] : m_streams) {
        while (!stream->sendBuffer.isEmpty() && int(m_unacked.size()) < kMaxInFlight)
            sendData(id, stream->sendBuffer.take(kPayloadMax));
    }
    finishClosingStreams();
}

int Tunnel::sendBuffered() const
{
    int total = 0;
    for (const auto& entry : m_streams)
        total += entry.second->sendBuffer.size();
    return total;
}

bool Tunnel::nextStreamId(quint8* id)
{
    for (int tries = 0; tries < 256; ++tries) {
        const quint8 candidate = m_streamCounter++;
        if (m_streams.find(candidate) == m_streams.end() && !isTombstone(candidate)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

void Tunnel::onLocalConnection()
{
    while (m_forwardServer && m_forwardServer->hasPendingConnections()) {
        QTcpSocket* socket = m_forwardServer->nextPendingConnection();
        quint8 id = 0;
        if (!nextStreamId(&id)) {
            socket->abort();
            socket->deleteLater();
            emit logLine(QStringLiteral("本地连接过多，已拒绝新连接"));
            continue;
        }
        addStream(id, socket);
        emit logLine(QStringLiteral("本地连接已接入，隧道流 #%1").arg(id));
        // Data that came with the connection is picked up at once.
        auto it = m_streams.find(id);
        if (it != m_streams.end()) {
            readSocket(it->second.get(), kReadLimitOnNotify);
            if (state == 2)
                pumpStreams();
        }
    }
}

void Tunnel::openForwardServer()
{
    if (m_forwardServer)
        return;
    m_forwardServer = new QTcpServer(this);
    connect(m_forwardServer, &QTcpServer::newConnection, this, &Tunnel::onLocalConnection);
    // Only this machine's game may connect.
    if (m_forwardServer->listen(QHostAddress::LocalHost, 0)) {
        forwardPort = m_forwardServer->serverPort();
        emit logLine(QStringLiteral("本地转发端口 127.0.0.1:%1").arg(forwardPort));
    } else {
        emit logLine(QStringLiteral("本地端口监听失败：") + m_forwardServer->errorString());
    }
}

void Tunnel::closeForwardServer()
{
    if (!m_forwardServer)
        return;
    m_forwardServer->disconnect(this);
    m_forwardServer->close();
    m_forwardServer->deleteLater();
    m_forwardServer = nullptr;
}

/*
 * Walks the server list with one request at a time: query() picks the entry, tryServer() resolves
 * it, send() writes the request and starts the wait. Timeouts and unusable entries move m_index
 * on, and finish() closes the sequence. m_generation invalidates callbacks of earlier sequences,
 * and m_sent ties replies to requests.
 */
#include "online/StunDiscovery.h"

#include "online/Stun.h"

#include <QHostInfo>
#include <QTimer>
#include <QUdpSocket>

StunDiscovery::StunDiscovery(QObject* parent) : QObject(parent), m_servers(stun::servers()) {}

void StunDiscovery::start(QUdpSocket* socket)
{
    m_socket = socket;
    m_index = 0;
    ++m_generation;
    m_finished = false;
    // Replies to requests of the previous sequence are no longer recognised after this.
    m_sent.clear();
    if (m_timer)
        m_timer->stop();
    query();
}

void StunDiscovery::stop()
{
    ++m_generation;
    m_finished = true;
    if (m_timer)
        m_timer->stop();
}

void StunDiscovery::query()
{
    if (m_finished)
        return;
    // The socket pointer turns null when its owner deletes the socket, which ends the sequence
    // like an exhausted list.
    if (!m_socket || m_index >= m_servers.size()) {
        finish();
        return;
    }
    tryServer();
}

void StunDiscovery::tryServer()
{
    const QString entry = m_servers.at(m_index);
    const int colon = entry.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? entry : entry.left(colon);
    bool portOk = false;
    const quint16 port = colon < 0 ? 0 : entry.mid(colon + 1).toUShort(&portOk);

    QHostAddress numeric;
    // An entry without a colon leaves portOk false and is skipped here.
    if (host.isEmpty() || !portOk || port == 0) {
        advance();
        return;
    }
    if (numeric.setAddress(host)) {
        if (numeric.protocol() == QAbstractSocket::IPv4Protocol)
            send(numeric, port);
        else
            advance();
        return;
    }
    // The lookup may answer after a stop() or a new start(), so it carries the number of the
    // sequence it belongs to.
    const int generation = m_generation;
    QHostInfo::lookupHost(host, this,
                          [this, generation, port](const QHostInfo& info) { onLookedUp(info, generation, port); });
}

void StunDiscovery::onLookedUp(const QHostInfo& info, int generation, quint16 port)
{
    if (generation != m_generation || m_finished)
        return;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            send(address, port);
            return;
        }
    }
    advance();
}

void StunDiscovery::send(const QHostAddress& address, quint16 port)
{
    if (!m_socket) {
        finish();
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_finished)
                return;
            // The old request stays in m_sent, so a late answer from this server still counts
            // while the next one is being asked.
            ++m_index;
            query();
        });
    }
    // Starts with the request, so time spent in the name lookup is not part of the wait.
    m_timer->start(m_waitMs);
    const QByteArray request = stun::bindingRequest();
    m_sent.insert(stun::transactionId(request), Target{address, port});
    m_socket->writeDatagram(request, address, port);
}

// Skips a server that cannot be asked, from the event loop rather than recursively.
void StunDiscovery::advance()
{
    ++m_index;
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            query();
    });
}

void StunDiscovery::finish()
{
    m_finished = true;
    if (m_timer)
        m_timer->stop();
    emit finished();
}

bool StunDiscovery::handleReply(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    stun::MappedEndpoint endpoint;
    if (!stun::parseBindingResponse(datagram, &endpoint))
        return false;
    const auto it = m_sent.constFind(stun::transactionId(datagram));
    // A reply must come from the very address and port its request went to. The tolerant
    // comparison lets an IPv4 sender reported in IPv6-mapped form match.
    if (it == m_sent.constEnd() || it->port != senderPort ||
        !it->address.isEqual(sender, QHostAddress::TolerantConversion))
        return false;
    emit mapped(endpoint.address, endpoint.port);
    // A slot of mapped() may have called stop(), and later answers arrive after the end; neither
    // may emit finished() again.
    if (!m_finished)
        finish();
    return true;
}

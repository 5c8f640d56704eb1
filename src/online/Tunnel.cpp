#include "online/Tunnel.h"

#include "online/StunDiscovery.h"
#include "online/TunnelDatagram.h"
#include "online/TunnelStream.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <utility>

namespace {

const int kTickMs = 20;
const int kReorderSlots = 512;
const int kMaxRetransmits = 40;
const int kDuplicateAcks = 3;
// A missing front packet goes again after the smoothed round trip plus this,
// not the 200 ms of the timed schedule.
const int kRecoveryMarginMs = 1;
// A front packet without evidence of its loss goes again after two round
// trips plus this.
const int kProbeMarginMs = 3;
// A packet has arrived or is lost one and a half round trips plus this after
// it went.
const int kOverdueMarginMs = 2;
// When at least this share of the packets that had time to arrive is missing,
// and there are enough of them to tell, a missing front packet goes twice.
const int kHighLossPercent = 10;
const int kLossSampleMin = 16;
// While data is in flight a ping goes this often: its pong times the round
// trip without the doubt of an ack that may answer any copy of a packet.
const int kRoundTripPingMs = 100;
const int kMaxRoundTripSampleMs = 1500;
const int kMaxRecoveries = 12;
const int kTimedResendSpan = 16;
const int kAnswerEvery = 16;
const int kCopiesPerMissing = 2;
// Room for a full window of datagrams arriving at once.
const int kSocketBufferBytes = 4 * 1024 * 1024;

const char kTextReady[] = "UDP 端口 %1 已就绪";
const char kTextPunching[] = "正在穿透 NAT（目标 %1）";
const char kTextConnected[] = "已通过 UDP 打洞直连（%1）";
const char kTextClosed[] = "已断开";
const char kTextPeerClosed[] = "对方已关闭房间";
const char kTextPunchTimeout[] = "打洞超时：双方网络均为对称 NAT，建议开启 UPnP 或改用中继";
const char kTextRetransmit[] = "链路质量过差，已停止重传";
const char kTextSilence[] = "对端长时间无响应，连接已中断";
const char kTextForgedBye[] = "收到来自对方地址的关闭通知，但对方仍在应答，已忽略";
const int kByeProbeIntervalMs = 250;
const int kByeNonceBytes = 8;

bool sameEndpoint(const QHostAddress& a, quint16 aPort, const QHostAddress& b, quint16 bPort)
{
    return aPort == bPort && a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

Tunnel::Tunnel(QObject* parent)
    : QObject(parent), m_stun(new StunDiscovery(this)), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    m_tick = new QTimer(this);
    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &Tunnel::onTick);
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setTimerType(Qt::PreciseTimer);
    connect(m_recoveryTimer, &QTimer::timeout, this, &Tunnel::onRecoveryTimeout);
    connect(m_stun, &StunDiscovery::mapped, this, [this](const QHostAddress& address, quint16 port) {
        publicAddress = address;
        publicPort = port;
    });
    connect(m_stun, &StunDiscovery::finished, this, [this] { emit natReady(publicAddress, publicPort); });
}

Tunnel::~Tunnel()
{
    // Closing emits nothing a half-destroyed owner could receive.
    blockSignals(true);
    close();
}

void Tunnel::setPunchTiming(int intervalMs, int limitMs)
{
    m_punchIntervalMs = intervalMs;
    m_punchLimitMs = limitMs;
}

void Tunnel::setStunServers(const QStringList& servers)
{
    m_stun->setServers(servers);
}

void Tunnel::setStunWaitMs(int ms)
{
    m_stun->setWaitMs(ms);
}

int Tunnel::retransmitWaitMs(int k)
{
    return qMin(200 + 150 * k, 1500);
}

bool Tunnel::open(int role, quint16 port, QString* error)
{
    close();
    m_hasPeer = false;
    setPeer(QHostAddress(), 0);
    m_candidates.clear();
    m_token.clear();
    m_role = role;

    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        if (error)
            *error = QStringLiteral("无法绑定 UDP 端口：%1").arg(socket->errorString());
        delete socket;
        return false;
    }
    m_socket = socket;
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferBytes);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBufferBytes);
    publicAddress = QHostAddress(QHostAddress::LocalHost);
    publicPort = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &Tunnel::onDatagrams);
    m_tick->start();
    setState(0, QString::fromUtf8(kTextReady).arg(m_socket->localPort()));
    m_stun->start(m_socket);
    return true;
}

void Tunnel::queryStun()
{
    m_stun->query();
}

void Tunnel::onStunReply(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    m_stun->handleReply(datagram, sender, senderPort);
}

void Tunnel::connectPeer(const QHostAddress& address, quint16 port, const QByteArray& token)
{
    connectPeer(QList<PeerEndpoint>{PeerEndpoint{address, port}}, token);
}

void Tunnel::connectPeer(const QList<PeerEndpoint>& candidates, const QByteArray& token)
{
    if (!m_socket || candidates.isEmpty())
        return;
    // A live link is kept; a new attempt after a failure or a bye starts clean.
    if (state == 2)
        return;
    if (state == 3 || state == 4)
        closeAllStreams(false);

    m_candidates = candidates;
    m_hasPeer = true;
    setPeer(candidates.first().address, candidates.first().port);
    m_token = token;
    m_punchesSent = 0;
    m_punchStart = now();
    resetLink();

    if (m_role == 1)
        openForwardServer();
    setState(1, QString::fromUtf8(kTextPunching).arg(peerString()));
    m_lastAccepted = now();
    sendPunches();
}

void Tunnel::resetLink()
{
    m_nextExpected = 0;
    m_nextSequence = 0;
    m_highestAck = 0;
    m_duplicateAcks = 0;
    m_unacked.clear();
    m_reorder.clear();
    m_byeDeadline = 0;
    m_unanswered = 0;
    m_ackNamesNewHole = false;
    m_recoveryTimer->stop();
}

void Tunnel::setPeer(const QHostAddress& address, quint16 port)
{
    // What waits was written for the endpoint being replaced.
    flushOutbox();
    m_peerAddress = address;
    m_peerPort = port;
    m_peerIPv4 = address.toIPv4Address();
}

void Tunnel::flushOutbox()
{
    if (m_socket && m_peerPort != 0)
        sendDatagrams(m_socket, m_outbox, m_peerAddress, m_peerPort);
    m_outbox.clear();
}

void Tunnel::close()
{
    m_tick->stop();
    m_recoveryTimer->stop();
    m_stun->stop();
    if (m_socket && m_peerPort != 0 && state == 2)
        sendPacket(tunnel::Bye, 0, QByteArray());
    flushOutbox();
    closeAllStreams(true);
    closeForwardServer();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_unacked.clear();
    m_reorder.clear();
    forwardPort = 0;
    if (state != 0)
        setState(4, QString::fromUtf8(kTextClosed));
}

quint16 Tunnel::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void Tunnel::setPublicEndpoint(const QHostAddress& address, quint16 port)
{
    if (port == 0)
        return;
    publicPort = port;
    if (!address.isNull())
        publicAddress = address;
}

QString Tunnel::peerString() const
{
    if (m_peerPort == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2").arg(m_peerAddress.toString()).arg(m_peerPort);
}

void Tunnel::setState(int newState, const QString& text)
{
    state = newState;
    stateText = text;
    emit stateChanged(newState, text);
}

void Tunnel::fail(const QString& text)
{
    setState(3, text);
    emit failed(text);
}

quint16 Tunnel::window() const
{
    return quint16(qMax(0, kReorderSlots - int(m_reorder.size())));
}

void Tunnel::writeDatagram(const QByteArray& datagram, bool simulateLoss)
{
    if (simulateLoss && lossPercent > 0 && int(QRandomGenerator::global()->bounded(100)) < lossPercent)
        return;
    m_bytesSent += qulonglong(datagram.size());
    ++m_datagramsSent;
    if (m_holdDepth > 0)
        m_outbox.push_back(datagram);
    else
        m_socket->writeDatagram(datagram, m_peerAddress, m_peerPort);
}

void Tunnel::sendPacket(int type, quint8 stream, const QByteArray& payload)
{
    if (!m_socket || m_peerPort == 0)
        return;
    tunnel::Packet packet;
    packet.type = quint8(type);
    packet.stream = stream;
    packet.ack = m_nextExpected;
    packet.window = window();
    packet.payload = payload;
    writeDatagram(tunnel::build(packet), true);
}

void Tunnel::sendData(quint8 stream, const QByteArray& payload)
{
    if (!m_socket || m_peerPort == 0)
        return;
    tunnel::Packet packet;
    packet.type = tunnel::Data;
    packet.stream = stream;
    packet.sequence = m_nextSequence++;
    packet.ack = m_nextExpected;
    packet.window = window();
    packet.payload = payload;
    const bool front = m_unacked.empty();
    Unacked& entry = m_unacked[packet.sequence];
    entry.datagram = tunnel::build(packet);
    entry.sentAt = now();
    entry.firstSentAt = entry.sentAt;
    entry.stream = stream;
    m_maxUnacked = qMax(m_maxUnacked, int(m_unacked.size()));
    writeDatagram(entry.datagram, true);
    if (front)
        armRecovery();
}

void Tunnel::sendAck()
{
    m_unanswered = 0;
    sendPacket(tunnel::Ack, 0, QByteArray());
}

// Whatever the peer's records ask for, punching stays a trickle: a record
// naming a stranger's address cannot turn this machine into a flood source.
bool Tunnel::punchBudgetLeft()
{
    const qint64 t = now();
    if (t - m_punchSecondStart >= 1000) {
        m_punchSecondStart = t;
        m_punchesThisSecond = 0;
    }
    if (m_punchesThisSecond >= m_punchRateLimit)
        return false;
    ++m_punchesThisSecond;
    return true;
}

// While punching, every candidate gets each punch.
void Tunnel::sendPunches()
{
    if (!m_socket)
        return;
    tunnel::Packet packet;
    packet.type = tunnel::Punch;
    packet.ack = m_nextExpected;
    packet.window = window();
    packet.payload = m_token;
    const QByteArray datagram = tunnel::build(packet);
    for (const PeerEndpoint& candidate : qAsConst(m_candidates)) {
        if (!punchBudgetLeft())
            break;
        if (lossPercent > 0 && int(QRandomGenerator::global()->bounded(100)) < lossPercent)
            continue;
        m_socket->writeDatagram(datagram, candidate.address, candidate.port);
        m_bytesSent += qulonglong(datagram.size());
        ++m_datagramsSent;
    }
    ++m_punchesSent;
}

bool Tunnel::isCandidate(const QHostAddress& address, quint16 port) const
{
    for (const PeerEndpoint& candidate : m_candidates) {
        if (sameEndpoint(address, port, candidate.address, candidate.port))
            return true;
    }
    return false;
}

void Tunnel::onDatagrams()
{
    const Hold hold(this);
    bool more = true;
    while (m_socket && more) {
        more = m_reader.read(m_socket);
        for (int i = 0; i < m_reader.count() && m_socket; ++i)
            onDatagram(m_reader.at(i));
        if (m_unanswered > 0)
            sendAck();
        // An ack that moved past a filled hole while later packets are still
        // held names the next hole, on which the sender's whole window waits:
        // it goes twice, so that one lost ack does not hold the window up.
        if (std::exchange(m_ackNamesNewHole, false))
            sendAck();
    }
}

void Tunnel::onDatagram(const DatagramReader::Datagram& datagram)
{
    if (datagram.size < 2 || datagram.data[0] != 'V' || datagram.data[1] != 'T') {
        onStunReply(QByteArray(datagram.data, datagram.size), QHostAddress(datagram.senderIPv4), datagram.senderPort);
        return;
    }
    tunnel::Packet packet;
    if (!tunnel::parse(datagram.data, datagram.size, &packet) || !m_hasPeer)
        return;

    const bool tokenOk = packet.payload == m_token;
    if (state == 1) {
        // While punching only the token counts: a candidate, or a sender behind a
        // port-changing NAT that nobody signalled, becomes the peer.
        if ((packet.type != tunnel::Punch && packet.type != tunnel::PunchReply) || !tokenOk)
            return;
        setPeer(QHostAddress(datagram.senderIPv4), datagram.senderPort);
    } else if (state == 2) {
        // Once connected the peer's endpoint is fixed.
        if (datagram.senderIPv4 != m_peerIPv4 || datagram.senderPort != m_peerPort)
            return;
        if (packet.type == tunnel::Punch && !tokenOk)
            return;
    } else {
        return;
    }
    m_lastAccepted = now();
    onPacket(packet);
}

void Tunnel::becomeConnected()
{
    setState(2, QString::fromUtf8(kTextConnected).arg(peerString()));
}

void Tunnel::onPacket(const tunnel::Packet& packet)
{
    switch (packet.type) {
    case tunnel::Punch:
        sendPacket(tunnel::PunchReply, 0, m_token);
        if (state == 1)
            becomeConnected();
        break;
    case tunnel::PunchReply:
        if (state == 1)
            becomeConnected();
        break;
    case tunnel::Data:
        onData(packet);
        break;
    case tunnel::Ack:
        onAck(packet);
        break;
    case tunnel::StreamClosed:
    case tunnel::StreamReset:
        onPeerClosedStream(packet.stream);
        break;
    case tunnel::Ping:
        sendPacket(tunnel::Pong, 0, packet.payload);
        break;
    case tunnel::Pong:
        if (m_byeDeadline != 0 && packet.payload == m_byeNonce) {
            m_byeDeadline = 0;
            emit logLine(QString::fromUtf8(kTextForgedBye));
            break;
        }
        if (m_pingOutstanding != 0) {
            m_rttMs = int(now() - m_pingOutstanding);
            m_pingOutstanding = 0;
        }
        break;
    case tunnel::Bye:
        confirmBye();
        break;
    default:
        break;
    }
}

// The datagram format proves nothing but the sender's address, which can be
// forged: the link ends only when the peer also stops answering a fresh probe.
void Tunnel::confirmBye()
{
    if (m_byeConfirmMs <= 0) {
        setState(4, QString::fromUtf8(kTextPeerClosed));
        return;
    }
    if (m_byeDeadline != 0)
        return;
    m_byeDeadline = now() + m_byeConfirmMs;
    m_byeNonce.resize(kByeNonceBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_byeNonce.data()), kByeNonceBytes / 4);
    sendByeProbe();
}

void Tunnel::sendByeProbe()
{
    m_byeLastProbe = now();
    sendPacket(tunnel::Ping, 0, m_byeNonce);
}

void Tunnel::onData(const tunnel::Packet& packet)
{
    m_peerWindow = packet.window;
    m_bytesReceived += qulonglong(packet.payload.size());
    const quint32 s = packet.sequence;
    if (s == m_nextExpected) {
        deliver(packet.stream, packet.payload);
        ++m_nextExpected;
        for (auto it = m_reorder.find(m_nextExpected); it != m_reorder.end(); it = m_reorder.find(m_nextExpected)) {
            const std::pair<quint8, QByteArray> entry = std::move(it->second);
            m_reorder.erase(it);
            deliver(entry.first, entry.second);
            ++m_nextExpected;
        }
        m_ackNamesNewHole = m_ackNamesNewHole || !m_reorder.empty();
    } else if (s > m_nextExpected) {
        // The payload refers into the receive buffer: the store keeps a copy.
        const QByteArray payload(packet.payload.constData(), packet.payload.size());
        auto existing = m_reorder.find(s);
        if (existing != m_reorder.end())
            existing->second = {packet.stream, payload};
        else if (int(m_reorder.size()) < kReorderSlots)
            m_reorder.emplace(s, std::make_pair(packet.stream, payload));
    }
    // Acknowledgements are cumulative and carry the window, so one answers a
    // run of data packets: the last of each batch read, and every
    // kAnswerEvery-th within a batch, so that the sender's evidence keeps
    // coming and a lost ack costs little.
    if (++m_unanswered >= kAnswerEvery)
        sendAck();
}

void Tunnel::onAck(const tunnel::Packet& packet)
{
    m_peerWindow = packet.window;
    if (packet.ack < m_highestAck)
        return;
    if (packet.ack == m_highestAck) {
        ++m_duplicateAcks;
    } else {
        m_duplicateAcks = 0;
        m_highestAck = packet.ack;
        const auto acknowledgedEnd = m_unacked.lower_bound(packet.ack);
        if (m_unacked.begin() != acknowledgedEnd)
            sampleRoundTrip(m_unacked.begin(), acknowledgedEnd);
        m_unacked.erase(m_unacked.begin(), acknowledgedEnd);
        armRecovery();
    }
    // The peer's window is its free reorder slots: a window below the whole
    // store means it holds packets after the one it still expects, which is
    // therefore lost (or, rarely, overtaken). Three repeats of the same
    // acknowledgement say the same. The missing packet goes again now rather
    // than after the 200 ms timer, and as each filled hole moves the
    // acknowledgement to the next one, that one goes at once too.
    if (!m_unacked.empty() && m_unacked.begin()->first == packet.ack &&
        (packet.window < kReorderSlots || m_duplicateAcks >= kDuplicateAcks))
        recoverFront(packet.window);
    // Freed room is filled at once rather than at the next tick.
    if (state == 2)
        pumpStreams();
}

// An ack that covers only packets that went once times the round trip from the
// newest of them. Under loss nearly every ack covers a resent packet, so one
// that moves past a front that went again once times it from that resend: the
// front was missing, so the ack answers the resend. Other acks may answer any
// of several copies, or a resend that released packets held behind a hole, and
// time nothing.
void Tunnel::sampleRoundTrip(std::map<quint32, Unacked>::const_iterator first,
                             std::map<quint32, Unacked>::const_iterator end)
{
    const Unacked& front = first->second;
    if (front.retransmits == 0 && front.recoveries == 1) {
        addRoundTripSample(now() - front.recoveredAt);
        return;
    }
    for (auto it = first; it != end; ++it) {
        if (it->second.retransmits != 0 || it->second.recoveries != 0)
            return;
    }
    addRoundTripSample(now() - std::prev(end)->second.sentAt);
}

void Tunnel::addRoundTripSample(qint64 ms)
{
    const int sample = int(qBound<qint64>(0, ms, kMaxRoundTripSampleMs));
    m_smoothedRttMs = m_smoothedRttMs < 0 ? sample : (7 * m_smoothedRttMs + sample) / 8;
}

// Resends the missing front packet, at most once per recovery wait (the
// evidence keeps coming with every later packet the peer receives), in two
// copies when much is lost. Outside the timed schedule, whose count alone ends
// the link.
void Tunnel::recoverFront(quint16 peerWindow)
{
    Unacked& front = m_unacked.begin()->second;
    const qint64 t = now();
    const Overdue overdue = countOverdue(peerWindow, t);
    // On a lossy path a lone copy of the front is often lost too, and the
    // whole window waits for it.
    const bool highLoss = overdue.old >= kLossSampleMin && 100 * overdue.missing >= kHighLossPercent * overdue.old;
    m_frontCopies = highLoss ? 2 : 1;
    if (front.recoveredAt == 0 || t - front.recoveredAt >= recoveryWaitMs())
        resend(front, t, m_frontCopies);
    resendOverdue(overdue, t);
    armRecovery();
}

// Acknowledgements only name the first hole, so later holes would be found one
// round trip at a time, and a round trip on a busy machine is many
// milliseconds. The window says how many packets after the front the peer
// holds: every packet sent a round trip ago has either reached it or been
// lost, so when it holds fewer than there are such packets, that many of them
// are missing.
Tunnel::Overdue Tunnel::countOverdue(quint16 peerWindow, qint64 t) const
{
    Overdue overdue;
    overdue.arrivedBy = t - overdueAgeMs();
    auto it = std::next(m_unacked.begin());
    for (; it != m_unacked.end() && it->second.firstSentAt <= overdue.arrivedBy; ++it) {
        ++overdue.old;
        if (it->second.recoveredAt > overdue.arrivedBy)
            ++overdue.inRepair;
    }
    overdue.end = it;
    const int held = kReorderSlots - int(peerWindow);
    overdue.missing = qMax(0, overdue.old - held);
    return overdue;
}

// Which packets are missing is unknown, so copies go to guesses: twice as many
// as are missing, less the copies still on their way, each packet once, the
// oldest first, since holes nearest the front hold the window back first. A
// copy the peer already holds costs a datagram; a lost copy is found again
// when its packet is the front. While the peer holds all of them, nothing but
// the front goes.
void Tunnel::resendOverdue(const Overdue& overdue, qint64 t)
{
    int copies = kCopiesPerMissing * overdue.missing - overdue.inRepair;
    for (auto it = std::next(m_unacked.begin()); it != overdue.end && copies > 0; ++it) {
        if (it->second.recoveries == 0) {
            resend(it->second, t, 1);
            --copies;
        }
    }
}

// How long ago a packet went for its absence to count: the round trip and half
// of it again for its variation.
int Tunnel::overdueAgeMs() const
{
    const int rtt = roundTripMs();
    return rtt + rtt / 2 + kOverdueMarginMs;
}

// The smoothed round trip of the acks, but never below the last ping's: under
// reordering a resent packet's ack often answers its first copy, which makes
// the acks' round trip look far shorter than it is.
int Tunnel::roundTripMs() const
{
    return qMax(qMax(0, m_smoothedRttMs), m_rttMs);
}

// About one round trip, for every try alike and without backing off: on a lossy
// path a resend or its ack is often lost, and while the front waits the whole
// window waits with it.
int Tunnel::recoveryWaitMs() const
{
    return roundTripMs() + kRecoveryMarginMs;
}

int Tunnel::probeWaitMs() const
{
    return 2 * roundTripMs() + kProbeMarginMs;
}

// When the front packet goes again outside the timed schedule, 0 when its tries
// are used up. After a resend on evidence of its loss, a round trip later: when
// a resend or its ack is lost and the window is full, nothing else would bring
// new evidence. Without such evidence, two round trips after it went: the last
// packets of a burst have nothing after them whose arrival would show their
// loss.
qint64 Tunnel::frontDueAt() const
{
    const Unacked& front = m_unacked.begin()->second;
    if (front.recoveries > kMaxRecoveries)
        return 0;
    if (front.recoveredAt != 0)
        return front.recoveredAt + recoveryWaitMs();
    return front.sentAt + probeWaitMs();
}

void Tunnel::armRecovery()
{
    const qint64 due = frontResendAt();
    if (due == 0)
        m_recoveryTimer->stop();
    else
        m_recoveryTimer->start(int(qMax<qint64>(1, due - now())));
}

void Tunnel::onRecoveryTimeout()
{
    if (m_unacked.empty() || state != 2)
        return;
    const Hold hold(this);
    const qint64 due = frontResendAt();
    if (due == 0)
        return;
    if (now() >= due)
        resend(m_unacked.begin()->second, now(), m_frontCopies);
    armRecovery();
}

// A resend outside the timed schedule (whose count alone ends the link).
void Tunnel::resend(Unacked& entry, qint64 t, int copies)
{
    entry.recoveredAt = t;
    ++entry.recoveries;
    if (!m_socket || m_peerPort == 0)
        return;
    for (int i = 0; i < copies; ++i) {
        writeDatagram(entry.datagram, false);
        ++m_retransmissions;
    }
}

void Tunnel::retransmit()
{
    const qint64 t = now();
    // Only the oldest packets are resent on time-out: the ones behind them have
    // most likely arrived and wait in the peer's reorder store, and resending the
    // whole window at once would only crowd the path.
    int looked = 0;
    for (auto& [sequence, entry] : m_unacked) {
        if (++looked > kTimedResendSpan)
            break;
        if (t - entry.sentAt < retransmitWaitMs(entry.retransmits))
            continue;
        if (m_socket && m_peerPort != 0) {
            writeDatagram(entry.datagram, false);
            ++m_retransmissions;
        }
        entry.sentAt = t;
        if (++entry.retransmits > kMaxRetransmits) {
            fail(QString::fromUtf8(kTextRetransmit));
            return;
        }
    }
}

void Tunnel::onTick()
{
    if (!m_socket)
        return;
    const Hold hold(this);
    const qint64 t = now();
    if (state == 1) {
        const qint64 elapsed = t - m_punchStart;
        if (elapsed > m_punchLimitMs)
            fail(QString::fromUtf8(kTextPunchTimeout));
        else if (elapsed >= qint64(m_punchesSent) * m_punchIntervalMs)
            sendPunches();
        return;
    }
    if (state != 2)
        return;
    if (m_byeDeadline != 0) {
        if (t >= m_byeDeadline) {
            m_byeDeadline = 0;
            setState(4, QString::fromUtf8(kTextPeerClosed));
            return;
        }
        if (t - m_byeLastProbe >= kByeProbeIntervalMs)
            sendByeProbe();
    }

    retransmit();
    if (state != 2)
        return;
    if (t - m_lastAccepted > m_silenceLimitMs) {
        fail(QString::fromUtf8(kTextSilence));
        return;
    }
    if (t - m_lastPing > m_pingIntervalMs || (!m_unacked.empty() && t - m_lastPing >= kRoundTripPingMs)) {
        QByteArray payload(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(quint32(t), payload.data());
        sendPacket(tunnel::Ping, 0, payload);
        m_lastPing = t;
        m_pingOutstanding = t;
    }
    pumpLocalReads();
    pumpStreams();
    if (t - m_lastStats >= m_statsIntervalMs) {
        m_lastStats = t;
        emit stats(m_bytesSent, m_bytesReceived, m_rttMs);
    }
}

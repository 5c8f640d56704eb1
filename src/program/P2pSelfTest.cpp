// "--p2ptest": the peer-to-peer machinery end to end inside one process: a room
// code round trip, two tunnels punching over 127.0.0.1, and two transfers from a
// local client through the guest tunnel to an echo server behind the host tunnel.
#include "program/DevModes.h"

#include "online/RoomCode.h"
#include "online/Tunnel.h"
#include "program/ConsoleOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const int kPublicPortWaitMs = 6000;
const int kPunchWaitMs = 15000;
const int kConnectWaitMs = 6000;
const int kTransferWaitMs = 40000;
const int kSettleMs = 300;

// Nothing else runs the event loop: each wait serves the sockets and timers itself.
void pump(int ms = 10)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(4);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        pump();
    }
    return true;
}

// The game's LAN server: every connection gets back what it sends.
class EchoServer : public QTcpServer
{
public:
    EchoServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

QByteArray testPattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((13 * (i / 256) + 7 * i) % 256);
    return bytes;
}

bool runTunnelTransfer(Tunnel& guest, int kib, int lossPercent, const QString& label)
{
    guest.lossPercent = lossPercent;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), guest.forwardPort);
    if (!waitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, kConnectWaitMs)) {
        say(stderr, "[p2p] 连接本地转发端口失败\n");
        return false;
    }
    const int n = kib * 1024;
    const QByteArray pattern = testPattern(n);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&socket, &received] { received += socket.readAll(); });

    QElapsedTimer clockA;
    clockA.start();
    qint64 written = 0;
    while (written < n) {
        const qint64 w = socket.write(pattern.constData() + written, n - written);
        if (w <= 0)
            break;
        written += w;
        socket.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const bool complete = waitFor([&received, n] { return received.size() >= n; }, kTransferWaitMs);
    const qint64 ms = qMax<qint64>(1, clockA.elapsed());
    const bool ok = complete && received.left(n) == pattern;
    say(stdout, "[p2p] %s（丢包 %d%%）：%s %lld/%d 字节，%lld ms，%.1f KB/s\n", qPrintable(label), lossPercent,
        ok ? "一致" : "异常", static_cast<long long>(received.size()), n, static_cast<long long>(ms),
        (received.size() / 1024.0) / (ms / 1000.0));
    socket.disconnectFromHost();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < kSettleMs)
        pump();
    return ok;
}

void printTunnel(Tunnel& tunnel, const char* tag)
{
    QObject::connect(&tunnel, &Tunnel::logLine,
                     [tag](const QString& text) { say(stdout, "[%s] %s\n", tag, qPrintable(text)); });
    QObject::connect(&tunnel, &Tunnel::stateChanged,
                     [tag](int, const QString& text) { say(stdout, "[%s] 状态：%s\n", tag, qPrintable(text)); });
}

} // namespace

int runP2pSelfTest(const CommandLine&)
{
    EchoServer echo;
    if (!echo.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        say(stderr, "[p2p] echo 监听失败\n");
        return 1;
    }
    say(stdout, "[p2p] 模拟游戏端口 127.0.0.1:%d\n", echo.serverPort());

    const QString code = room::newCode();
    QString stripped = code;
    stripped.remove(QLatin1Char('-'));
    QString canonical;
    const bool codeOk = room::isValidCode(code.toLower(), &canonical) && canonical == stripped;
    say(stdout, "[p2p] 房间码 %s  往返校验 %s\n", qPrintable(code), codeOk ? "通过" : "失败");

    Tunnel host;
    Tunnel guest;
    QString error;
    if (!host.open(0, 0, &error)) {
        say(stderr, "[p2p] host 打开失败：%s\n", qPrintable(error));
        return 1;
    }
    if (!guest.open(1, 0, &error)) {
        say(stderr, "[p2p] guest 打开失败：%s\n", qPrintable(error));
        return 1;
    }
    host.gamePort = echo.serverPort();
    printTunnel(host, "host ");
    printTunnel(guest, "guest");
    say(stdout, "[p2p] UDP 端口 host=%d guest=%d\n", host.localPort(), guest.localPort());

    waitFor([&] { return host.publicPort != 0 && guest.publicPort != 0; }, kPublicPortWaitMs);
    const QByteArray token = room::keyFor(code).left(8);
    host.connectPeer(QHostAddress(QHostAddress::LocalHost), guest.localPort(), token);
    guest.connectPeer(QHostAddress(QHostAddress::LocalHost), host.localPort(), token);
    if (!waitFor([&] { return host.state == 2 && guest.state == 2; }, kPunchWaitMs)) {
        say(stderr, "[p2p] 打洞失败 host=%s guest=%s\n", qPrintable(host.stateText), qPrintable(guest.stateText));
        return 1;
    }
    say(stdout, "[p2p] 隧道已建立\n");
    if (guest.forwardPort == 0) {
        say(stderr, "[p2p] 本地转发端口未就绪\n");
        return 1;
    }
    say(stdout, "[p2p] 本地转发端口 127.0.0.1:%d\n", guest.forwardPort);

    const bool cleanOk = runTunnelTransfer(guest, 512, 0, QStringLiteral("干净链路"));
    const bool lossyOk = runTunnelTransfer(guest, 256, 8, QStringLiteral("模拟公网"));
    const bool allOk = codeOk && cleanOk && lossyOk;
    say(stdout, "[p2p] 结果：%s\n", allOk ? "全部通过" : "存在失败项");
    echo.close();
    return allOk ? 0 : 1;
}

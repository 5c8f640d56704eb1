// The online-play page's own rooms, shot from real rooms on this machine: a fake pub/sub server
// carries the signalling, a TCP echo plays the LAN world, and LAN announcements go to a scanner
// on a free port.

#include "PageView.h"

#include "FakePubSub.h"
#include "OnlineFixtures.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "online/LanPage.h"
#include "online/LanScanner.h"
#include "online/RoomManager.h"
#include "online/Signal.h"
#include "online/Tunnel.h"
#include "online/UpnpMapper.h"

#include <QDir>
#include <QLineEdit>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

namespace {

const QSize kPageSize(1040, 720);
const int kLinkWaitMs = 20000;

bool failWith(const char* what)
{
    std::fprintf(stderr, "lan set: %s\n", what);
    return false;
}

// A room aimed at the set's own servers only: no STUN, the UPnP search at a silent port.
std::unique_ptr<RoomManager> quietRoom(quint16 silentPort)
{
    auto room = std::make_unique<RoomManager>();
    room->setMachineLocalPeers(true);
    room->tunnel()->setStunServers({});
    room->mapper()->setSsdpTarget(QHostAddress::LocalHost, silentPort);
    room->signalClient()->setPublishInterval(300);
    return room;
}

std::unique_ptr<LanScanner> freeScanner()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    auto scanner = std::make_unique<LanScanner>();
    scanner->setPort(probe.localPort());
    return scanner;
}

// The LAN world: everything a connection sends comes back.
struct EchoWorld
{
    QTcpServer server;
    EchoWorld()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [socket] { socket->write(socket->readAll()); });
        });
    }
};

bool shootPage(RoomManager* room, LanScanner* scanner, const QDir& out, const QString& file,
               const std::function<bool(LanPage&)>& prepare = {})
{
    LanPage page(room, scanner, nullptr);
    if (prepare && !prepare(page))
        return false;
    return pageview::shoot(&page, kPageSize, out, file);
}

bool renderLanSet(const QDir& out)
{
    TestHttpServer server;
    FakePubSub pubsub(server);
    Config::instance().signalServer = pubsub.baseUrl();
    QUdpSocket silent;
    silent.bind(QHostAddress::LocalHost, 0);
    EchoWorld world;
    bool ok = true;

    {
        auto room = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_idle.png")) && ok;
    }
    {
        auto room = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_host.png"),
                       [&](LanPage&) {
                           return room->host(QString(), world.server.serverPort()) || failWith("host failed");
                       }) &&
             ok;
    }
    {
        // A guest whose host never answers: it waits, and it can leave.
        auto room = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_guest.png"),
                       [&](LanPage&) {
                           return room->join(QStringLiteral("28T5-CY3W"), QString()) || failWith("join failed");
                       }) &&
             ok;
    }
    {
        // The guest's view of a live link, after some traffic.
        auto host = quietRoom(silent.localPort());
        auto guest = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        QTcpSocket game;
        ok = shootPage(
                 guest.get(), scanner.get(), out, QStringLiteral("lan_builtin_connected.png"),
                 [&](LanPage&) {
                     if (!host->host(QString(), world.server.serverPort()) || !guest->join(host->code(), QString()))
                         return failWith("rooms not opened");
                     if (!pageview::waitFor([&] { return guest->tunnel()->state == 2 && host->tunnel()->state == 2; },
                                            kLinkWaitMs))
                         return failWith("rooms not linked");
                     game.connectToHost(QHostAddress::LocalHost, guest->tunnel()->forwardPort);
                     if (!game.waitForConnected(5000))
                         return failWith("forward port closed");
                     // The figures show the traffic once the tunnel has reported the whole echo.
                     qulonglong reported = 0;
                     QObject::connect(guest->tunnel(), &Tunnel::stats, &game,
                                      [&reported](qulonglong, qulonglong down, int) { reported = down; });
                     game.write(QByteArray(300000, 'x'));
                     return pageview::waitFor([&] { return game.bytesAvailable() >= 300000 && reported >= 300000; },
                                              kLinkWaitMs) ||
                            failWith("echo incomplete");
                 }) &&
             ok;
    }
    {
        // A host that published an endpoint where nobody answers: the punching runs out.
        auto room = quietRoom(silent.localPort());
        room->tunnel()->setPunchTiming(100, 600);
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_failed.png"),
                       [&](LanPage&) {
                           if (!room->join(QStringLiteral("28T5-CY3W"), QString()))
                               return failWith("join failed");
                           onlinefixture::publishMember(pubsub, QStringLiteral("28T5CY3W"), QStringLiteral("host"),
                                                        QHostAddress::LocalHost, silent.localPort(),
                                                        QStringLiteral("Alex"));
                           return pageview::waitFor([&] { return room->tunnel()->state == 3; }, kLinkWaitMs) ||
                                  failWith("punching did not fail");
                       }) &&
             ok;
    }
    {
        // A code too short to be one: the join hint says what a code looks like.
        auto room = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_join_invalid.png"),
                       [&](LanPage& page) {
                           for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
                               if (field->maxLength() == 9) {
                                   field->setText(QStringLiteral("7K3M"));
                                   emit field->returnPressed();
                                   return true;
                               }
                           }
                           return failWith("no code field");
                       }) &&
             ok;
    }
    {
        auto room = quietRoom(silent.localPort());
        auto scanner = freeScanner();
        ok = shootPage(room.get(), scanner.get(), out, QStringLiteral("lan_builtin_worlds.png"),
                       [&](LanPage&) {
                           const QHostAddress local(QHostAddress::LocalHost);
                           onlinefixture::announceWorld(local, scanner->port(), QStringLiteral("Alex 的生存世界"),
                                                        25565);
                           onlinefixture::announceWorld(local, scanner->port(), QString(), 41234);
                           return pageview::waitFor([&] { return scanner->entries().size() == 2; }, 5000) ||
                                  failWith("worlds not heard");
                       }) &&
             ok;
    }
    return ok;
}

QWidget* showLanPage()
{
    return pageview::sized(new LanPage(nullptr), kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("lan"), renderLanSet, showLanPage});

} // namespace

/*
 * Tests the UPnP port mapper, mostly against a gateway faked in this process and once against a
 * real miniupnpd daemon in network namespaces. An exchange test prepares the gateway's description
 * document and SOAP answers, directs the search to the gateway's UDP port, puts spies on mapped
 * and failed, and then calls start. The run goes from the SSDP search over the description
 * download to the SOAP requests. The tests check it from both ends: the signals the mapper emits,
 * and the searches and requests the gateway recorded. The gateway has to be set up before start,
 * as its answers steer the run.
 */
#include "FakeGateway.h"
#include "NetLab.h"
#include "TestHttpServer.h"

#include "app/Endpoints.h"
#include "online/UpnpMapper.h"

#include <QFile>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

void aimAt(upnp::Mapper& mapper, const FakeGateway& gateway)
{
    mapper.setSsdpTarget(QHostAddress::LocalHost, gateway.ssdp.localPort());
}

// Turns both spies into one line, so a single comparison shows which signals came and what they
// carried. Failures are listed before mappings whatever order they were emitted in, so this text
// says nothing about the order.
QString outcome(const QSignalSpy& mapped, const QSignalSpy& failed)
{
    QStringList parts;
    for (const QList<QVariant>& f : failed)
        parts.append(QStringLiteral("failed ") + f.at(0).toString());
    for (const QList<QVariant>& m : mapped) {
        // The cast is unchecked: it holds as long as the second argument of mapped is a
        // QHostAddress. The address is copied, so it does not depend on the spy's variant
        // afterwards.
        const QHostAddress ip = *static_cast<const QHostAddress*>(m.at(1).constData());
        // A null address is written as "null", which lets a row expect "mapped 40000 null" for a
        // mapping whose external address stayed unknown.
        parts.append(QStringLiteral("mapped %1 %2").arg(m.at(0).toUInt()).arg(ip.isNull() ? "null" : ip.toString()));
    }
    return parts.join(QLatin1String(" | "));
}

} // namespace

class UpnpMapperTest : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record an argument only if its type is known to the meta-object system, so
    // this must run before the first spy on mapped is made.
    void initTestCase() { qRegisterMetaType<QHostAddress>("QHostAddress"); }

    void privateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("10/8") << "10.1.2.3" << true;
        QTest::newRow("172.16/12 low") << "172.16.0.1" << true;
        QTest::newRow("172.16/12 high") << "172.31.255.1" << true;
        QTest::newRow("172.32 outside") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.20" << true;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("link-local") << "169.254.1.1" << false;
        QTest::newRow("carrier-grade") << "100.64.1.1" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
    }
    void privateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(upnp::isPrivateIPv4(QHostAddress(address)), isPrivate);
    }

    // Each row changes one part of a normal exchange and leaves the rest at the usual values. The
    // %1 in a description is filled in by exchange() with the HTTP server's base URL; a reply is
    // handed to the gateway with its %1 still in place.
    void exchange_data()
    {
        QTest::addColumn<QByteArray>("ssdpReply"); // empty: the gateway's usual reply; "-": none
        QTest::addColumn<QByteArray>("descriptionXml");
        QTest::addColumn<int>("addStatus");
        QTest::addColumn<int>("externalStatus");
        QTest::addColumn<QByteArray>("externalBody");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("controlPath"); // where the SOAP requests went

        const QByteArray ip = description(service(kIp, "/ctl/ip"));
        const QByteArray good = externalAnswer("203.0.113.9");
        const QString mappedGood = QStringLiteral("mapped 40000 203.0.113.9");
        // Expected both for a silent gateway and for replies the mapper discards, so a rejected
        // reply counts the same as none.
        const QString noUpnp = QStringLiteral("failed 路由器未开启 UPnP，已跳过自动端口映射");
        const QString noService = QStringLiteral("failed 路由器未提供端口映射服务");

        QTest::newRow("usual") << QByteArray() << ip << 200 << 200 << good << mappedGood << QByteArray("/ctl/ip");
        QTest::newRow("no answer") << QByteArray("-") << ip << 200 << 200 << good << noUpnp << QByteArray();
        // Header names are matched without regard to case, so this reply has to work like the
        // usual one.
        QTest::newRow("lower-case location")
            << QByteArray("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                          "location: %1/desc.xml\r\n\r\n")
            << ip << 200 << 200 << good << mappedGood << QByteArray("/ctl/ip");
        // Lines that end in LF without CR do not count as a reply, although the text is otherwise
        // the right one.
        QTest::newRow("bare LF ignored")
            << QByteArray("HTTP/1.1 200 OK\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\n"
                          "LOCATION: %1/desc.xml\n\n")
            << ip << 200 << 200 << good << noUpnp << QByteArray();
        QTest::newRow("other search target ignored")
            << QByteArray("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n"
                          "LOCATION: %1/desc.xml\r\n\r\n")
            << ip << 200 << 200 << good << noUpnp << QByteArray();
        QTest::newRow("location naming another host")
            << QByteArray("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                          "LOCATION: http://192.0.2.77:5000/desc.xml\r\n\r\n")
            << ip << 200 << 200 << good << noUpnp << QByteArray();
        // Both services are listed and the first one in the document is used, as the expected path
        // /ctl/ppp shows. The type's last character is replaced by 2, so the match may not insist
        // on the exact kPpp text.
        QTest::newRow("PPP before IP wins")
            << QByteArray()
            << description(service(kPpp.left(kPpp.size() - 1) + "2", "/ctl/ppp") + service(kIp, "/ctl/ip")) << 200
            << 200 << good << mappedGood << QByteArray("/ctl/ppp");
        // A relative control URL is resolved against URLBase: "%1/root/" and "ctl/rel" give the
        // path /root/ctl/rel.
        QTest::newRow("URLBase with a relative control URL")
            << QByteArray() << description(service(kIp, "ctl/rel"), "%1/root/") << 200 << 200 << good << mappedGood
            << QByteArray("/root/ctl/rel");
        QTest::newRow("control URL with / and no URLBase")
            << QByteArray() << description(service(kIp, "/upnp/control/WANIPConn1")) << 200 << 200 << good << mappedGood
            << QByteArray("/upnp/control/WANIPConn1");
        // The description loads but offers no service that can map ports, so the run fails after
        // the download and sends no SOAP request.
        QTest::newRow("no WAN service") << QByteArray()
                                        << description(
                                               service("urn:schemas-upnp-org:service:Layer3Forwarding:1", "/ctl/l3"))
                                        << 200 << 200 << good << noService << QByteArray();
        // A control URL on a foreign host is treated as if the service were missing: same failure
        // text, and no POST.
        QTest::newRow("absolute control URL on another host")
            << QByteArray() << description(service(kIp, "http://192.0.2.77:5000/ctl")) << 200 << 200 << good
            << noService << QByteArray();
        // The expected text stops at the colon. exchange() compares the beginning only, so the
        // detail after it is left open.
        QTest::newRow("SOAP fault 500") << QByteArray() << ip << 500 << 200 << good << "failed 端口映射被路由器拒绝："
                                        << QByteArray("/ctl/ip");
        // The mapping itself succeeded, so a failed address query may not turn the run into a
        // failure. It ends as mapped with a null address.
        QTest::newRow("external address error")
            << QByteArray() << ip << 200 << 500 << fault(501) << "mapped 40000 null" << QByteArray("/ctl/ip");
        QTest::newRow("external address empty")
            << QByteArray() << ip << 200 << 200 << QByteArray() << "mapped 40000 null" << QByteArray("/ctl/ip");
        // A loopback address is useless to a peer outside, so it is reported as unknown instead of
        // being passed on.
        QTest::newRow("external address loopback") << QByteArray() << ip << 200 << 200 << externalAnswer("127.0.0.1")
                                                   << "mapped 40000 null" << QByteArray("/ctl/ip");
    }
    void exchange()
    {
        QFETCH(QByteArray, ssdpReply);
        QFETCH(QByteArray, descriptionXml);
        QFETCH(int, addStatus);
        QFETCH(int, externalStatus);
        QFETCH(QByteArray, externalBody);
        QFETCH(QString, expected);
        QFETCH(QByteArray, controlPath);

        // Declared before the mapper and therefore destroyed after it, so the server is there for
        // as long as the mapper is.
        FakeGateway gateway;
        if (ssdpReply == "-")
            gateway.answerSearch = false;
        else if (!ssdpReply.isEmpty())
            gateway.ssdpReply = ssdpReply;
        // The base URL is known only now that the server exists. replace() changes the fetched
        // copy of the row in place and returns it.
        gateway.http.setBody("/desc.xml", descriptionXml.replace("%1", gateway.http.baseUrl().toUtf8()));
        gateway.addStatus = addStatus;
        gateway.externalStatus = externalStatus;
        gateway.externalBody = externalBody;

        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        QSignalSpy failed(&mapper, &upnp::Mapper::failed);
        mapper.start(40000, 4500);
        // Waits longer than the 4500 ms given to start, so a run that ends by its own time-out is
        // still seen here.
        QTRY_VERIFY_WITH_TIMEOUT(mapped.count() + failed.count() > 0, 6000);
        // Nothing more follows: the overall time-out stays silent after an outcome.
        QVERIFY(!QTest::qWaitFor([&] { return mapped.count() + failed.count() > 1; }, 200));
        const QString got = outcome(mapped, failed);
        qInfo("%s", qPrintable(got));
        QVERIFY2(got.startsWith(expected), qPrintable(got));
        // One search per run: the mapper does not repeat it, even when no usable reply comes.
        QCOMPARE(gateway.searches.size(), 1);
        // With an empty controlPath any POST at all fails this comparison, so those rows also
        // prove that nothing was asked of a service.
        for (const TestHttpServer::Request& r : gateway.http.requests()) {
            if (r.method == "POST")
                QCOMPARE(r.path, controlPath);
        }
        // The loop above would pass without a single POST, so rows that name a path need this
        // check too.
        if (!controlPath.isEmpty())
            QVERIFY(!gateway.posts("AddPortMapping").isEmpty());
    }

    // Pins the bytes that go over the wire, because routers can be picky about headers and element
    // order. A change to the mapper's request text has to be made here as well.
    void requestsAreExact()
    {
        FakeGateway gateway;
        gateway.http.setBody("/desc.xml", description(service(kIp, "/ctl/ip")));
        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        mapper.start(40000, 4500);
        // The signal carries the external address, so once it has arrived both SOAP requests have
        // been answered and can be read from the gateway.
        QVERIFY(mapped.wait());

        const QByteArray search = gateway.searches.first();
        QCOMPARE(search, QByteArray("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
                                    "MX: 2\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n\r\n"));
        const QList<TestHttpServer::Request> requests = gateway.http.requests();
        QCOMPARE(requests.first().path, QByteArray("/desc.xml"));
        QCOMPARE(requests.first().headers.value("user-agent"), QByteArray("VarnLauncher/1.0 UPnP/1.1"));

        const TestHttpServer::Request add = gateway.posts("AddPortMapping").first();
        // The action header is the service type, a # and the action name, with the quotation marks
        // being part of the value.
        QCOMPARE(add.headers.value("soapaction"), ("\"" + kIp + "#AddPortMapping\"").toUtf8());
        QCOMPARE(add.headers.value("content-type"), QByteArray("text/xml; charset=\"utf-8\""));
        QCOMPARE(add.headers.value("user-agent"), QByteArray("VarnLauncher/1.0 UPnP/1.1"));
        // Compared as a whole, so order, namespaces and the empty remote host count. The port
        // passed to start appears as both the external and the internal port, and the lease asked
        // for first is 3600 seconds.
        QCOMPARE(add.body,
                 ("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                  "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:AddPortMapping xmlns:u=\"" +
                  kIp +
                  "\"><NewRemoteHost></NewRemoteHost><NewExternalPort>40000</NewExternalPort><NewProtocol>UDP"
                  "</NewProtocol><NewInternalPort>40000</NewInternalPort><NewInternalClient>127.0.0.1"
                  "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>VarnLauncher P2P"
                  "</NewPortMappingDescription><NewLeaseDuration>3600</NewLeaseDuration></u:AddPortMapping>"
                  "</s:Body></s:Envelope>")
                     .toUtf8());
        const TestHttpServer::Request external = gateway.posts("GetExternalIPAddress").first();
        QCOMPARE(external.headers.value("soapaction"), ("\"" + kIp + "#GetExternalIPAddress\"").toUtf8());
        QVERIFY(external.body.endsWith("<u:GetExternalIPAddress xmlns:u=\"" + kIp.toUtf8() +
                                       "\"></u:GetExternalIPAddress></s:Body></s:Envelope>"));

        // stop removes the mapping this run made, for the same port.
        mapper.stop(1500);
        // Polls with the event loop running, which gives the gateway in this same process the
        // chance to take the request in.
        QTRY_COMPARE(gateway.posts("DeletePortMapping").size(), 1);
        const QByteArray removal = gateway.posts("DeletePortMapping").first().body;
        QVERIFY(removal.contains("<NewExternalPort>40000</NewExternalPort><NewProtocol>UDP</NewProtocol>"));
    }

    // The first AddPortMapping is answered with fault 725. The mapper must not report a failure
    // but ask once more with a lease of 0, which gives two requests: 3600, then 0.
    void permanentOnlyRouterIsAskedWithZero()
    {
        FakeGateway gateway;
        gateway.http.setBody("/desc.xml", description(service(kIp, "/ctl/ip")));
        gateway.addFaults = {725};
        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        QSignalSpy failed(&mapper, &upnp::Mapper::failed);
        mapper.start(40001, 4500);
        QVERIFY(mapped.wait());
        QCOMPARE(failed.count(), 0);
        const QList<TestHttpServer::Request> adds = gateway.posts("AddPortMapping");
        QCOMPARE(adds.size(), 2);
        QVERIFY(adds.at(0).body.contains("<NewLeaseDuration>3600</NewLeaseDuration>"));
        QVERIFY(adds.at(1).body.contains("<NewLeaseDuration>0</NewLeaseDuration>"));
    }

    // The table entry may be written with or without a scheme; both forms have to lead to the same
    // UDP port.
    void searchGoesWhereTheEndpointTableSays_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("address and port") << QStringLiteral("127.0.0.1:%1");
        QTest::newRow("with a scheme") << QStringLiteral("http://127.0.0.1:%1");
    }
    void searchGoesWhereTheEndpointTableSays()
    {
        QFETCH(QString, form);
        FakeGateway gateway;
        gateway.http.setBody("/desc.xml", description(service(kIp, "/ctl/ip")));
        // There is no aimAt here: the target must come from the endpoint table. The entry is set
        // before the mapper is made, so it is in place whenever the mapper reads it.
        Endpoints::setBase(QStringLiteral("upnpSsdp"), form.arg(gateway.ssdp.localPort()));
        // The table is shared by the whole process. The guard resets it even if a failed check
        // leaves the test early.
        auto restore = qScopeGuard([] { Endpoints::reset(); });
        upnp::Mapper mapper;
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        mapper.start(40004, 4500);
        QVERIFY(mapped.wait());
        QCOMPARE(gateway.searches.size(), 1);
    }

    // With a renewal each 100 ms, three requests mean the first mapping and two renewals. Renewals
    // stay silent, so mapped is still counted once.
    void leaseIsRenewed()
    {
        FakeGateway gateway;
        gateway.http.setBody("/desc.xml", description(service(kIp, "/ctl/ip")));
        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        mapper.setRenewIntervalMs(100);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        mapper.start(40002, 4500);
        QVERIFY(mapped.wait());
        QTRY_VERIFY(gateway.posts("AddPortMapping").size() >= 3);
        QCOMPARE(mapped.count(), 1);
    }

    // The description takes 800 ms but the time-out is 300 ms, so failed comes first. The run goes
    // on listening after that, and the late answer still ends in mapped. A receiver of failed must
    // therefore be ready for a later mapped.
    void lateAnswerFailsThenMaps()
    {
        FakeGateway gateway;
        gateway.http.setBody("/desc.xml", description(service(kIp, "/ctl/ip")));
        TestHttpServer::Route slow;
        slow.body = description(service(kIp, "/ctl/ip"));
        slow.stallMs = 800;
        gateway.http.setRoute("/desc.xml", slow);
        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        QSignalSpy failed(&mapper, &upnp::Mapper::failed);
        mapper.start(40003, 300);
        QVERIFY(mapped.wait(5000));
        QCOMPARE(outcome(mapped, failed),
                 QStringLiteral("failed 路由器无 UPnP 响应，已跳过自动端口映射 | mapped 40003 203.0.113.9"));
    }

    void stopOrRestartSilencesARun_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("stop") << false;
        QTest::newRow("second start") << true;
    }
    // Interrupts a run in the middle of its exchange, by stop or by a second start, and checks
    // that the interrupted run emits nothing more.
    void stopOrRestartSilencesARun()
    {
        QFETCH(bool, restart);
        FakeGateway gateway;
        TestHttpServer::Route slow;
        slow.body = description(service(kIp, "/ctl/ip"));
        slow.stallMs = 500;
        gateway.http.setRoute("/desc.xml", slow);
        upnp::Mapper mapper;
        aimAt(mapper, gateway);
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        QSignalSpy failed(&mapper, &upnp::Mapper::failed);
        mapper.start(40004, 4500);
        // Once the request has arrived, the run is waiting for the answer that is held back for
        // 500 ms. Interrupting earlier would not test a pending download.
        QTRY_COMPARE(gateway.http.requestCount("/desc.xml"), 1);
        if (restart) {
            gateway.answerSearch = false; // the second run hears nothing and fails on its own
            mapper.start(40005, 4500);
            QVERIFY(failed.wait(5000));
            // Exactly one failure is expected, the second run's own. A signal from the first run
            // would add a second part to the text.
            QCOMPARE(outcome(mapped, failed), QStringLiteral("failed 路由器未开启 UPnP，已跳过自动端口映射"));
        } else {
            mapper.stop();
            // One second is well past the 500 ms stall, so the held-back answer would have shown
            // its effect by now.
            QVERIFY(!QTest::qWaitFor([&] { return mapped.count() + failed.count() > 0; }, 1000));
        }
        QVERIFY(gateway.posts("AddPortMapping").isEmpty());
    }

    // Runs the mapper against miniupnpd on a simulated home router and asks upnpc, an independent
    // client, what the router really holds. It is skipped where the namespaces or the programs are
    // not available.
    void realGateway()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        if (QStandardPaths::findExecutable(QStringLiteral("miniupnpd")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("upnpc")).isEmpty())
            QSKIP("miniupnpd or upnpc is not installed: scripts/setup installs miniupnpd-nftables and miniupnpc");
        NetLab lab;
        QString error;
        QVERIFY2(lab.createHomes(&error), qPrintable(error));
        // miniupnpd refuses a carrier-grade WAN address as external; the lab's router gets a
        // public-range one too (nothing leaves the namespaces).
        QVERIFY(lab.exec("routerA", {"ip", "addr", "add", "45.1.0.2/24", "dev", "wan0"}));
        // miniupnpd puts its rules into the chains named after it. They must exist beforehand and
        // be reached by a jump from the hooked chains, or its mappings would have no effect.
        const QString ruleset = QStringLiteral(
            "table inet filter {\n"
            "  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }\n"
            "  chain miniupnpd { }\n"
            "  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }\n"
            "  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; "
            "}\n"
            "  chain prerouting_miniupnpd { }\n"
            "  chain postrouting_miniupnpd { }\n"
            "}\n");
        QTemporaryDir dir;
        QFile rules(dir.filePath("miniupnpd.nft"));
        QVERIFY(rules.open(QIODevice::WriteOnly));
        rules.write(ruleset.toUtf8());
        // Closing flushes the text to disk, which has to happen before nft reads the file by name.
        rules.close();
        QVERIFY(lab.exec("routerA", {"nft", "-f", rules.fileName()}));
        QFile config(dir.filePath("miniupnpd.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // ext_ip repeats the address just added to wan0 and is the one the mapper must report. The
        // permission rules are tried in order, so the line allowing the home network has to stand
        // before the one that denies everything.
        config.write("ext_ifname=wan0\nlistening_ip=lan0\nhttp_port=0\nenable_natpmp=no\nenable_upnp=yes\n"
                     "secure_mode=yes\nsystem_uptime=yes\next_ip=45.1.0.2\n"
                     "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                     "allow 1024-65535 10.1.0.0/24 1024-65535\ndeny 0-65535 0.0.0.0/0 0-65535\n");
        config.close();
        QObject owner;
        QProcess* daemon =
            lab.start("routerA", {"miniupnpd", "-f", config.fileName(), "-d", "-P", dir.filePath("pid")}, &owner);
        QVERIFY(daemon->waitForStarted());
        // Asks the daemon to end, and kills it after three seconds. The guard is made after owner,
        // so it runs before owner deletes the process object.
        auto stopDaemon = qScopeGuard([daemon] {
            daemon->terminate();
            if (!daemon->waitForFinished(3000)) {
                daemon->kill();
                daemon->waitForFinished();
            }
        });
        auto listing = [&lab] {
            QString out;
            lab.exec("homeA", {"upnpc", "-l"}, &out, 15000);
            return out;
        };

        // The mapper's sockets (and its HTTP thread) are made inside home A.
        QVERIFY(lab.enter("homeA"));
        // Made before the mapper, so it runs after the mapper is destroyed: the sockets are closed
        // while still inside home A.
        auto back = qScopeGuard([&lab] { lab.leave(); });
        upnp::Mapper mapper;
        QSignalSpy mapped(&mapper, &upnp::Mapper::mapped);
        QSignalSpy failed(&mapper, &upnp::Mapper::failed);
        bool done = false;
        // Each attempt waits 5000 ms, longer than the 4500 ms of the run. Failures of early
        // attempts are kept in the spy and appear in the message if none succeeds.
        for (int attempt = 0; attempt < 3 && !done; ++attempt) { // the daemon may still be starting
            mapper.start(40010, 4500);
            done = QTest::qWaitFor([&] { return mapped.count() > 0; }, 5000);
        }
        QVERIFY2(done, qPrintable(outcome(mapped, failed)));
        const QHostAddress external = *static_cast<const QHostAddress*>(mapped.last().at(1).constData());
        QCOMPARE(external.toString(), QStringLiteral("45.1.0.2"));
        const QString before = listing();
        qInfo("upnpc -l before stop:\n%s", qPrintable(before));
        // The internal address is home A's own, which shows that the mapper picked the address
        // facing the router.
        QVERIFY(before.contains(QStringLiteral("UDP 40010->10.1.0.2:40010")));
        mapper.stop(1500);
        // Listed without polling: the mapping has to be gone by the time stop(1500) returns.
        const QString after = listing();
        qInfo("upnpc -l after stop:\n%s", qPrintable(after));
        QVERIFY(!after.contains(QStringLiteral("40010->")));
    }
};

QTEST_GUILESS_MAIN(UpnpMapperTest)
#include "tst_upnpmapper.moc"

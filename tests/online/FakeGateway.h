#pragma once

#include "TestHttpServer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QUdpSocket>

// A home router for UPnP tests: an SSDP responder on 127.0.0.1 and the
// device description and control URLs on a TestHttpServer.

namespace {

const QString kIp = QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:1");
const QString kPpp = QStringLiteral("urn:schemas-upnp-org:service:WANPPPConnection:1");

QByteArray service(const QString& type, const QString& control)
{
    return QStringLiteral("<service><serviceType>%1</serviceType><serviceId>x</serviceId>"
                          "<controlURL>%2</controlURL></service>")
        .arg(type, control)
        .toUtf8();
}

QByteArray description(const QByteArray& services, const QString& urlBase = QString())
{
    QByteArray xml = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">";
    if (!urlBase.isEmpty())
        xml += "<URLBase>" + urlBase.toUtf8() + "</URLBase>";
    xml += "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
           "<serviceList>" +
           services + "</serviceList></device></root>";
    return xml;
}

QByteArray fault(int code)
{
    return QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                          "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>%1</errorCode>"
                          "</UPnPError></detail></s:Fault></s:Body></s:Envelope>")
        .arg(code)
        .toUtf8();
}

QByteArray externalAnswer(const QString& address)
{
    return QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                          "<s:Body><u:GetExternalIPAddressResponse xmlns:u=\"%1\"><NewExternalIPAddress>%2"
                          "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>")
        .arg(kIp, address)
        .toUtf8();
}

// A home router played by the test: an SSDP responder on 127.0.0.1 and the
// description and control URLs on the HTTP server, every request recorded.
struct FakeGateway
{
    TestHttpServer http;
    QUdpSocket ssdp;
    QList<QByteArray> searches;
    QByteArray ssdpReply; // "%1" becomes the HTTP base URL
    bool answerSearch = true;

    // Control behaviour, read on the server thread.
    QMutex mutex;
    int addStatus = 200;
    QList<int> addFaults; // UPnP error codes answered to the first AddPortMapping requests
    int externalStatus = 200;
    QByteArray externalBody = externalAnswer(QStringLiteral("203.0.113.9"));

    FakeGateway()
    {
        ssdp.bind(QHostAddress::LocalHost, 0);
        ssdpReply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n"
                    "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                    "USN: uuid:fake::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                    "LOCATION: %1/desc.xml\r\nSERVER: fake/1.0 UPnP/1.1\r\n\r\n";
        QObject::connect(&ssdp, &QUdpSocket::readyRead, [this] {
            while (ssdp.hasPendingDatagrams()) {
                const QNetworkDatagram d = ssdp.receiveDatagram();
                searches.append(d.data());
                if (answerSearch)
                    ssdp.writeDatagram(QByteArray(ssdpReply).replace("%1", http.baseUrl().toLatin1()),
                                       d.senderAddress(), quint16(d.senderPort()));
            }
        });
        for (const QByteArray path : {"/ctl/ip", "/ctl/ppp", "/root/ctl/rel", "/upnp/control/WANIPConn1", "/ctl/l3"})
            http.setHandler(path, [this](const TestHttpServer::Request& r) { return control(r); });
    }

    TestHttpServer::Route control(const TestHttpServer::Request& r)
    {
        QMutexLocker lock(&mutex);
        TestHttpServer::Route route;
        const QByteArray action = r.headers.value("soapaction");
        if (action.contains("#AddPortMapping")) {
            if (!addFaults.isEmpty()) {
                route.status = 500;
                route.body = fault(addFaults.takeFirst());
            } else {
                route.status = addStatus;
                route.body = addStatus == 200 ? QByteArray("<ok/>") : fault(718);
            }
        } else if (action.contains("#GetExternalIPAddress")) {
            route.status = externalStatus;
            route.body = externalBody;
        } else if (action.contains("#DeletePortMapping")) {
            route.body = "<ok/>";
        } else {
            route.status = 404;
        }
        return route;
    }

    QList<TestHttpServer::Request> posts(const QByteArray& action) const
    {
        QList<TestHttpServer::Request> list;
        for (const TestHttpServer::Request& r : http.requests()) {
            if (r.method == "POST" && r.headers.value("soapaction").contains("#" + action))
                list.append(r);
        }
        return list;
    }
};

} // namespace

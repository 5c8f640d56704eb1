#include "online/UpnpMapper.h"

#include "app/Endpoints.h"
#include "app/TransferError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <QXmlStreamReader>

namespace upnp {

namespace {

const char kUserAgent[] = "VarnLauncher/1.0 UPnP/1.1";
const char kSearchTarget[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
const int kDiscoveryMs = 1800;
const int kRenewMs = 1800 * 1000;
const int kLeaseSeconds = 3600;
const qint64 kMaxDescriptionBytes = 256 * 1024;

const char kNoSocket[] = "无法创建 SSDP 套接字";
const char kNoUpnp[] = "路由器未开启 UPnP，已跳过自动端口映射";
const char kNoAnswer[] = "路由器无 UPnP 响应，已跳过自动端口映射";
const char kDescriptionFailed[] = "读取路由器描述失败：";
const char kNoService[] = "路由器未提供端口映射服务";
const char kNoPrivateAddress[] = "没有可用的内网地址";
const char kRefused[] = "端口映射被路由器拒绝：";

bool searchTargetAccepted(const QString& st)
{
    return st.startsWith(QLatin1String("urn:schemas-upnp-org:device:InternetGatewayDevice:")) ||
           st.startsWith(QLatin1String("urn:schemas-upnp-org:service:WANIPConnection:")) ||
           st.startsWith(QLatin1String("urn:schemas-upnp-org:service:WANPPPConnection:"));
}

QString readElementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

} // namespace

bool isPrivateIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    if (!ok)
        return false;
    return (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u);
}

ControlPoint parseDescription(const QByteArray& body, const QUrl& location)
{
    QXmlStreamReader xml(body);
    QUrl base = location;
    QString type;
    QString control;
    bool inService = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("URLBase")) {
                const QString text = readElementText(xml);
                if (!text.isEmpty())
                    base = QUrl(text);
            } else if (name == QLatin1String("service")) {
                type.clear();
                control.clear();
                inService = true;
            } else if (inService && name == QLatin1String("serviceType")) {
                type = readElementText(xml);
            } else if (inService && name == QLatin1String("controlURL")) {
                control = readElementText(xml);
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("service")) {
            if (!control.isEmpty() &&
                (type.contains(QLatin1String("WANIPConnection")) || type.contains(QLatin1String("WANPPPConnection"))))
                return ControlPoint{base.resolved(QUrl(control)), type};
            inService = false;
        }
    }
    return {};
}

QByteArray soapBody(const QString& serviceType, const QString& action, const QList<QPair<QString, QString>>& arguments)
{
    QString inner;
    for (const auto& [name, value] : arguments)
        inner += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\"?>"
                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<s:Body><u:%1 xmlns:u=\"%2\">%3</u:%1></s:Body></s:Envelope>")
        .arg(action, serviceType.toHtmlEscaped(), inner)
        .toUtf8();
}

Mapper::Mapper(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // "address:port" (a scheme, as in a table pointing everything at one closed port, is
    // ignored); a whole program run can aim the search elsewhere through the endpoint table.
    QString target = Endpoints::base(QStringLiteral("upnpSsdp"));
    target.remove(QRegularExpression(QStringLiteral("^[a-z]+://")));
    const int colon = target.lastIndexOf(QLatin1Char(':'));
    m_ssdpAddress = QHostAddress(target.left(colon));
    m_ssdpPort = quint16(target.midRef(colon + 1).toUInt());
    m_renew = new QTimer(this);
    m_renew->setInterval(kRenewMs);
    connect(m_renew, &QTimer::timeout, this, &Mapper::renew);
}

Mapper::~Mapper()
{
    stop();
}

void Mapper::setSsdpTarget(const QHostAddress& address, quint16 port)
{
    m_ssdpAddress = address;
    m_ssdpPort = port;
}

void Mapper::setRenewIntervalMs(int ms)
{
    m_renew->setInterval(ms);
}

void Mapper::dropReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void Mapper::stop(int waitMs)
{
    m_done = true;
    m_renew->stop();
    if (m_overall)
        m_overall->stop();
    if (m_discovery)
        m_discovery->stop();
    dropReply();
    if (m_ssdp) {
        m_ssdp->disconnect(this);
        m_ssdp->close();
        m_ssdp->deleteLater();
        m_ssdp = nullptr;
    }
    if (!m_haveMapping)
        return;
    // The mapping this run made goes again; a lost request leaves only the finite lease.
    m_haveMapping = false;
    QNetworkReply* removal = post(QStringLiteral("DeletePortMapping"),
                                  {{QStringLiteral("NewRemoteHost"), QString()},
                                   {QStringLiteral("NewExternalPort"), QString::number(m_port)},
                                   {QStringLiteral("NewProtocol"), QStringLiteral("UDP")}},
                                  true);
    connect(removal, &QNetworkReply::finished, removal, &QObject::deleteLater);
    if (waitMs > 0 && removal->isRunning()) {
        QEventLoop loop;
        connect(removal, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void Mapper::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    if (m_overall)
        m_overall->stop();
    emit failed(reason);
}

void Mapper::start(quint16 port, int timeoutMs)
{
    stop();
    m_port = port;
    m_done = false;
    m_controlUrl.clear();
    m_serviceType.clear();
    m_externalIp.clear();
    m_router.clear();
    m_internalClient.clear();
    m_leaseSeconds = kLeaseSeconds;

    delete m_overall;
    m_overall = new QTimer(this);
    m_overall->setSingleShot(true);
    connect(m_overall, &QTimer::timeout, this, [this] { fail(QString::fromUtf8(kNoAnswer)); });
    m_overall->start(timeoutMs);

    m_ssdp = new QUdpSocket(this);
    if (!m_ssdp->bind(QHostAddress::AnyIPv4, 0)) {
        fail(QString::fromUtf8(kNoSocket));
        return;
    }
    const QByteArray search = QByteArray("M-SEARCH * HTTP/1.1\r\n"
                                         "HOST: 239.255.255.250:1900\r\n"
                                         "MAN: \"ssdp:discover\"\r\n"
                                         "MX: 2\r\n"
                                         "ST: ") +
                              kSearchTarget + "\r\n\r\n";
    m_ssdp->writeDatagram(search, m_ssdpAddress, m_ssdpPort);
    connect(m_ssdp, &QUdpSocket::readyRead, this, &Mapper::onSsdpReply);

    delete m_discovery;
    m_discovery = new QTimer(this);
    m_discovery->setSingleShot(true);
    connect(m_discovery, &QTimer::timeout, this, [this] { fail(QString::fromUtf8(kNoUpnp)); });
    m_discovery->start(kDiscoveryMs);
}

bool Mapper::fromLocalSubnet(const QHostAddress& sender) const
{
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                sender.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

void Mapper::onSsdpReply()
{
    while (m_ssdp && m_ssdp->hasPendingDatagrams()) {
        QByteArray datagram(int(qMax<qint64>(0, m_ssdp->pendingDatagramSize())), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 size = m_ssdp->readDatagram(datagram.data(), datagram.size(), &sender);
        if (size < 0)
            continue;
        datagram.truncate(int(size));
        const int nul = datagram.indexOf('\0');
        const QString text = QString::fromLatin1(nul < 0 ? datagram : datagram.left(nul));
        QString location;
        QString searchTarget;
        bool haveLocation = false;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            const QString head = line.left(9);
            if (!haveLocation && head.compare(QLatin1String("LOCATION:"), Qt::CaseInsensitive) == 0) {
                location = line.mid(9).trimmed();
                haveLocation = true;
            } else if (searchTarget.isEmpty() && line.left(3).compare(QLatin1String("ST:"), Qt::CaseInsensitive) == 0) {
                searchTarget = line.mid(3).trimmed();
            }
        }
        const QUrl url(location, QUrl::TolerantMode);
        bool ipv4 = false;
        sender.toIPv4Address(&ipv4);
        // Only a gateway on this machine's own networks that describes itself is believed.
        if (location.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("http") || !ipv4 ||
            !searchTargetAccepted(searchTarget) || !fromLocalSubnet(sender) ||
            !QHostAddress(url.host()).isEqual(sender, QHostAddress::TolerantConversion))
            continue;
        if (m_discovery)
            m_discovery->stop();
        m_ssdp->disconnect(this);
        m_router = QHostAddress(sender.toIPv4Address());
        fetchDescription(url);
        return;
    }
}

void Mapper::fetchDescription(const QUrl& location)
{
    QNetworkRequest request(location);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setTransferTimeout(m_requestTimeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxDescriptionBytes && m_reply) {
            dropReply();
            fail(QString::fromUtf8(kDescriptionFailed) + QStringLiteral("描述超过 256 KB"));
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &Mapper::onDescription);
}

void Mapper::onDescription()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        fail(QString::fromUtf8(kDescriptionFailed) + transferErrorText(reply->errorString()));
        return;
    }
    const QUrl location = reply->url();
    const ControlPoint point = parseDescription(reply->read(kMaxDescriptionBytes), location);
    // The control point must be the router that sent the description.
    if (point.controlUrl.isEmpty() || point.serviceType.isEmpty() || point.controlUrl.host() != location.host() ||
        point.controlUrl.port(80) != location.port(80) || point.controlUrl.scheme() != QLatin1String("http")) {
        fail(QString::fromUtf8(kNoService));
        return;
    }
    m_controlUrl = point.controlUrl;
    m_serviceType = point.serviceType;

    // The address this machine uses towards the router, not whichever interface comes first.
    QUdpSocket probe;
    probe.connectToHost(m_router, 1900);
    const QHostAddress local = probe.localAddress();
    probe.abort();
    const bool routerIsThisMachine = m_router.isLoopback();
    if (!isPrivateIPv4(local) && !(routerIsThisMachine && local.isLoopback())) {
        fail(QString::fromUtf8(kNoPrivateAddress));
        return;
    }
    m_internalClient = local.toString();
    requestMapping(m_leaseSeconds);
}

QNetworkReply* Mapper::post(const QString& action, const QList<QPair<QString, QString>>& arguments, bool userAgent)
{
    QNetworkRequest request(m_controlUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=\"utf-8\""));
    request.setRawHeader("SOAPACTION", QStringLiteral("\"%1#%2\"").arg(m_serviceType, action).toUtf8());
    if (userAgent)
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setTransferTimeout(m_requestTimeoutMs);
    return m_network->post(request, soapBody(m_serviceType, action, arguments));
}

void Mapper::requestMapping(int leaseSeconds)
{
    m_reply = post(QStringLiteral("AddPortMapping"),
                   {{QStringLiteral("NewRemoteHost"), QString()},
                    {QStringLiteral("NewExternalPort"), QString::number(m_port)},
                    {QStringLiteral("NewProtocol"), QStringLiteral("UDP")},
                    {QStringLiteral("NewInternalPort"), QString::number(m_port)},
                    {QStringLiteral("NewInternalClient"), m_internalClient},
                    {QStringLiteral("NewEnabled"), QStringLiteral("1")},
                    {QStringLiteral("NewPortMappingDescription"), QStringLiteral("VarnLauncher P2P")},
                    {QStringLiteral("NewLeaseDuration"), QString::number(leaseSeconds)}},
                   true);
    connect(m_reply, &QNetworkReply::finished, this, [this, leaseSeconds] { onMappingReply(leaseSeconds); });
}

void Mapper::onMappingReply(int leaseSeconds)
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        // A router that only keeps permanent mappings (error 725) is asked once more for one.
        if (leaseSeconds != 0 && body.contains("<errorCode>725</errorCode>")) {
            m_leaseSeconds = 0;
            requestMapping(0);
            return;
        }
        fail(QString::fromUtf8(kRefused) + transferErrorText(reply->errorString()));
        return;
    }
    const bool renewal = m_haveMapping;
    m_haveMapping = true;
    if (m_leaseSeconds > 0)
        m_renew->start();
    if (!renewal)
        requestExternalAddress();
}

void Mapper::requestExternalAddress()
{
    m_reply = post(QStringLiteral("GetExternalIPAddress"), {}, false);
    connect(m_reply, &QNetworkReply::finished, this, &Mapper::onExternalAddress);
}

void Mapper::onExternalAddress()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    QXmlStreamReader xml(reply->readAll());
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("NewExternalIPAddress")) {
            const QHostAddress address(readElementText(xml));
            if (!address.isNull() && !address.isLoopback())
                m_externalIp = address;
            break;
        }
    }
    m_done = true;
    if (m_overall)
        m_overall->stop();
    emit mapped(m_port, m_externalIp);
}

void Mapper::renew()
{
    if (!m_haveMapping || m_reply)
        return;
    requestMapping(m_leaseSeconds);
}

} // namespace upnp

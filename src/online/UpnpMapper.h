#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUdpSocket;

namespace upnp {

// True for 10/8, 172.16/12 and 192.168/16.
bool isPrivateIPv4(const QHostAddress& address);

// What a device description offers for port mapping.
struct ControlPoint
{
    QUrl controlUrl; // resolved against URLBase or the description's location
    QString serviceType;
};
// Reads a device description: the first WANIPConnection or WANPPPConnection
// service with a control URL; an empty control URL when there is none.
ControlPoint parseDescription(const QByteArray& xml, const QUrl& location);
// The SOAP envelope of one action; arguments are (name, value) in order.
QByteArray soapBody(const QString& serviceType, const QString& action, const QList<QPair<QString, QString>>& arguments);

// Asks the home router (UPnP Internet Gateway Device) to forward one UDP port
// to this machine and learns its external address: SSDP search, device
// description, AddPortMapping, GetExternalIPAddress. The mapping has a lease
// of an hour, renewed every half hour until stop(), which removes it again.
class Mapper : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Mapper)

public:
    explicit Mapper(QObject* parent = nullptr);
    ~Mapper() override;

    // Maps port (UDP, same number outside and inside); the answer is mapped or failed.
    void start(quint16 port, int timeoutMs);
    // Ends the run silently and removes the mapping this run made (best effort;
    // waits up to waitMs for the router's answer, for use at exit).
    void stop(int waitMs = 0);

    // Tests aim the search at a unicast fake instead of the multicast group.
    void setSsdpTarget(const QHostAddress& address, quint16 port);
    // Each HTTP request's own limit (inside the overall time-out).
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }
    // How often the lease is renewed (1800 s).
    void setRenewIntervalMs(int ms);

signals:
    void mapped(ushort externalPort, const QHostAddress& externalIp);
    void failed(const QString& reason);

private:
    void onSsdpReply();
    void fetchDescription(const QUrl& location);
    void onDescription();
    void requestMapping(int leaseSeconds);
    void onMappingReply(int leaseSeconds);
    void requestExternalAddress();
    void onExternalAddress();
    void renew();
    QNetworkReply* post(const QString& action, const QList<QPair<QString, QString>>& arguments, bool userAgent);
    void fail(const QString& reason);
    void dropReply();
    bool fromLocalSubnet(const QHostAddress& sender) const;

    QNetworkAccessManager* m_network = nullptr;
    QUdpSocket* m_ssdp = nullptr;
    QTimer* m_overall = nullptr;
    QTimer* m_discovery = nullptr;
    QTimer* m_renew = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_controlUrl;
    QString m_serviceType;
    QHostAddress m_externalIp;
    QHostAddress m_router;
    QString m_internalClient;
    quint16 m_port = 0;
    bool m_done = true;
    bool m_haveMapping = false; // this run's mapping stands on the router
    int m_leaseSeconds = 3600;
    QHostAddress m_ssdpAddress;
    quint16 m_ssdpPort = 1900;
    int m_requestTimeoutMs = 3000;
};

} // namespace upnp

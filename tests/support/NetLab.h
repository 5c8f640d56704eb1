#pragma once

#include "NetWire.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QProcess;

// Network namespaces for tests and benchmarks that need real routing, NAT and
// loss: uniquely named namespaces joined by veth links, removed again when
// the lab is destroyed (also when a test fails). It never touches the
// machine's own interfaces. Needs root; tests call available() and QSKIP with
// its reason. tests/support/netlab.sh builds the same layout by hand.
// Every link has its segmentation and receive offloads switched off, so the
// kernel handles, and a loss rule drops, single packets of at most the MTU
// rather than aggregates of up to 64 KB.
//
// Pair:  "a" (veth0 10.77.0.1/24) <-> "b" (veth0 10.77.0.2/24)
// Wired pair: "a" (veth0 10.77.1.1/24) <-> "wire" (wa, tun0, wb) <-> "b" (veth0 10.77.2.1/24);
//        "wire" routes everything between a and b through its NetWire
// Homes: "homeA" eth0 10.1.0.2 -> "routerA" lan0 10.1.0.1, wan0 100.64.1.2 (masquerade)
//        -> "internet" ra0 100.64.1.1, rb0 100.64.2.1 <- "routerB" wan0 100.64.2.2,
//        lan0 10.2.0.1 <- "homeB" eth0 10.2.0.2
class NetLab
{
public:
    NetLab();
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // False with the reason when namespaces cannot be made here.
    static bool available(QString* reason);

    struct LossCount
    {
        qint64 seen = 0;    // packets that met the loss rules
        qint64 dropped = 0; // of those, dropped
        qint64 droppedBytes = 0;
    };

    bool createPair(QString* error);
    bool createWiredPair(const WireShape& shape, QString* error);
    bool createHomes(QString* error);

    // The namespace name of a role ("a", "homeA", "internet", ...).
    QString name(const QString& role) const;
    // The first IPv4 address given to role's namespace ("10.77.0.1" for "a" of the pair).
    QString address(const QString& role) const;
    // Drops percent % of the packets arriving on device in role's namespace
    // (nft numgen); a second call for the same namespace adds a rule.
    bool addLoss(const QString& role, const QString& device, int percent, QString* error = nullptr);
    // What the loss rules of role's namespace met and dropped so far.
    LossCount lossCount(const QString& role) const;

    // Runs a command inside role's namespace and waits for it.
    bool exec(const QString& role, const QStringList& command, QString* output = nullptr, int timeoutMs = 10000) const;
    // Starts a command inside role's namespace; the caller owns the process.
    QProcess* start(const QString& role, const QStringList& command, QObject* parent) const;

    // Moves the calling thread into role's namespace: sockets made afterwards live there.
    bool enter(const QString& role);
    // Back to the namespace the lab was made in.
    bool leave();

private:
    bool addNamespace(const QString& role, QString* error);
    bool link(const QString& roleA, const QString& devA, const QString& addrA, const QString& roleB,
              const QString& devB, const QString& addrB, QString* error);
    bool ip(const QStringList& args, QString* error) const;
    bool nftApply(const QString& role, const QString& ruleset, QString* error) const;
    bool offloadsOff(const QString& role, const QString& device, QString* error) const;

    QString m_prefix;
    QStringList m_made;                  // namespace names, to remove
    QHash<QString, QString> m_addresses; // role -> first address
    std::unique_ptr<NetWire> m_wire;
    int m_originalNs = -1;
};

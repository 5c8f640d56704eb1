#include "NetLab.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

const QString kNamePrefix = QStringLiteral("vlab");

bool run(const QString& program, const QStringList& args, QString* output, int timeoutMs,
         const QByteArray& input = QByteArray())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(5000)) {
        if (output)
            *output = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (output)
            *output = QString::fromLocal8Bit(process.readAll()) + QStringLiteral(" (timed out)");
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Namespaces left by a lab whose process died (crash, kill) are removed.
void removeStaleNamespaces()
{
    const QStringList names = QDir(QStringLiteral("/var/run/netns")).entryList(QDir::Files);
    const QRegularExpression pattern(QStringLiteral("^vlab(\\d+)x"));
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        if (pid != getpid() && kill(pid, 0) != 0)
            run(QStringLiteral("ip"), {"netns", "delete", name}, nullptr, 5000);
    }
}

} // namespace

NetLab::NetLab()
{
    static int counter = 0;
    m_prefix = kNamePrefix + QString::number(getpid()) + QLatin1Char('x') + QString::number(++counter);
    m_originalNs = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

NetLab::~NetLab()
{
    leave();
    m_wire.reset(); // its device goes with its namespace
    for (const QString& name : qAsConst(m_made))
        run(QStringLiteral("ip"), {"netns", "delete", name}, nullptr, 5000);
    if (m_originalNs >= 0)
        ::close(m_originalNs);
}

bool NetLab::available(QString* reason)
{
    static int cached = -1;
    static QString why;
    if (cached < 0) {
        if (geteuid() != 0) {
            why = QStringLiteral("network namespaces need root");
        } else if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() ||
                   QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty() ||
                   QStandardPaths::findExecutable(QStringLiteral("ethtool")).isEmpty()) {
            why = QStringLiteral(
                "ip (iproute2), nft (nftables) or ethtool is not installed: scripts/setup installs them");
        } else {
            removeStaleNamespaces();
            const QString probe = kNamePrefix + QString::number(getpid()) + QStringLiteral("xprobe");
            QString output;
            if (run(QStringLiteral("ip"), {"netns", "add", probe}, &output, 5000)) {
                run(QStringLiteral("ip"), {"netns", "delete", probe}, nullptr, 5000);
            } else {
                why = QStringLiteral("network namespaces are not permitted here: ") + output.trimmed();
            }
        }
        cached = why.isEmpty() ? 1 : 0;
    }
    if (reason)
        *reason = why;
    return cached == 1;
}

QString NetLab::name(const QString& role) const
{
    return m_prefix + role;
}

QString NetLab::address(const QString& role) const
{
    return m_addresses.value(role);
}

bool NetLab::ip(const QStringList& args, QString* error) const
{
    QString output;
    if (run(QStringLiteral("ip"), args, &output, 10000))
        return true;
    if (error)
        *error = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')), output.trimmed());
    return false;
}

bool NetLab::addNamespace(const QString& role, QString* error)
{
    if (!ip({"netns", "add", name(role)}, error))
        return false;
    m_made.append(name(role));
    return ip({"-n", name(role), "link", "set", "lo", "up"}, error);
}

bool NetLab::link(const QString& roleA, const QString& devA, const QString& addrA, const QString& roleB,
                  const QString& devB, const QString& addrB, QString* error)
{
    for (const auto& [role, addr] : {std::make_pair(roleA, addrA), std::make_pair(roleB, addrB)}) {
        if (!m_addresses.contains(role))
            m_addresses.insert(role, addr.section(QLatin1Char('/'), 0, 0));
    }
    return ip({"-n", name(roleA), "link", "add", devA, "type", "veth", "peer", "name", devB, "netns", name(roleB)},
              error) &&
           offloadsOff(roleA, devA, error) && offloadsOff(roleB, devB, error) &&
           ip({"-n", name(roleA), "addr", "add", addrA, "dev", devA}, error) &&
           ip({"-n", name(roleB), "addr", "add", addrB, "dev", devB}, error) &&
           ip({"-n", name(roleA), "link", "set", devA, "up"}, error) &&
           ip({"-n", name(roleB), "link", "set", devB, "up"}, error);
}

// A veth hands TCP 64 KB segments and aggregates on receive; a lossy wire
// loses single packets, so both ends cut and keep everything at the MTU.
bool NetLab::offloadsOff(const QString& role, const QString& device, QString* error) const
{
    QString output;
    if (exec(role, {"ethtool", "-K", device, "tso", "off", "gso", "off", "gro", "off", "tx-udp-segmentation", "off"},
             &output))
        return true;
    if (error)
        *error = QStringLiteral("ethtool in %1: %2").arg(role, output.trimmed());
    return false;
}

bool NetLab::createPair(QString* error)
{
    return addNamespace(QStringLiteral("a"), error) && addNamespace(QStringLiteral("b"), error) &&
           link(QStringLiteral("a"), QStringLiteral("veth0"), QStringLiteral("10.77.0.1/24"), QStringLiteral("b"),
                QStringLiteral("veth0"), QStringLiteral("10.77.0.2/24"), error);
}

bool NetLab::createWiredPair(const WireShape& shape, QString* error)
{
    const QString wire = QStringLiteral("wire");
    if (!addNamespace(QStringLiteral("a"), error) || !addNamespace(QStringLiteral("b"), error) ||
        !addNamespace(wire, error) ||
        !link(QStringLiteral("a"), QStringLiteral("veth0"), QStringLiteral("10.77.1.1/24"), wire, QStringLiteral("wa"),
              QStringLiteral("10.77.1.254/24"), error) ||
        !link(QStringLiteral("b"), QStringLiteral("veth0"), QStringLiteral("10.77.2.1/24"), wire, QStringLiteral("wb"),
              QStringLiteral("10.77.2.254/24"), error) ||
        !ip({"-n", name(QStringLiteral("a")), "route", "add", "default", "via", "10.77.1.254"}, error) ||
        !ip({"-n", name(QStringLiteral("b")), "route", "add", "default", "via", "10.77.2.254"}, error))
        return false;
    m_wire = std::make_unique<NetWire>(shape);
    if (!m_wire->start(QStringLiteral("/var/run/netns/") + name(wire), error))
        return false;
    // What arrives from a or b goes into the device; what the wire writes back
    // comes in on tun0 and is routed on by the main table. The packets come back
    // on another device than their source's route, hence no reverse-path filter.
    return ip({"-n", name(wire), "link", "set", "tun0", "up"}, error) &&
           ip({"-n", name(wire), "route", "add", "default", "dev", "tun0", "table", "100"}, error) &&
           ip({"-n", name(wire), "rule", "add", "iif", "wa", "lookup", "100"}, error) &&
           ip({"-n", name(wire), "rule", "add", "iif", "wb", "lookup", "100"}, error) &&
           exec(wire, {"sysctl", "-qw", "net.ipv4.ip_forward=1", "net.ipv4.conf.all.rp_filter=0",
                       "net.ipv4.conf.default.rp_filter=0", "net.ipv4.conf.tun0.rp_filter=0"});
}

bool NetLab::createHomes(QString* error)
{
    for (const char* role : {"homeA", "routerA", "internet", "routerB", "homeB"}) {
        if (!addNamespace(QLatin1String(role), error))
            return false;
    }
    // As a home router: masquerade outwards, and nothing unsolicited from the
    // internet reaches the router itself. Without the drop, a peer's punch that
    // arrives before the home has sent anything would leave a conntrack entry that
    // makes the masquerade pick another port for the home's own punches.
    const QString masquerade = QStringLiteral("table ip varnnat {\n"
                                              "  chain post {\n"
                                              "    type nat hook postrouting priority 100;\n"
                                              "    oifname \"wan0\" masquerade\n"
                                              "  }\n"
                                              "  chain in {\n"
                                              "    type filter hook input priority 0;\n"
                                              "    iifname \"wan0\" ct state new drop\n"
                                              "  }\n"
                                              "}\n");
    for (const QString& side : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString n = side == QLatin1String("A") ? QStringLiteral("1") : QStringLiteral("2");
        const QString home = QStringLiteral("home") + side;
        const QString router = QStringLiteral("router") + side;
        if (!link(home, QStringLiteral("eth0"), QStringLiteral("10.%1.0.2/24").arg(n), router, QStringLiteral("lan0"),
                  QStringLiteral("10.%1.0.1/24").arg(n), error) ||
            !link(router, QStringLiteral("wan0"), QStringLiteral("100.64.%1.2/24").arg(n), QStringLiteral("internet"),
                  QStringLiteral("r%1").arg(side.toLower()) + QStringLiteral("0"),
                  QStringLiteral("100.64.%1.1/24").arg(n), error) ||
            !ip({"-n", name(home), "route", "add", "default", "via", QStringLiteral("10.%1.0.1").arg(n)}, error) ||
            !ip({"-n", name(router), "route", "add", "default", "via", QStringLiteral("100.64.%1.1").arg(n)}, error) ||
            !exec(router, {"sysctl", "-qw", "net.ipv4.ip_forward=1"}) || !nftApply(router, masquerade, error))
            return false;
    }
    return exec(QStringLiteral("internet"), {"sysctl", "-qw", "net.ipv4.ip_forward=1"});
}

bool NetLab::nftApply(const QString& role, const QString& ruleset, QString* error) const
{
    QString output;
    if (run(QStringLiteral("ip"), {"netns", "exec", name(role), "nft", "-f", "-"}, &output, 10000, ruleset.toUtf8()))
        return true;
    if (error)
        *error = QStringLiteral("nft in %1: %2").arg(role, output.trimmed());
    return false;
}

bool NetLab::addLoss(const QString& role, const QString& device, int percent, QString* error)
{
    // Arriving packets are dropped, as a lossy wire would; a drop on the way out
    // would show up as a send error instead. The first rule counts what arrives.
    const QString ruleset =
        QStringLiteral("table inet varnloss {\n"
                       "  chain pre {\n"
                       "    type filter hook prerouting priority -300;\n"
                       "  }\n"
                       "}\n"
                       "add rule inet varnloss pre iifname \"%1\" counter comment \"seen\"\n"
                       "add rule inet varnloss pre iifname \"%1\" %2counter drop\n")
            .arg(device, percent >= 100 ? QString() : QStringLiteral("numgen random mod 100 < %1 ").arg(percent));
    return nftApply(role, ruleset, error);
}

NetLab::LossCount NetLab::lossCount(const QString& role) const
{
    LossCount count;
    QString output;
    if (!exec(role, {"nft", "list", "table", "inet", "varnloss"}, &output))
        return count;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("counter packets (\\d+) bytes (\\d+) (comment \"seen\"|drop)"))
            .globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(3) == QLatin1String("drop")) {
            count.dropped += m.captured(1).toLongLong();
            count.droppedBytes += m.captured(2).toLongLong();
        } else {
            count.seen += m.captured(1).toLongLong();
        }
    }
    return count;
}

bool NetLab::exec(const QString& role, const QStringList& command, QString* output, int timeoutMs) const
{
    return run(QStringLiteral("ip"), QStringList{"netns", "exec", name(role)} + command, output, timeoutMs);
}

QProcess* NetLab::start(const QString& role, const QStringList& command, QObject* parent) const
{
    auto* process = new QProcess(parent);
    process->start(QStringLiteral("ip"), QStringList{"netns", "exec", name(role)} + command);
    return process;
}

bool NetLab::enter(const QString& role)
{
    const QByteArray path = QStringLiteral("/var/run/netns/%1").arg(name(role)).toLocal8Bit();
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

bool NetLab::leave()
{
    return m_originalNs >= 0 && setns(m_originalNs, CLONE_NEWNET) == 0;
}

#include "NetWire.h"

#include <chrono>
#include <deque>
#include <random>
#include <vector>

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct HeldPacket
{
    Clock::time_point due;
    std::vector<char> bytes;
};

// Opens the TUN device in the namespace at nsPath: a device belongs to the
// namespace of the thread that creates it, so this thread visits it briefly.
int openTunIn(const QString& nsPath, QString* error)
{
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(nsPath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    int tun = -1;
    if (home < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
        *error = QStringLiteral("wire: cannot enter %1: %2").arg(nsPath, QString::fromLocal8Bit(strerror(errno)));
    } else {
        tun = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ifreq request{};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        strncpy(request.ifr_name, "tun0", IFNAMSIZ - 1);
        if (tun < 0 || ioctl(tun, TUNSETIFF, &request) != 0) {
            *error = QStringLiteral("wire: no TUN device: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            if (tun >= 0)
                close(tun);
            tun = -1;
        }
        setns(home, CLONE_NEWNET);
    }
    if (home >= 0)
        close(home);
    if (target >= 0)
        close(target);
    return tun;
}

} // namespace

NetWire::NetWire(const WireShape& shape) : m_shape(shape) {}

NetWire::~NetWire()
{
    stop();
}

bool NetWire::start(const QString& nsPath, QString* error)
{
    m_tun = openTunIn(nsPath, error);
    if (m_tun < 0)
        return false;
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { run(); });
    return true;
}

void NetWire::stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (int* fd : {&m_tun, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void NetWire::run()
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> percent(0, 99);
    // The delay is the same for every held packet, so they fall due in arrival order.
    std::deque<HeldPacket> held;
    std::vector<char> buffer(65536);
    const auto delay = std::chrono::milliseconds(m_shape.delayMs);

    auto send = [this](const char* bytes, size_t size) {
        if (write(m_tun, bytes, size) > 0)
            ++m_written;
    };
    auto pass = [&](const char* bytes, size_t size, Clock::time_point now) {
        if (m_shape.delayMs <= 0 || percent(random) < m_shape.reorderPercent)
            send(bytes, size);
        else
            held.push_back(HeldPacket{now + delay, std::vector<char>(bytes, bytes + size)});
    };

    while (!m_stop) {
        timespec wait{};
        timespec* timeout = nullptr;
        if (!held.empty()) {
            const auto left = std::max(Clock::duration::zero(), held.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = time_t(ns / 1000000000);
            wait.tv_nsec = long(ns % 1000000000);
            timeout = &wait;
        }
        pollfd fds[2] = {{m_tun, POLLIN, 0}, {m_wake, POLLIN, 0}};
        ppoll(fds, 2, timeout, nullptr);
        const Clock::time_point now = Clock::now();
        for (;;) {
            const ssize_t n = read(m_tun, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            ++m_read;
            pass(buffer.data(), size_t(n), now);
            if (percent(random) < m_shape.duplicatePercent)
                pass(buffer.data(), size_t(n), now);
        }
        while (!held.empty() && held.front().due <= Clock::now()) {
            send(held.front().bytes.data(), held.front().bytes.size());
            held.pop_front();
        }
    }
}

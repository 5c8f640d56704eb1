#pragma once

#include <QString>

#include <atomic>
#include <thread>

// How the wire treats each IP packet, in each direction.
struct WireShape
{
    int delayMs = 0;          // every packet is held this long...
    int reorderPercent = 0;   // ...except this share, which goes at once and so overtakes the held ones
    int duplicatePercent = 0; // this share is sent twice
};

// A userspace wire for delay, reordering and duplication where the kernel has
// no netem: a TUN device in a namespace of its own, through which that
// namespace routes everything it forwards. A thread reads each IP packet from
// the device and writes it back after the shape's treatment; the kernel then
// routes it on. Works per packet, so it treats TCP segments and UDP datagrams
// alike.
class NetWire
{
public:
    explicit NetWire(const WireShape& shape);
    ~NetWire();
    NetWire(const NetWire&) = delete;
    NetWire& operator=(const NetWire&) = delete;

    // Creates the device "tun0" inside the namespace at nsPath and starts the thread.
    bool start(const QString& nsPath, QString* error);
    void stop();

    long long packetsRead() const { return m_read; }
    long long packetsWritten() const { return m_written; }

private:
    void run();

    WireShape m_shape;
    int m_tun = -1;
    int m_wake = -1; // eventfd that ends the thread's wait
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_read{0};
    std::atomic<long long> m_written{0};
};

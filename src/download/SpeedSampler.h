#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace vokhttp {

// Bytes received over the last two seconds, in 200 ms slots; told of every
// chunk by the transfers of one download.
class SpeedSampler
{
public:
    void add(std::int64_t bytes);
    // Bytes per second over the window (0 when nothing arrived in it).
    double speed() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::pair<std::int64_t, std::int64_t>> m_slots; // (slot, bytes)
};

} // namespace vokhttp

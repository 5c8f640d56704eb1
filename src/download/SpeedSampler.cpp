/*
 * Counts received bytes in 200 ms slots and turns the last ten into a rate. add drops expired
 * slots, while the const speed only skips them in its sum; both hold the same lock.
 */
#include "download/SpeedSampler.h"

#include "download/Transfer.h"

#include <algorithm>

namespace vokhttp {

namespace {

constexpr std::int64_t kSlotMs = 200;
constexpr std::int64_t kWindowSlots = 10;

std::int64_t currentSlot()
{
    return steadyMs() / kSlotMs;
}

} // namespace

void SpeedSampler::add(std::int64_t bytes)
{
    const std::int64_t t = currentSlot();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_slots.empty() && m_slots.back().first == t)
        m_slots.back().second += bytes;
    else
        m_slots.emplace_back(t, bytes);
    while (!m_slots.empty() && t - m_slots.front().first >= kWindowSlots)
        m_slots.pop_front();
}

double SpeedSampler::speed() const
{
    const std::int64_t t = currentSlot();
    std::lock_guard<std::mutex> lock(m_lock);
    std::int64_t sum = 0;
    for (const auto& slot : m_slots) {
        if (slot.first > t - kWindowSlots)
            sum += slot.second;
    }
    if (sum == 0 || m_slots.empty())
        return 0.0;
    const double windowMs = double((t - std::min(m_slots.front().first, t)) * kSlotMs + kSlotMs);
    // A lone current slot spans 200 ms but counts as 0.4 s, so 1000 bytes give 2500 bytes/s
    // instead of a 5000 spike.
    return double(sum) / std::max(windowMs / 1000.0, 0.4);
}

} // namespace vokhttp

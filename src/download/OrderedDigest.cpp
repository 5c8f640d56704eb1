/*
 * Hashes a file front to back while its pieces arrive in any order from several threads. A piece
 * at m_front is hashed from memory; later ones are noted in m_ahead and read back once the gap
 * closes, so their bytes must be readable before add is called. m_lock guards the bookkeeping,
 * while m_hashing lets one thread at a time use the digest outside it.
 */
#include "download/OrderedDigest.h"

#include "download/Transfer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vokhttp {

OrderedDigest::OrderedDigest(std::string algorithm, ReadBack readBack)
    : m_algorithm(std::move(algorithm)), m_readBack(std::move(readBack)),
      m_digest(std::make_unique<Digest>(m_algorithm))
{
}

void OrderedDigest::restart()
{
    // No add may be running: the hashing thread uses m_digest without the lock, and m_hashing is
    // not reset.
    std::lock_guard<std::mutex> lock(m_lock);
    m_digest = std::make_unique<Digest>(m_algorithm);
    m_front = 0;
    m_broken = false;
    m_ahead.clear();
}

void OrderedDigest::add(std::int64_t offset, const char* data, std::int64_t length)
{
    if (length <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_broken)
        return;
    if (offset < m_front) {
        m_broken = true;
        return;
    }
    if (offset == m_front && !m_hashing) {
        m_hashing = true;
        // Moved before unlocking, so pieces arriving during the hashing are compared with the new
        // front.
        m_front += length;
        lock.unlock();
        m_digest->update(data, size_t(length));
        lock.lock();
        // m_hashing is cleared under the same lock that saw nothing more to drain, so no piece
        // that fits is left behind.
        drain(lock);
        m_hashing = false;
        return;
    }
    // A piece that continues the one before it joins it: one read back instead of two.
    auto next = m_ahead.lower_bound(offset);
    if (next != m_ahead.end() && next->first == offset) {
        m_broken = true;
        return;
    }
    if (next != m_ahead.begin()) {
        auto before = std::prev(next);
        // With offset 100, length 50 queued, a piece at 150 of length 50 makes it length 100.
        if (before->first + before->second == offset) {
            before->second += length;
            return;
        }
    }
    m_ahead.emplace_hint(next, offset, length);
}

void OrderedDigest::drain(std::unique_lock<std::mutex>& lock)
{
    while (!m_broken && !m_ahead.empty()) {
        auto first = m_ahead.begin();
        if (first->first < m_front) {
            m_broken = true; // overlaps what is hashed already
            return;
        }
        if (first->first != m_front)
            return;
        // Copied and erased first, because other threads may change m_ahead while the lock is
        // released.
        const std::int64_t offset = m_front;
        const std::int64_t length = first->second;
        m_ahead.erase(first);
        m_front += length;
        lock.unlock();
        const bool ok = hashFromFile(offset, length);
        lock.lock();
        if (!ok)
            m_broken = true;
    }
}

bool OrderedDigest::hashFromFile(std::int64_t offset, std::int64_t length)
{
    // One block per thread, kept, not zero-filled: pieces are read back in slices.
    constexpr std::int64_t kBlock = 131072;
    thread_local ByteBuffer block(kBlock);
    while (length > 0) {
        const std::int64_t slice = std::min(length, kBlock);
        if (!m_readBack || !m_readBack(offset, block.data(), slice))
            return false;
        m_readBackBytes += slice;
        if (!m_digest->update(block.data(), size_t(slice)))
            return false;
        offset += slice;
        length -= slice;
    }
    return true;
}

std::string OrderedDigest::finish(std::int64_t length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An empty string means no usable digest: an overlap, a failed read, a gap, or a length other
    // than the bytes hashed.
    if (m_broken || m_hashing || m_front != length || !m_ahead.empty())
        return std::string();
    return m_digest->hex();
}

std::int64_t OrderedDigest::readBackBytes() const
{
    return m_readBackBytes;
}

} // namespace vokhttp

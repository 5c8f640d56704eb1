#pragma once

#include "download/Digest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vokhttp {

// The digest of a file whose pieces are written in any order by several
// connections. A piece that continues the hashed front of the file is hashed
// as it is written, from the bytes at hand; a piece that lies ahead of the
// front is noted and read back from the file once the front reaches it (from
// the page cache: measured, that costs less than holding early pieces in
// memory). So only what arrived ahead of the front is ever read back.
// Thread-safe: the thread whose piece moves the front hashes, and meanwhile
// the others only note their pieces.
class OrderedDigest
{
public:
    // Reads `length` bytes at `offset` of the file back; false when it cannot.
    using ReadBack = std::function<bool(std::int64_t offset, char* data, std::int64_t length)>;

    OrderedDigest(std::string algorithm, ReadBack readBack);
    OrderedDigest(const OrderedDigest&) = delete;
    OrderedDigest& operator=(const OrderedDigest&) = delete;

    // Forgets everything seen so far: the file is written again from offset 0.
    void restart();
    // `length` bytes at `offset` were just written to the file.
    void add(std::int64_t offset, const char* data, std::int64_t length);
    // Lower-case hexadecimal digest of the file's first `length` bytes; empty
    // when those bytes were not each seen exactly once, or hashing failed.
    // Called once, after the last add.
    std::string finish(std::int64_t length);
    // Bytes read back from the file so far.
    std::int64_t readBackBytes() const;

private:
    // Hashes the pieces that continue the front; called by the hashing thread.
    void drain(std::unique_lock<std::mutex>& lock);
    bool hashFromFile(std::int64_t offset, std::int64_t length);

    const std::string m_algorithm;
    const ReadBack m_readBack;
    std::mutex m_lock;
    std::unique_ptr<Digest> m_digest;
    std::int64_t m_front = 0;          // every byte before it is hashed, or being hashed
    bool m_hashing = false;            // a thread is hashing up to m_front
    bool m_broken = false;             // a byte was seen twice
    std::map<std::int64_t, std::int64_t> m_ahead; // pieces past the front: offset -> length
    std::atomic<std::int64_t> m_readBackBytes{0};
};

} // namespace vokhttp

#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace vokhttp {

// A running MD5 ("md5"), SHA-1 ("sha1") or SHA-256 (anything else) digest on OpenSSL.
class Digest
{
public:
    explicit Digest(const std::string& algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    bool update(const void* data, size_t length);
    // Feeds up to `length` bytes read from `file` (everything left when negative);
    // false when reading or hashing failed.
    bool updateFrom(std::FILE* file, long long length);
    // Lower-case hexadecimal; empty when any step failed.
    std::string hex();

private:
    evp_md_ctx_st* m_ctx;
    bool m_ok;
};

// Lower-case hexadecimal digest of a file; empty when it cannot be read.
std::string fileDigest(const std::string& path, const std::string& algorithm);

} // namespace vokhttp

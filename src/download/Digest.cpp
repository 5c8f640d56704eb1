#include "download/Digest.h"

#include "download/FileIo.h"

#include <openssl/evp.h>

#include <algorithm>

namespace vokhttp {

Digest::Digest(const std::string& algorithm) : m_ctx(EVP_MD_CTX_new())
{
    const EVP_MD* md = algorithm == "md5" ? EVP_md5() : algorithm == "sha1" ? EVP_sha1() : EVP_sha256();
    m_ok = m_ctx && EVP_DigestInit_ex(m_ctx, md, nullptr) == 1;
}

Digest::~Digest()
{
    EVP_MD_CTX_free(m_ctx);
}

bool Digest::update(const void* data, size_t length)
{
    m_ok = m_ok && EVP_DigestUpdate(m_ctx, data, length) == 1;
    return m_ok;
}

bool Digest::updateFrom(std::FILE* file, long long length)
{
    // One block per thread, kept: a batch hashes thousands of files. Small
    // enough that a thread's first use of it costs few page faults.
    constexpr size_t kBlock = 131072;
    thread_local std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    while (m_ok && length != 0) {
        const size_t want = length < 0 ? kBlock : size_t(std::min<long long>(length, kBlock));
        const size_t n = std::fread(block.get(), 1, want, file);
        if (n > 0)
            update(block.get(), n);
        if (length > 0)
            length -= (long long)n;
        if (n < want) {
            m_ok = m_ok && !std::ferror(file) && length <= 0;
            break;
        }
    }
    return m_ok;
}

std::string Digest::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_ctx, digest, &length) != 1)
        return std::string();
    m_ok = false; // finished: a second call would be meaningless
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string fileDigest(const std::string& path, const std::string& algorithm)
{
    std::FILE* file = fileio::openForReading(path);
    if (!file)
        return std::string();
    std::setvbuf(file, nullptr, _IONBF, 0); // read straight into the block, no stdio copy
    Digest digest(algorithm);
    const bool ok = digest.updateFrom(file, -1);
    std::fclose(file);
    return ok ? digest.hex() : std::string();
}

} // namespace vokhttp

#include "selfcheck/Manifest.h"

#include "selfcheck/Report.h"
#include "selfcheck/SelfCheckPlatform.h"
#include "selfcheck/TextFormat.h"

#include <algorithm>

namespace selfcheck {

const char kManifestFileName[] = "SHA256SUMS.txt";

namespace {

constexpr std::size_t kManifestBlock = 8192;
constexpr std::size_t kHashBlock = 65536;
constexpr std::size_t kHashDigits = 64;
constexpr std::size_t kNameStart = 66;
constexpr int kNamesShown = 3;

// A name the manifest may list: relative, inside the folder, one piece of text.
bool staysInFolder(const std::string& name)
{
    if (name.find('\0') != std::string::npos || name[0] == '/' || name[0] == '\\')
        return false;
    if (platform::kPathSeparator == '\\' && name.size() >= 2 && name[1] == ':')
        return false; // a drive of its own
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The whole file, read in blocks until a read fails or ends; false when it cannot be opened.
bool readWhole(const std::string& path, std::string* bytes)
{
    platform::File file = platform::File::openRead(path);
    if (!file.isOpen())
        return false;
    char block[kManifestBlock];
    for (;;) {
        const long long got = file.read(block, sizeof block);
        if (got <= 0)
            break;
        bytes->append(block, static_cast<std::size_t>(got));
    }
    return true;
}

std::string toHex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

void noteBadName(ManifestFindings* findings, int badSoFar, const std::string& name, const char* what)
{
    if (badSoFar < kNamesShown)
        findings->badNames += shortName(name) + what + "\n";
}

} // namespace

std::string pathInFolder(const std::string& folder, const std::string& relative)
{
    std::string local = relative;
    std::replace(local.begin(), local.end(), '/', platform::kPathSeparator);
    return folder + platform::kPathSeparator + local;
}

std::vector<ManifestEntry> parseManifest(const std::string& bytes)
{
    std::vector<ManifestEntry> entries;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        if (lineEnd - start > kNameStart && bytes[start + kHashDigits] == ' ') {
            ManifestEntry entry{bytes.substr(start, kHashDigits),
                                bytes.substr(start + kNameStart, lineEnd - start - kNameStart)};
            if (staysInFolder(entry.name))
                entries.push_back(std::move(entry));
        }
        start = end + 1;
    }
    return entries;
}

bool sha256OfFile(const std::string& path, std::string* hexDigest)
{
    platform::File file = platform::File::openRead(path);
    if (!file.isOpen())
        return false;
    platform::Sha256 hash;
    std::vector<char> block(kHashBlock);
    for (;;) {
        const long long got = file.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!hash.update(block.data(), static_cast<std::size_t>(got)))
            return false;
    }
    unsigned char digest[platform::Sha256::kDigestSize];
    if (!hash.finish(digest))
        return false;
    *hexDigest = toHex(digest, sizeof digest);
    return true;
}

int checkManifest(const std::string& folder, const std::string& reportPath, ManifestFindings* findings)
{
    std::string manifest;
    if (!readWhole(pathInFolder(folder, kManifestFileName), &manifest))
        return -1;
    const std::vector<ManifestEntry> entries = parseManifest(manifest);

    int bad = 0;
    for (const ManifestEntry& entry : entries) {
        const std::string path = pathInFolder(folder, entry.name);
        const std::string name = shortName(entry.name);
        if (platform::fileKind(path) == platform::FileKind::Missing) {
            appendReportLine(reportPath, formatText("[缺失] %s（包内清单里有，但磁盘上没有）", name.c_str()));
            noteBadName(findings, bad, entry.name, "（缺失）");
            ++bad;
            continue;
        }
        std::string actual;
        // A file that is there but cannot be read counts as damaged, not missing.
        if (!sha256OfFile(path, &actual) || actual != entry.hash) {
            appendReportLine(reportPath, formatText("[损坏] %s（SHA256 不符，文件被截断或篡改）", name.c_str()));
            noteBadName(findings, bad, entry.name, "（损坏）");
            findings->damagedFiles.push_back(path);
            ++bad;
        }
    }

    if (bad > 0) {
        appendReportLine(reportPath, formatText("—— 清单校验：%d 个文件中 %d 个损坏/缺失，包在解压或传输环节被破坏 ——",
                                                static_cast<int>(entries.size()), bad));
        return bad;
    }
    appendReportLine(reportPath,
                     entries.empty() ? "清单校验：清单里没有可校验的条目" : "清单校验：全部文件与 SHA256 一致");
    return 0;
}

} // namespace selfcheck

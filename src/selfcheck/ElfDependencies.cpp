#include "selfcheck/ElfDependencies.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace selfcheck {

namespace {

// Limits that no real program comes near; they keep a hostile file from
// making us read without end.
constexpr ElfW(Half) kMaxProgramHeaders = 1024;
constexpr std::size_t kMaxDynamicBytes = 1 << 20;
constexpr std::size_t kMaxStringTableBytes = 16 << 20;

#if defined(__x86_64__)
constexpr ElfW(Half) kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr ElfW(Half) kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr ElfW(Half) kMachine = EM_386;
#elif defined(__arm__)
constexpr ElfW(Half) kMachine = EM_ARM;
#else
#define VARN_ANY_MACHINE 1
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kClass = ELFCLASS64;
#else
constexpr unsigned char kClass = ELFCLASS32;
#endif

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Exactly size bytes at offset, or false.
    bool readAt(ElfW(Off) offset, void* buffer, std::size_t size) const
    {
        auto* out = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t got = ::pread(m_fd, out, size, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            out += got;
            offset += static_cast<ElfW(Off)>(got);
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int m_fd;
};

bool isOurKind(const ElfW(Ehdr) & header)
{
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kClass ||
        header.e_ident[EI_DATA] != kByteOrder || header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
#ifndef VARN_ANY_MACHINE
    if (header.e_machine != kMachine)
        return false;
#endif
    return header.e_type == ET_EXEC || header.e_type == ET_DYN;
}

// The file offset of a virtual address, through the loadable segment that holds it.
bool fileOffsetOf(const std::vector<ElfW(Phdr)>& segments, ElfW(Addr) address, ElfW(Off) * offset)
{
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
            *offset = segment.p_offset + (address - segment.p_vaddr);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> splitSearchPath(const std::string& list, const char* separators)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(separators, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool readElfDependencies(const std::string& path, ElfDependencies* dependencies)
{
    const ReadOnlyFile file(path);
    ElfW(Ehdr) header;
    if (!file.isOpen() || !file.readAt(0, &header, sizeof header) || !isOurKind(header) ||
        header.e_phnum > kMaxProgramHeaders)
        return false;

    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!file.readAt(header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr))))
        return false;
    const ElfW(Phdr)* dynamicSegment = nullptr;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type == PT_DYNAMIC)
            dynamicSegment = &segment;
    }
    if (!dynamicSegment)
        return true; // statically linked: it needs nothing
    if (dynamicSegment->p_filesz > kMaxDynamicBytes)
        return false;

    std::vector<ElfW(Dyn)> dynamic(dynamicSegment->p_filesz / sizeof(ElfW(Dyn)));
    if (!file.readAt(dynamicSegment->p_offset, dynamic.data(), dynamic.size() * sizeof(ElfW(Dyn))))
        return false;
    ElfW(Addr) stringTableAddress = 0;
    std::size_t stringTableSize = 0;
    std::vector<std::size_t> needed, rpath, runpath;
    for (const ElfW(Dyn) & entry : dynamic) {
        if (entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_STRTAB:
            stringTableAddress = entry.d_un.d_ptr;
            break;
        case DT_STRSZ:
            stringTableSize = entry.d_un.d_val;
            break;
        case DT_NEEDED:
            needed.push_back(entry.d_un.d_val);
            break;
        case DT_RPATH:
            rpath.push_back(entry.d_un.d_val);
            break;
        case DT_RUNPATH:
            runpath.push_back(entry.d_un.d_val);
            break;
        default:
            break;
        }
    }
    if (needed.empty() && rpath.empty() && runpath.empty())
        return true;

    ElfW(Off) stringTableOffset = 0;
    if (stringTableSize == 0 || stringTableSize > kMaxStringTableBytes ||
        !fileOffsetOf(segments, stringTableAddress, &stringTableOffset))
        return false;
    std::string strings(stringTableSize, '\0');
    if (!file.readAt(stringTableOffset, &strings[0], strings.size()))
        return false;
    const auto stringAt = [&strings](std::size_t offset, std::string* text) {
        if (offset >= strings.size())
            return false;
        const std::size_t end = strings.find('\0', offset);
        if (end == std::string::npos)
            return false;
        *text = strings.substr(offset, end - offset);
        return true;
    };

    ElfDependencies found;
    std::string text;
    for (std::size_t offset : needed) {
        if (!stringAt(offset, &text))
            return false;
        found.needed.push_back(text);
    }
    const auto addSearchDirs = [&stringAt](const std::vector<std::size_t>& offsets, std::vector<std::string>* dirs) {
        std::string list;
        for (std::size_t offset : offsets) {
            if (!stringAt(offset, &list))
                return false;
            for (const std::string& dir : splitSearchPath(list))
                dirs->push_back(dir);
        }
        return true;
    };
    if (!addSearchDirs(rpath, &found.rpath) || !addSearchDirs(runpath, &found.runpath))
        return false;
    *dependencies = std::move(found);
    return true;
}

} // namespace selfcheck

#include "selfcheck/SelfCheckPlatform.h"

#include "selfcheck/TextFormat.h"

#include <windows.h>

// Needs the types of windows.h above it.
#include <wincrypt.h>

namespace selfcheck::platform {

const char kPathSeparator = '\\';

namespace {

// The launcher's runtime libraries, in the order they load at its start: the
// compiler's runtime, Qt, and the platform plug-in last.
const char* const kLibraries[] = {
    "libwinpthread-1.dll", "libgcc_s_seh-1.dll", "libstdc++-6.dll", "Qt5Core.dll",
    "Qt5Gui.dll",          "Qt5Network.dll",     "Qt5Widgets.dll",  "platforms\\qwindows.dll",
};

// ntdll's RtlGetVersion tells the real version where GetVersionEx is shimmed.
using RtlGetVersionFunction = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);

std::wstring wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

std::string utf8(const std::wstring& text)
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr,
                            nullptr);
    return result;
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t valueOf(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// ReadFile and WriteFile take at most a DWORD at a time.
DWORD chunkOf(std::size_t size)
{
    return static_cast<DWORD>(size < MAXDWORD ? size : MAXDWORD);
}

} // namespace

std::string programFolder()
{
    // Grown until the whole name fits: a folder cut short would check the wrong files.
    std::wstring path(520, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return ".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t backslash = path.rfind(L'\\');
    return utf8(backslash == std::wstring::npos ? path : path.substr(0, backslash));
}

std::string systemLine()
{
    RTL_OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        const auto rtlGetVersion =
            reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (rtlGetVersion)
            rtlGetVersion(&version);
    }
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    const char* architecture = "x64";
    if (system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64)
        architecture = "ARM64";
    else if (system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL)
        architecture = "x86";
    return formatText("系统: Windows %lu.%lu build %lu，处理器架构 %s", version.dwMajorVersion, version.dwMinorVersion,
                      version.dwBuildNumber, architecture);
}

FileKind fileKind(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::File;
}

bool sameFile(const std::string& a, const std::string& b)
{
    const auto fullPath = [](const std::string& path) {
        const std::wstring name = wide(path);
        std::wstring full(GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
        const DWORD length =
            full.empty() ? 0 : GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        full.resize(length < full.size() ? length : 0);
        return full;
    };
    const std::wstring first = fullPath(a);
    const std::wstring second = fullPath(b);
    return !first.empty() && fileKind(a) == FileKind::File &&
           CompareStringOrdinal(first.c_str(), -1, second.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool removeFile(const std::string& path)
{
    return DeleteFileW(wide(path).c_str()) != 0;
}

File File::openRead(const std::string& path)
{
    return File(valueOf(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)));
}

File File::openAppend(const std::string& path)
{
    return File(valueOf(CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)));
}

void File::close()
{
    if (isOpen())
        CloseHandle(handleOf(m_handle));
    m_handle = kClosed;
}

long long File::size() const
{
    LARGE_INTEGER size;
    if (!isOpen() || !GetFileSizeEx(handleOf(m_handle), &size))
        return -1;
    return size.QuadPart;
}

long long File::read(char* buffer, std::size_t size)
{
    DWORD got = 0;
    if (!isOpen() || !ReadFile(handleOf(m_handle), buffer, chunkOf(size), &got, nullptr))
        return -1;
    return got;
}

bool File::write(const char* data, std::size_t size)
{
    while (isOpen() && size > 0) {
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), data, chunkOf(size), &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return isOpen();
}

struct Sha256::State
{
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    bool ok = false;
    State()
    {
        ok = CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
             CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    }
    ~State()
    {
        if (hash)
            CryptDestroyHash(hash);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

bool Sha256::update(const char* data, std::size_t size)
{
    while (m_state->ok && size > 0) {
        const DWORD chunk = chunkOf(size);
        m_state->ok = CryptHashData(m_state->hash, reinterpret_cast<const BYTE*>(data), chunk, 0) != 0;
        data += chunk;
        size -= chunk;
    }
    return m_state->ok;
}

bool Sha256::finish(unsigned char digest[kDigestSize])
{
    DWORD length = kDigestSize;
    m_state->ok =
        m_state->ok && CryptGetHashParam(m_state->hash, HP_HASHVAL, digest, &length, 0) && length == kDigestSize;
    return m_state->ok;
}

LoadResult loadLibrary(const std::string& path)
{
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {LoadStatus::Missing, nullptr, 0};
    SetLastError(0);
    // Its own dependencies are searched first in its own folder.
    HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD code = GetLastError();
    if (module)
        return {LoadStatus::Loaded, module, 0};
    return {LoadStatus::Failed, nullptr, code};
}

void freeLibrary(void* handle)
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

std::vector<RuntimeLibrary> runtimeLibraries(const std::string& folder)
{
    std::vector<RuntimeLibrary> libraries;
    for (const char* library : kLibraries)
        libraries.push_back({library, folder + kPathSeparator + library});
    return libraries;
}

void showVerdict(const std::string& caption, const std::string& text, bool error)
{
    MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(),
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

} // namespace selfcheck::platform

#include "selfcheck/SelfCheckPlatform.h"

#include "selfcheck/ElfDependencies.h"
#include "selfcheck/TextFormat.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace selfcheck::platform {

const char kPathSeparator = '/';

namespace {

const char kLauncherName[] = "VarnLauncher";
// Windows' error codes, so the report speaks one language on both systems.
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kModuleNotFound = 126;
constexpr unsigned long kProcedureNotFound = 127;
constexpr unsigned long kBadImageFormat = 193;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// The loader's own way of naming the program folder in a search path.
std::string expandOrigin(std::string dir, const std::string& folder)
{
    for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
        for (std::size_t at = dir.find(token); at != std::string::npos; at = dir.find(token, at + folder.size()))
            dir.replace(at, std::strlen(token), folder);
    }
    return dir;
}

// The first dir/name that is a file, or empty.
std::string findInDirs(const std::vector<std::string>& dirs, const std::string& name, const std::string& folder)
{
    for (const std::string& dir : dirs) {
        const std::string candidate = expandOrigin(dir, folder) + "/" + name;
        if (fileKind(candidate) == FileKind::File)
            return candidate;
    }
    return std::string();
}

// Where the launcher's loader would take a needed library from. The launcher's
// own RPATH and RUNPATH are honoured here (they are not ours); what no such
// folder holds stays a bare name for the system loader to find as at start.
std::string resolveNeeded(const std::string& name, const ElfDependencies& program, const std::string& folder)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::string found;
    if (program.runpath.empty())
        found = findInDirs(program.rpath, name, folder);
    if (found.empty())
        found = findInDirs(splitSearchPath(environment("LD_LIBRARY_PATH"), ":;"), name, folder);
    if (found.empty())
        found = findInDirs(program.runpath, name, folder);
    return found.empty() ? name : found;
}

// The folders the system loader searches after its cache: LD_LIBRARY_PATH and the system's own.
std::vector<std::string> loaderSearchDirs()
{
    std::vector<std::string> dirs;
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (!self)
        return dirs;
    Dl_serinfo size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned int i = 0; i < info->dls_cnt; ++i)
                dirs.push_back(info->dls_serpath[i].dls_name);
        }
    }
    dlclose(self);
    return dirs;
}

// The Qt platform plug-in the launcher will load: the one QT_QPA_PLATFORM
// names (xcb when unset), searched where Qt searches: the plug-in path
// variables, Qt's own plug-in folder (Debian keeps it in qt5/plugins beside
// the Qt libraries) and the program folder.
RuntimeLibrary platformPlugin(const std::string& qtCorePath, const std::string& folder)
{
    std::vector<std::string> platformsDirs;
    const std::string pluginPath = environment("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!pluginPath.empty())
        platformsDirs.push_back(pluginPath);
    for (const std::string& dir : splitSearchPath(environment("QT_PLUGIN_PATH"), ":"))
        platformsDirs.push_back(dir + "/platforms");
    const std::string qtCore =
        qtCorePath.find('/') == std::string::npos ? findInDirs(loaderSearchDirs(), qtCorePath, folder) : qtCorePath;
    const std::string qtPlatforms = qtCore.empty() ? std::string() : directoryOf(qtCore) + "/qt5/plugins/platforms";
    if (!qtPlatforms.empty())
        platformsDirs.push_back(qtPlatforms);
    const std::string folderPlatforms = folder + "/platforms";
    platformsDirs.push_back(folderPlatforms);

    const std::vector<std::string> platforms = splitSearchPath(environment("QT_QPA_PLATFORM"), ";");
    const std::string platform = platforms.empty() ? "xcb" : platforms.front().substr(0, platforms.front().find(':'));
    const std::string fileName = "libq" + platform + ".so";
    std::string path = findInDirs(platformsDirs, fileName, folder);
    if (path.empty()) // found nowhere: named where Qt itself would have looked
        path = (qtPlatforms.empty() ? folderPlatforms : qtPlatforms) + "/" + fileName;
    return {path, path};
}

// Maps the loader's message onto the Windows codes of the report's reason table.
unsigned long errorCodeFor(const std::string& message, const std::string& path)
{
    if (startsWith(message, path + ": cannot open shared object file"))
        // The file is there (it was looked at first): glibc says this of one built for another processor.
        return kBadImageFormat;
    if (contains(message, "cannot open shared object file"))
        return kModuleNotFound;
    if (contains(message, "invalid ELF header") || contains(message, "file too short") ||
        contains(message, "wrong ELF class") || contains(message, "ELF file") ||
        contains(message, "only ET_DYN and ET_EXEC"))
        return kBadImageFormat;
    if (contains(message, "undefined symbol"))
        return kProcedureNotFound;
    if (contains(message, "Permission denied"))
        return kAccessDenied;
    return 0;
}

} // namespace

std::string programFolder()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return ".";
        if (static_cast<std::size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(length));
            return directoryOf(path);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string systemLine()
{
    std::string system = "Linux";
    if (FILE* release = std::fopen("/etc/os-release", "re")) {
        char line[512];
        while (std::fgets(line, sizeof line, release)) {
            std::string text(line);
            if (!startsWith(text, "PRETTY_NAME="))
                continue;
            text = text.substr(std::strlen("PRETTY_NAME="));
            text.erase(text.find_last_not_of("\"'\r\n") + 1);
            text.erase(0, text.find_first_not_of("\"'"));
            if (!text.empty())
                system = text;
        }
        std::fclose(release);
    }
    struct utsname host;
    if (uname(&host) != 0)
        return formatText("系统: %s，处理器架构 未知", shortName(system).c_str());
    return formatText("系统: %s，内核 %s，处理器架构 %s", shortName(system).c_str(), host.release, host.machine);
}

FileKind fileKind(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return FileKind::Missing;
    return S_ISDIR(status.st_mode) ? FileKind::Directory : FileKind::File;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool removeFile(const std::string& path)
{
    return unlink(path.c_str()) == 0;
}

File File::openRead(const std::string& path)
{
    // Non-blocking, so a pipe in the folder cannot hang the check; only plain files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return File(kClosed);
    }
    return File(fd);
}

File File::openAppend(const std::string& path)
{
    return File(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

void File::close()
{
    if (isOpen())
        ::close(static_cast<int>(m_handle));
    m_handle = kClosed;
}

long long File::size() const
{
    struct stat status;
    if (!isOpen() || fstat(static_cast<int>(m_handle), &status) != 0)
        return -1;
    return static_cast<long long>(status.st_size);
}

long long File::read(char* buffer, std::size_t size)
{
    if (!isOpen())
        return -1;
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(m_handle), buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool File::write(const char* data, std::size_t size)
{
    while (isOpen() && size > 0) {
        const ssize_t written = ::write(static_cast<int>(m_handle), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return isOpen();
}

struct Sha256::State
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

bool Sha256::update(const char* data, std::size_t size)
{
    m_state->ok = m_state->ok && EVP_DigestUpdate(m_state->context, data, size) == 1;
    return m_state->ok;
}

bool Sha256::finish(unsigned char digest[kDigestSize])
{
    unsigned int length = 0;
    m_state->ok = m_state->ok && EVP_DigestFinal_ex(m_state->context, digest, &length) == 1 && length == kDigestSize;
    return m_state->ok;
}

LoadResult loadLibrary(const std::string& path)
{
    const bool searched = path.find('/') == std::string::npos;
    if (!searched && fileKind(path) != FileKind::File)
        return {LoadStatus::Missing, nullptr, 0};
    dlerror();
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
        return {LoadStatus::Loaded, handle, 0};
    const char* error = dlerror();
    const std::string message = error ? error : "";
    // A bare name that the loader found nowhere is missing, not broken.
    if (searched && startsWith(message, path + ": cannot open shared object file"))
        return {LoadStatus::Missing, nullptr, 0};
    return {LoadStatus::Failed, nullptr, errorCodeFor(message, path)};
}

void freeLibrary(void* handle)
{
    if (handle)
        dlclose(handle);
}

std::vector<RuntimeLibrary> runtimeLibraries(const std::string& folder)
{
    const std::string launcher = folder + "/" + kLauncherName;
    if (fileKind(launcher) != FileKind::File)
        return {{kLauncherName, launcher}};
    ElfDependencies program;
    if (!readElfDependencies(launcher, &program))
        return {{kLauncherName, launcher, kBadImageFormat}};

    std::vector<RuntimeLibrary> libraries;
    std::string qtCore;
    bool usesQtGui = false;
    for (const std::string& name : program.needed) {
        const std::string path = resolveNeeded(name, program, folder);
        libraries.push_back({name, path});
        if (startsWith(name, "libQt5Core.so"))
            qtCore = path;
        usesQtGui = usesQtGui || startsWith(name, "libQt5Gui.so");
    }
    // Last, as at start: the plug-in finds the Qt libraries already in memory.
    if (usesQtGui)
        libraries.push_back(platformPlugin(qtCore, folder));
    return libraries;
}

void showVerdict(const std::string& caption, const std::string& text, bool error)
{
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
}

} // namespace selfcheck::platform

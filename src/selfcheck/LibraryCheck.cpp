#include "selfcheck/LibraryCheck.h"

#include "selfcheck/Report.h"
#include "selfcheck/SelfCheckPlatform.h"
#include "selfcheck/TextFormat.h"

namespace selfcheck {

namespace {

constexpr int kFailuresShown = 3;

struct ReasonRow
{
    unsigned long code;
    const char* text;
};

const ReasonRow kReasons[] = {
    {193, "映像格式无效（与 0xc000007b 同类）"},
    {126, "找不到它依赖的 DLL"},
    {127, "找不到导出函数"},
    {5, "拒绝访问（杀软/权限）"},
    {1114, "DLL 初始化失败"},
    {1392, "文件损坏无法读取（解压/传输/磁盘问题）"},
    {998, "内存访问无效"},
};

// Keeps what loaded until the check is over, then frees it newest first.
class LoadedLibraries
{
public:
    LoadedLibraries() = default;
    LoadedLibraries(const LoadedLibraries&) = delete;
    LoadedLibraries& operator=(const LoadedLibraries&) = delete;
    ~LoadedLibraries()
    {
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
            platform::freeLibrary(*it);
    }
    void keep(void* handle) { m_handles.push_back(handle); }

private:
    std::vector<void*> m_handles;
};

bool isDamaged(const std::string& path, const std::vector<std::string>& damagedFiles)
{
    for (const std::string& damaged : damagedFiles) {
        if (platform::sameFile(path, damaged))
            return true;
    }
    return false;
}

} // namespace

const char* loadErrorReason(unsigned long code)
{
    for (const ReasonRow& row : kReasons) {
        if (row.code == code)
            return row.text;
    }
    return "";
}

LibraryFindings checkLibraries(const std::vector<RuntimeLibrary>& libraries, const std::string& reportPath,
                               const std::vector<std::string>& damagedFiles)
{
    LibraryFindings findings;
    const auto addFailure = [&findings](const std::string& entry) {
        if (findings.failures < kFailuresShown)
            findings.failureList += entry + "\n";
        ++findings.failures;
    };
    LoadedLibraries loaded;
    for (const RuntimeLibrary& library : libraries) {
        const std::string name = shortName(library.name);
        const auto failed = [&](unsigned long code) {
            appendReportLine(reportPath, formatText("[失败] %s  错误码 %lu (0x%08lX) %s", name.c_str(), code, code,
                                                    loadErrorReason(code)));
            addFailure(formatText("%s（错误码 %lu）", name.c_str(), code));
        };
        if (library.knownError != 0) {
            failed(library.knownError);
            continue;
        }
        if (isDamaged(library.path, damagedFiles)) {
            appendReportLine(reportPath, formatText("[失败] %s  SHA256 与清单不符，未加载", name.c_str()));
            addFailure(formatText("%s（已损坏，未加载）", name.c_str()));
            continue;
        }
        const platform::LoadResult result = platform::loadLibrary(library.path);
        switch (result.status) {
        case platform::LoadStatus::Loaded:
            loaded.keep(result.handle);
            appendReportLine(reportPath, formatText("[正常] %s", name.c_str()));
            break;
        case platform::LoadStatus::Missing:
            appendReportLine(reportPath, "[缺失] " + name);
            addFailure(name + "（文件缺失）");
            break;
        case platform::LoadStatus::Failed:
            failed(result.errorCode);
            break;
        }
    }
    return findings;
}

} // namespace selfcheck

#include "selfcheck/SelfCheck.h"

#include "selfcheck/LibraryCheck.h"
#include "selfcheck/Manifest.h"
#include "selfcheck/Report.h"
#include "selfcheck/SelfCheckPlatform.h"
#include "selfcheck/TextFormat.h"

namespace selfcheck {

const char kReportFileName[] = "启动诊断.txt";
const char kVerdictCaption[] = "Varn Launcher 自检";

Verdict verdictFor(int manifestBad, const std::string& badNames, int libraryFailures, const std::string& failureList,
                   int librariesChecked, const std::string& reportPath)
{
    const std::string report = shortName(reportPath);
    if (manifestBad > 0) {
        return {true,
                formatText("目录里的文件被损坏了（%d 个与包内清单不符），这就是打不开的原因。\n\n"
                           "损坏的文件（前几个）：\n%s\n"
                           "这不是程序 bug，是 zip 在下载或解压时被破坏。\n"
                           "解决办法：删除整个目录，重新解压 zip；如果重解压还坏，\n"
                           "先核对 zip 的 SHA256（包内 SHA256SUMS.txt 同级有校验说明）。",
                           manifestBad, badNames.c_str()),
                1};
    }
    if (libraryFailures > 0) {
        return {true,
                formatText("发现 %d 个运行库加载失败：\n\n%s\n完整结果在：\n%s", libraryFailures, failureList.c_str(),
                           report.c_str()),
                1};
    }
    return {false,
            formatText("自检通过：%d 个运行库全部加载正常。\n\n"
                       "如果程序仍然打不开，说明问题不在依赖文件上，\n"
                       "请把下面这个文件发给我：\n%s",
                       librariesChecked, report.c_str()),
            0};
}

Verdict runSelfCheck(const std::string& folder, const std::vector<RuntimeLibrary>& libraries)
{
    const std::string report = pathInFolder(folder, kReportFileName);
    platform::removeFile(report);
    appendReportLine(report, platform::systemLine());
    appendReportLine(report, "模式: 目录自检（VarnCheck）");
    appendReportLine(report, "目录: " + folder);

    ManifestFindings manifest;
    const int manifestBad = checkManifest(folder, report, &manifest);
    const LibraryFindings found = checkLibraries(libraries, report, manifest.damagedFiles);
    return verdictFor(manifestBad, manifest.badNames, found.failures, found.failureList,
                      static_cast<int>(libraries.size()), report);
}

int checkProgramFolder()
{
    const std::string folder = platform::programFolder();
    const Verdict verdict = runSelfCheck(folder, platform::runtimeLibraries(folder));
    platform::showVerdict(kVerdictCaption, verdict.text, verdict.error);
    return verdict.exitCode;
}

} // namespace selfcheck

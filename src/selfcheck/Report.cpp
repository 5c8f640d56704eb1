#include "selfcheck/Report.h"

#include "selfcheck/SelfCheckPlatform.h"

namespace selfcheck {

void appendReportLine(const std::string& reportPath, const std::string& line)
{
    platform::File report = platform::File::openAppend(reportPath);
    if (!report.isOpen())
        return;
    std::string bytes;
    if (report.size() == 0)
        bytes = "\xEF\xBB\xBF";
    bytes += line;
    bytes += "\r\n";
    report.write(bytes.data(), bytes.size());
}

} // namespace selfcheck

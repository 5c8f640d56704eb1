#pragma once

#include <string>

namespace selfcheck {

// Appends one line to the report: UTF-8, ended by CR LF, with a byte-order
// mark first when the file is empty. Each call opens and closes the file, so
// what was written survives an abnormal end; a report that cannot be written
// loses the line silently.
void appendReportLine(const std::string& reportPath, const std::string& line);

} // namespace selfcheck

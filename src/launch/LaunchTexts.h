#pragma once

#include <QString>

// Texts of the launch overlay, decided apart from the widgets so they can be checked alone.
namespace launchtext {

// "1023 B", "1.0 KB", "12.5 MB", "1.50 GB": the repair's byte count under the progress bar.
QString repairSize(qint64 bytes);
// Where the progress bar stands for done of total files, 0..1000 (clamped; 0 without a total).
int repairPermille(int done, int total);
// The same share as a whole percent, 0..100.
int repairPercent(int done, int total);
// The line under the bar: "补全文件 3 / 9　·　1.0 KB　·　33%", or "文件齐全，无需补全" without a total.
QString repairProgress(int done, int total, qint64 bytes);

// The name of the runtime a Java executable belongs to: "Temurin 21 JRE" for the launcher's own
// runtimes, else the folder above "bin", else the executable's folder or file name.
QString javaRuntimeName(const QString& javaPath);
// The row "运行环境": the name alone when the major is unknown (below 1), else "Java 21　·　name".
QString javaRuntimeLine(const QString& javaPath, int javaMajor);

// The row "启动方式": "原版 1.20.4　·　4.0 GB 内存　·　32 线程".
QString launchMode(const QString& mode, const QString& version, int memoryMb, int threads);

} // namespace launchtext

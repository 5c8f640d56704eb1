/*
 * Turns the numbers and paths of a launch into the overlay's display lines. The helpers at the top
 * compute a clamped share of files, which the bar and the percent text both use so that they
 * agree. The launchtext functions keep no state between calls and touch no files; a Java path is
 * judged by its text alone.
 */
#include "launch/LaunchTexts.h"

#include <QRegularExpression>

namespace {

// The separator of the overlay's compound lines: ideographic space, middle dot, ideographic space.
const QString kSep = QStringLiteral("\u3000·\u3000");

// A total of zero or less counts as no progress, which also avoids the division by zero.
double share(int done, int total)
{
    return total > 0 ? double(done) / double(total) : 0.0;
}

int scaled(int done, int total, int full)
{
    const double fraction = share(done, total);
    if (fraction <= 0.0)
        return 0;
    if (fraction > 1.0)
        return full;
    // Cut, not rounded: 999 of 1000 files give 99 percent, so 100 appears only when done has
    // reached the total.
    return int(fraction * full);
}

// Without a slash lastIndexOf gives -1, so the whole text is returned.
QString lastPart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

namespace launchtext {

QString repairSize(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    // Each unit starts exactly at its limit: 1023 stays "1023 B", 1024 becomes "1.0 KB".
    if (bytes < kib)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < mib)
        return QStringLiteral("%1 KB").arg(double(bytes) / kib, 0, 'f', 1);
    if (bytes < gib)
        return QStringLiteral("%1 MB").arg(double(bytes) / mib, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / gib, 0, 'f', 2);
}

int repairPermille(int done, int total)
{
    return scaled(done, total, 1000);
}

int repairPercent(int done, int total)
{
    return scaled(done, total, 100);
}

QString repairProgress(int done, int total, qint64 bytes)
{
    if (total <= 0)
        return QStringLiteral("文件齐全，无需补全");
    return QStringLiteral("补全文件 %1 / %2").arg(done).arg(total) + kSep + repairSize(bytes) + kSep
           + QStringLiteral("%1%").arg(repairPercent(done, total));
}

// The temurin pattern may match anywhere in the path. Otherwise "C:\Java\jdk-17\bin\java.exe"
// gives the folder "C:/Java/jdk-17/bin", its last part "bin" is dropped, and "jdk-17" remains.
QString javaRuntimeName(const QString& javaPath)
{
    static const QRegularExpression temurin(QStringLiteral("temurin-(\\d+)-(jre|jdk)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = temurin.match(javaPath);
    if (match.hasMatch())
        return QStringLiteral("Temurin %1 %2").arg(match.captured(1), match.captured(2).toUpper());

    // Display only: a Windows path names its folders with backslashes.
    const QString path = QString(javaPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash >= 0 ? path.left(slash) : QString();
    QString name = lastPart(folder);
    if (name.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0) {
        // qMax covers a folder without any slash: for "bin/java" lastIndexOf gives -1, the folder
        // becomes empty, and the file name is used below.
        folder.truncate(qMax(0, folder.lastIndexOf(QLatin1Char('/'))));
        name = lastPart(folder);
    }
    return name.isEmpty() ? path.mid(slash + 1) : name;
}

QString javaRuntimeLine(const QString& javaPath, int javaMajor)
{
    const QString name = javaRuntimeName(javaPath);
    if (javaMajor < 1)
        return name;
    return QStringLiteral("Java %1").arg(javaMajor) + kSep + name;
}

QString launchMode(const QString& mode, const QString& version, int memoryMb, int threads)
{
    // Dividing by 1024.0 keeps the fraction, so 2560 MB reads "2.5 GB".
    return mode + QLatin1Char(' ') + version + kSep + QStringLiteral("%1 GB 内存").arg(memoryMb / 1024.0, 0, 'f', 1)
           + kSep + QStringLiteral("%1 线程").arg(threads);
}

} // namespace launchtext

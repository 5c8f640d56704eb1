/*
 * Starts an executable with "-version", waits for it to end and searches its output with two
 * patterns: one finds the quoted number that gives the major, the other the full version text.
 * When a step yields nothing usable, the result is a default-constructed, invalid JavaRuntime.
 */
#include "versions/JavaProbe.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A plain decimal number, else 0: "8" -> 8, "0_392" -> 0, "" -> 0.
int decimalOrZero(const QString& part)
{
    // toInt() also refuses a number too large for an int, so that ends as 0 too.
    bool ok = false;
    const int value = part.toInt(&ok, 10);
    return ok ? value : 0;
}

// The feature version of a quoted version number: "1.8.0_392" -> 8, "21.0.2" -> 21.
int majorOf(const QString& number)
{
    const QStringList parts = number.split(QLatin1Char('.'));
    if (parts.size() >= 2 && parts.first() == QLatin1String("1"))
        return decimalOrZero(parts.at(1));
    return decimalOrZero(parts.first());
}

} // namespace

JavaRuntime probeJava(const QString& path, int timeoutMs)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isExecutable())
        return {};

    QProcess process;
    process.start(file.absoluteFilePath(), {QStringLiteral("-version")});
    if (!process.waitForFinished(timeoutMs)) {
        // Also reached when the program could not be started. After kill() the child is waited
        // for, so that the QProcess is not destroyed while it still runs.
        process.kill();
        process.waitForFinished(kJavaProbeTimeoutMs);
        return {};
    }

    // Java prints its "-version" text on standard error, so that stream is searched first.
    const QString output = QString::fromLocal8Bit(process.readAllStandardError())
                           + QString::fromLocal8Bit(process.readAllStandardOutput());

    // The closing quote must follow the digits directly, so "22-ea" is no version.
    static const QRegularExpression quotedNumber(QStringLiteral("\"([0-9][0-9._]*)\""));
    const QRegularExpressionMatch number = quotedNumber.match(output);
    if (!number.hasMatch())
        return {};
    const int major = majorOf(number.captured(1));
    if (major < 1)
        return {};

    static const QRegularExpression versionText(QStringLiteral("version \"([^\"]+)\""));
    const QRegularExpressionMatch version = versionText.match(output);

    JavaRuntime runtime;
    runtime.path = file.absoluteFilePath();
    runtime.major = major;
    runtime.version = version.hasMatch() ? version.captured(1) : QString::number(major);
    return runtime;
}

#include "program/CommandLineActions.h"

#include "app/Format.h"
#include "app/TransferError.h"
#include "program/ActionLoop.h"
#include "program/CommandLine.h"
#include "program/ConsoleOutput.h"
#include "program/ProgressThrottle.h"
#include "versions/JavaManager.h"

namespace {

const qint64 kProgressStep = 4 * 1024 * 1024;
// Java feature versions that exist or may come; anything else is a typing error, not a runtime to look for.
const int kLowestMajor = 8;
const int kHighestMajor = 99;

// The major version as a whole number in range; 0 when the value is anything else.
int majorOf(const QString& value)
{
    bool ok = false;
    const int major = value.toInt(&ok, 10);
    return ok && major >= kLowestMajor && major <= kHighestMajor ? major : 0;
}

} // namespace

int runJavaDownload(const CommandLine& args)
{
    const QString option = QStringLiteral("--java");
    const int major = args.hasValues(option, 1) ? majorOf(args.value(option)) : 0;
    if (major == 0)
        return usageError("--java <主版本号> [jdk]");
    const QString imageType = args.value(option, 1) == QLatin1String("jdk") ? QStringLiteral("jdk") : QStringLiteral("jre");

    JavaManager& java = JavaManager::instance();
    ActionLoop loop;
    ProgressThrottle throttle(kProgressStep, 0);
    QObject context;
    QObject::connect(&java, &JavaManager::stageChanged, &context,
                     [](const QString& text) { say(stdout, "[Java] %s\n", qPrintable(text)); });
    QObject::connect(&java, &JavaManager::progress, &context, [&throttle](qlonglong done, qlonglong total) {
        if (throttle.pass(done, done == total))
            say(stdout, "  %s / %s\n", qPrintable(formatBytes(done)), qPrintable(formatBytes(total)));
    });
    QObject::connect(&java, &JavaManager::finished, &context,
                     [&loop](bool ok, const QString& javaPath, const QString& message) {
                         say(stdout, "[Java 结果] %s %s %s\n", ok ? "成功" : "失败",
                             qPrintable(ok ? message : transferErrorText(message)), qPrintable(javaPath));
                         loop.finish(ok ? 0 : 1);
                     });
    java.download(major, imageType, QStringLiteral("auto"));
    return loop.run();
}

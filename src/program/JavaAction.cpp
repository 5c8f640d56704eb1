#include "program/CommandLineActions.h"

#include "program/ActionLoop.h"
#include "program/CommandLine.h"
#include "program/ConsoleOutput.h"
#include "app/Format.h"
#include "program/ProgressThrottle.h"
#include "versions/JavaManager.h"

namespace {

const qint64 kProgressStep = 4 * 1024 * 1024;

} // namespace

int runJavaDownload(const CommandLine& args)
{
    const QString option = QStringLiteral("--java");
    if (!args.hasValues(option, 1))
        return usageError("--java <主版本号> [jdk]");
    const int major = CommandLine::toInt(args.value(option));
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
                         say(stdout, "[Java 结果] %s %s %s\n", ok ? "成功" : "失败", qPrintable(message),
                             qPrintable(javaPath));
                         loop.finish(ok ? 0 : 1);
                     });
    java.download(major, imageType, QStringLiteral("auto"));
    return loop.run();
}

#include "program/CommandLineActions.h"

#include "program/CommandLine.h"
#include "program/ConsoleOutput.h"

namespace {

const char* const kGroupOptions[] = {"--launch", "--install-mod", "--install-fabric", "--install"};

// What each option of the group expects, for the usage line.
const char* usageOf(const QString& option)
{
    if (option == QLatin1String("--launch"))
        return "--launch <版本号>";
    if (option == QLatin1String("--install-mod"))
        return "--install-mod <项目名或 ID>";
    if (option == QLatin1String("--install-fabric"))
        return "--install-fabric <游戏版本> <加载器版本>";
    return "--install <版本号>";
}

} // namespace

bool hasInstallOrLaunch(const CommandLine& args)
{
    for (const char* option : kGroupOptions) {
        if (args.has(QLatin1String(option)))
            return true;
    }
    return false;
}

int runInstallOrLaunch(const CommandLine& args)
{
    if (args.hasValues(QStringLiteral("--launch"), 1))
        return runLaunch(args.value(QStringLiteral("--launch")));
    if (args.hasValues(QStringLiteral("--install-mod"), 1))
        return runModInstall(args.value(QStringLiteral("--install-mod")));
    if (args.hasValues(QStringLiteral("--install-fabric"), 2))
        return runFabricInstall(args.value(QStringLiteral("--install-fabric")),
                                args.value(QStringLiteral("--install-fabric"), 1));
    if (args.hasValues(QStringLiteral("--install"), 1))
        return runVanillaInstall(args.value(QStringLiteral("--install")));
    for (const char* option : kGroupOptions) {
        if (args.has(QLatin1String(option)))
            return usageError(usageOf(QLatin1String(option)));
    }
    return usageError(usageOf(QString()));
}

#include "program/CommandLineActions.h"

#include "app/Format.h"
#include "app/TransferError.h"
#include "program/ActionLoop.h"
#include "program/ConsoleOutput.h"
#include "program/ProgressThrottle.h"
#include "versions/VersionManager.h"

#include <functional>

namespace {

const qint64 kProgressStep = 16 * 1024 * 1024;

void printResult(bool ok, const QString& versionId, const QString& message)
{
    say(stdout, "\n[安装结果] %s %s: %s\n", ok ? "成功" : "失败", qPrintable(versionId),
        qPrintable(ok ? message : transferErrorText(message)));
}

// Starts an install with start and prints its stages, throttled progress and result.
int followInstall(const std::function<void(VersionManager&)>& start)
{
    VersionManager& versions = VersionManager::instance();
    ActionLoop loop;
    ProgressThrottle throttle(kProgressStep, -1);
    QObject context;
    QObject::connect(&versions, &VersionManager::stageChanged, &context,
                     [](const QString& text) { say(stdout, "[阶段] %s\n", qPrintable(text)); });
    QObject::connect(&versions, &VersionManager::installProgress, &context,
                     [&throttle](int finished, int total, qlonglong bytes, qlonglong totalBytes) {
                         if (throttle.pass(bytes, finished == total))
                             say(stdout, "  %d/%d  %s/%s\n", finished, total, qPrintable(formatBytes(bytes)),
                                 qPrintable(formatBytes(totalBytes)));
                     });
    QObject::connect(&versions, &VersionManager::installFinished, &context,
                     [&loop](bool ok, const QString& id, const QString& message) {
                         printResult(ok, id, message);
                         loop.finish(ok ? 0 : 1);
                     });
    // Another install of this process already runs: nothing was started.
    QObject::connect(&versions, &VersionManager::installRefused, &context,
                     [&loop](const QString& id, const QString& message) {
                         printResult(false, id, message);
                         loop.finish(1);
                     });
    start(versions);
    return loop.run();
}

} // namespace

int runVanillaInstall(const QString& versionId)
{
    return followInstall([&versionId](VersionManager& versions) { versions.installVanilla(versionId); });
}

int runFabricInstall(const QString& gameVersion, const QString& loaderVersion)
{
    return followInstall([&](VersionManager& versions) { versions.installFabric(gameVersion, loaderVersion); });
}

// The crash dialog over real runs of the rig's fake game: one that crashes and writes a crash
// report, and one that ends with exit code 1 and leaves only its log.

#include "PageView.h"

#include "GameRig.h"
#include "launch/CrashDialog.h"
#include "launch/GameLauncher.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Runs the fake game in mode until it ends and explains the run as the launcher would.
bool runFakeGame(const GameRig& rig, const QString& mode, CrashAnalysis* analysis)
{
    const QString java = QStandardPaths::findExecutable(QStringLiteral("java"));
    if (java.isEmpty()) {
        std::fprintf(stderr, "crash set: no java on PATH\n");
        return false;
    }
    const QString gameDir = pageview::gameDir();
    const QStringList arguments{QStringLiteral("-Djava.library.path=") + rig.nativesFolder(),
                                QStringLiteral("-cp"),
                                rig.clientJarPath(),
                                QStringLiteral("net.minecraft.client.main.Main"),
                                QStringLiteral("--gameDir"),
                                gameDir,
                                QStringLiteral("--rigMode"),
                                mode};
    GameLauncher& launcher = GameLauncher::instance();
    QEventLoop loop;
    int exitCode = 0;
    QObject::connect(&launcher, &GameLauncher::exited, &loop, [&](int code) {
        exitCode = code;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    const QDateTime started = QDateTime::currentDateTime();
    QString error;
    if (!launcher.startProgram(QStringLiteral("1.20.4"), java, arguments, gameDir, &error)) {
        std::fprintf(stderr, "crash set: %s\n", qPrintable(error));
        return false;
    }
    loop.exec();
    if (launcher.isRunning()) {
        std::fprintf(stderr, "crash set: the fake game did not end\n");
        launcher.stop();
        return false;
    }
    *analysis = analyzeCrash(gameDir, QStringLiteral("1.20.4"), started, exitCode, java, launcher.logTail());
    return true;
}

bool shootDialog(const CrashAnalysis& analysis, const QDir& out, const QString& fileName)
{
    CrashDialog dialog(analysis, nullptr);
    return pageview::shoot(&dialog, dialog.size(), out, fileName, 500);
}

bool renderCrashSet(const QDir& out)
{
    GameRig rig;
    if (!rig.isReady()) {
        std::fprintf(stderr, "crash set: %s\n", qPrintable(rig.error()));
        return false;
    }
    CrashAnalysis withReport;
    CrashAnalysis logOnly;
    return runFakeGame(rig, QStringLiteral("crash"), &withReport)
           && shootDialog(withReport, out, QStringLiteral("crash_with_report.png"))
           && QDir(pageview::gameDir() + QStringLiteral("/crash-reports")).removeRecursively()
           && runFakeGame(rig, QStringLiteral("exit1"), &logOnly)
           && shootDialog(logOnly, out, QStringLiteral("crash_log_only.png"));
}

// On screen: the dialog of a real crash of the fake game.
QWidget* showCrash()
{
    static GameRig& rig = *new GameRig; // lives until the process ends, like the dialog it serves
    CrashAnalysis analysis;
    if (!rig.isReady() || !runFakeGame(rig, QStringLiteral("crash"), &analysis))
        analysis.title = QStringLiteral("没能运行测试用的游戏");
    return new CrashDialog(analysis, nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("crash"), renderCrashSet, showCrash});

} // namespace

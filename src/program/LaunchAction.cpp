#include "program/CommandLineActions.h"

#include "program/ActionLoop.h"
#include "program/CommandLine.h"
#include "app/Config.h"
#include "program/ConsoleOutput.h"
#include "launch/GameLauncher.h"

#include <QTimer>

namespace {

const int kLaunchTestDefaultSeconds = 25;
const int kLaunchTestQuitDelayMs = 200;

void printGameLines(QObject* context)
{
    QObject::connect(&GameLauncher::instance(), &GameLauncher::logLine, context,
                     [](const QString& line) { say(stdout, "%s\n", qPrintable(line)); });
}

} // namespace

int runLaunch(const QString& versionId)
{
    GameLauncher& launcher = GameLauncher::instance();
    ActionLoop loop;
    QObject context;
    printGameLines(&context);
    // The action lasts as long as the game: it ends when the game exits.
    QObject::connect(&launcher, &GameLauncher::exited, &context, [&loop](int code) {
        say(stdout, "[游戏退出] code=%d\n", code);
        loop.finish(0);
    });
    QString error;
    if (!launcher.launch(versionId, &error)) {
        say(stderr, "[启动失败] %s\n", qPrintable(error));
        return 1;
    }
    return loop.run();
}

int runLaunchTest(const CommandLine& args)
{
    const QString option = QStringLiteral("--launchtest");
    const int seconds = args.hasValues(option, 1) ? CommandLine::toInt(args.value(option)) : kLaunchTestDefaultSeconds;
    const QString versionId = Config::instance().lastVersion;

    GameLauncher& launcher = GameLauncher::instance();
    ActionLoop loop;
    QObject context;
    printGameLines(&context);
    QObject::connect(&launcher, &GameLauncher::exited, &context, [&loop, &context](int code) {
        say(stdout, "[exit] %d\n", code);
        QTimer::singleShot(kLaunchTestQuitDelayMs, &context, [&loop] { loop.finish(0); });
    });
    say(stdout, "[launch] %s\n", qPrintable(versionId));
    QString error;
    if (!launcher.launch(versionId, &error)) {
        say(stdout, "[失败] %s\n", qPrintable(error));
        return 1;
    }
    QTimer::singleShot(qMax(0, seconds) * 1000, &context, [&launcher, &loop] {
        launcher.stop();
        loop.finish(0);
    });
    return loop.run();
}

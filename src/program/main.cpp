#include "program/CommandLine.h"
#include "program/CommandLineActions.h"
#include "app/Config.h"
#include "program/ConsoleOutput.h"
#include "program/DevModes.h"
#include "program/WindowModes.h"
#include "app/FileCheck.h"
#include "app/HostPlatform.h"
#include "kit/SplashWindow.h"
#include "kit/StartupLook.h"
#include "window/MainWindow.h"
#include "window/WindowGeometry.h"
#include "versions/VersionInfo.h"
#include "mods/ModRecords.h"
#include "seedmap/MapResult.h"

#include <QApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// One row of the dispatch: the first row whose condition holds runs, and its
// result is the exit code.
struct DispatchRow
{
    bool (*applies)(const CommandLine& args);
    int (*run)(const CommandLine& args);
};

const DispatchRow kDispatch[] = {
    {[](const CommandLine& args) { return args.has(QStringLiteral("--dlspeed")); }, runDownloadSpeedTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--dlbatch")); }, runBatchDownloadTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--repairtest")); }, runRepairTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--integritytest")); }, runIntegrityTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--p2ptest")); }, runP2pSelfTest},
    {[](const CommandLine& args) {
         return args.has(QStringLiteral("--lanhost")) || args.has(QStringLiteral("--lanjoin"));
     },
     runRoomTest},
    // With fewer than two values "--unzip" is passed over.
    {[](const CommandLine& args) { return args.hasValues(QStringLiteral("--unzip"), 2); }, runUnzip},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--memtest")); }, runMemoryTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--launchtest")); }, runLaunchTest},
    {[](const CommandLine& args) { return args.has(QStringLiteral("--java")); }, runJavaDownload},
    {hasInstallOrLaunch, runInstallOrLaunch},
};

// Developer options run only in debug mode: the setting or VOKLAUNCHER_DEBUG.
bool developerOptionRefused(const CommandLine& args, const Config& config)
{
    if (args.firstDeveloperOption().isEmpty())
        return false;
    return !config.debugMode && !qEnvironmentVariableIsSet("VOKLAUNCHER_DEBUG");
}

// The headless actions and the developer options (refused, headless or
// screenshot modes) need no screen. On a Linux machine without a display Qt
// would refuse to start, so they draw off screen there.
void chooseHeadlessPlatform(int argc, char* argv[])
{
    if (HostPlatform::current().os != QLatin1String("linux") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine args(arguments);
    bool headless = !args.firstDeveloperOption().isEmpty();
    for (const DispatchRow& row : kDispatch)
        headless = headless || row.applies(args);
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The window path: the splash (when the setting asks for it) while the main window is built,
// then the window and its developer modes, then the event loop until the window's close
// sequence or a mode ends it.
int runWindow(const Config& config, const CommandLine& args)
{
    SplashWindow* splash = nullptr;
    if (config.splashAnim) {
        splash = new SplashWindow(nullptr);
        splash->show();
        splash->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    MainWindow window;
    window.move(0, 0);
    if (!splash) {
        window.show();
    } else {
        window.hide();
        QObject::connect(splash, &SplashWindow::finished, &window, &QWidget::show);
        QObject::connect(splash, &SplashWindow::finished, splash, &QObject::deleteLater);
        splash->start(windowGeometry::splashDurationMs(qgetenv("DOSK_SPLASH_MS")));
        if (qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG"))
            say(stderr, "[splash] w.visible=%d splash.visible=%d\n", window.isVisible() ? 1 : 0,
                splash->isVisible() ? 1 : 0);
    }

    WindowModes modes(window, args, QProcessEnvironment::systemEnvironment());
    QObject::connect(&modes, &WindowModes::finished, &QCoreApplication::exit);
    if (const std::optional<int> code = modes.start())
        return *code;
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    if (!qEnvironmentVariableIsSet("DOSK_QUICK_GL"))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);

    chooseHeadlessPlatform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VarnLauncher"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varn Launcher"));
    QApplication::setOrganizationName(QStringLiteral("VarnLauncher"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app.png")));
    applyApplicationFont();

    // Queued signals carry these lists across threads.
    qRegisterMetaType<QList<VersionInfo>>("QList<VersionInfo>");
    registerModMetaTypes(); // "QList<ModHit>" and the other mod records
    registerMapMetaTypes(); // "MapResult", "QList<StructureHit>" and the other seed-map records

    Config& config = Config::instance();
    config.load();
    if (qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG"))
        say(stderr, "[cfg] animations=%d path=%s\n", config.animations ? 1 : 0, qPrintable(configPath()));
    applyStartupTheme(config);

    ensureDir(config.gameDir);

    const CommandLine args(QApplication::arguments());
    if (developerOptionRefused(args, config)) {
        say(stderr, "调试参数已被禁用：请先在 设置 → 开发者 打开「调试模式」。\n");
        return 2;
    }
    for (const DispatchRow& row : kDispatch) {
        if (row.applies(args))
            return row.run(args);
    }
    return runWindow(config, args);
}

#include "program/WindowModes.h"

#include "app/Config.h"
#include "program/ConsoleOutput.h"
#include "program/HookChecks.h"
#include "program/ModeFiles.h"
#include "window/MainWindow.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

bool isSet(const QProcessEnvironment& env, const char* name)
{
    return env.contains(QLatin1String(name));
}

} // namespace

QList<WindowModes::Mode> WindowModes::select(const CommandLine& args, const QProcessEnvironment& env)
{
    const auto has = [&args](const char* option) { return args.has(QLatin1String(option)); };
    const struct
    {
        bool applies;
        Mode mode;
    } firstApplicable[] = {
        {isSet(env, "DOSK_TC_DL"), TerracottaDownload},
        {isSet(env, "DOSK_JAVA_DL"), JavaDownload},
        {isSet(env, "DOSK_XLATE_TEST"), TranslationCheck},
        {isSet(env, "DOSK_DROP_TEST"), ImportCheck},
        {has("--integrityshot"), IntegrityShot},
        // Without its three values the showcase has nothing to show.
        {args.hasValues(QStringLiteral("--dlshow"), 3), DownloadShow},
        {has("--modtest"), UpdateCheck},
        {has("--multidl"), MultiDownload},
        {has("--dltest"), InstallShow},
        {has("--lanshot"), LanShots},
        {has("--record"), Recording},
        {has("--tour=launch"), LaunchTour},
        {has("--tour=real"), RealTour},
        {has("--tour") || has("--tour=quick"), FeatureTour},
        {has("--demo"), LanDemo},
    };
    for (const auto& row : firstApplicable) {
        if (row.applies)
            return {row.mode};
    }

    QList<Mode> hooks;
    if (isSet(env, "DOSK_ANIM_TEST"))
        hooks << AnimationFrames;
    if (isSet(env, "DOSK_WIN_ANIM_TEST"))
        hooks << WindowAnimation;
    if (isSet(env, "DOSK_COMBO_TEST"))
        hooks << ComboPanelCheck;
    if (args.hasValues(QStringLiteral("--shot"), 1))
        hooks << PageExport;
    else if (isSet(env, "DOSK_SWAP_BENCH"))
        hooks << SwapBenchmark;
    return hooks;
}

int WindowModes::recordSeconds(const CommandLine& args)
{
    const int seconds = CommandLine::toInt(args.value(QStringLiteral("--record")));
    return seconds >= 1 && seconds <= 600 ? seconds : 30;
}

int WindowModes::javaMajor(const QString& value)
{
    const int major = CommandLine::toInt(value);
    return major < 1 ? 17 : major;
}

WindowModes::WindowModes(MainWindow& window, const CommandLine& args, const QProcessEnvironment& env,
                         const Timings& timings)
    : m_window(window), m_args(args), m_env(env), m_timings(timings), m_modes(select(args, env))
{
}

WindowModes::~WindowModes() = default;

std::optional<int> WindowModes::start()
{
    for (Mode mode : qAsConst(m_modes)) {
        if (mode == TranslationCheck) {
            runTranslationCheck();
            return 0;
        }
        if (mode == ImportCheck) {
            runImportCheck();
            // The check leaves at once: nothing of the window or the managers is torn down.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(0);
        }
        startMode(mode);
    }
    return std::nullopt;
}

void WindowModes::after(int ms, std::function<void()> action)
{
    QTimer::singleShot(ms, this, std::move(action));
}

void WindowModes::quitAfter(int ms, int code)
{
    after(ms, [this, code] { emit finished(code); });
}

void WindowModes::startMode(Mode mode)
{
    switch (mode) {
    case TerracottaDownload:
        return startTerracottaDownload();
    case JavaDownload:
        return startJavaDownload();
    case IntegrityShot:
        return startIntegrityShot();
    case DownloadShow:
        return startDownloadShow();
    case UpdateCheck:
        return startUpdateCheck();
    case MultiDownload:
        return startMultiDownload();
    case InstallShow:
        return startInstallShow();
    case LanShots:
        return startLanShots();
    case Recording:
        return startRecording();
    case LaunchTour:
    case RealTour:
    case FeatureTour:
    case LanDemo:
        return startTour(mode);
    case AnimationFrames:
        return startAnimationFrames();
    case WindowAnimation:
        return startWindowAnimation();
    case ComboPanelCheck:
        return startComboCheck();
    case PageExport:
        return startPageExport();
    case SwapBenchmark:
        return startSwapBenchmark();
    case TranslationCheck:
    case ImportCheck:
        return; // run by start() itself
    }
}

void WindowModes::startRecording()
{
    const int seconds = recordSeconds(m_args);
    after(m_timings.recordStart, [this, seconds] { m_window.recordScreen(seconds); });
    after(seconds * 1000 + m_timings.recordSlack, [this] {
        // ffmpeg killed half way leaves an MP4 without its index: a slow start is waited for.
        if (!m_window.isRecording())
            emit finished(0);
        else
            connect(&m_window, &MainWindow::recordingStopped, this, [this] { emit finished(0); });
    });
}

void WindowModes::startTour(Mode mode)
{
    if (mode == RealTour)
        Config::instance().setForRun(&Config::threads, 8);
    const bool quick = m_args.has(QStringLiteral("--tour=quick"));
    m_window.hide();
    m_window.clearFirstShow();
    after(m_timings.tourStart, [this, mode, quick] {
        m_window.show();
        switch (mode) {
        case LaunchTour:
            return m_window.startRealTour(true);
        case RealTour:
            return m_window.startRealTour(false);
        case FeatureTour:
            return m_window.startFeatureTour(quick);
        default:
            return m_window.startLanDemo();
        }
    });
}

void WindowModes::startPageExport()
{
    const QString folder = m_args.value(QStringLiteral("--shot"));
    QDir().mkpath(folder);
    const int delay = CommandLine::toInt(m_env.value(QStringLiteral("DOSK_SHOT_DELAY")));
    after(delay >= 1 ? delay : m_timings.shotDelay, [this, folder] {
        const int failed = m_window.exportAllPages(folder);
        if (failed > 0)
            say(stderr, "[shot] %d 张页面截图没能写入 %s\n", failed, qPrintable(folder));
        emit finished(failed > 0 ? 1 : 0);
    });
}

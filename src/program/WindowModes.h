#pragma once

#include "program/ComboCheck.h"
#include "program/CommandLine.h"

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

class MainWindow;

// The waits of the window modes in ms; main runs these values, tests shorten them.
struct WindowModeTimings
{
    int downloadHookStart = 500;  // DOSK_TC_DL, DOSK_JAVA_DL
    int downloadHookQuit = 300;   // after their end
    int integrityOpen = 600;
    int integrityShot = 2600;     // after the dialog opened
    int downloadShowStart = 700;  // --dlshow: the queue after the page switch
    int multiSwitch = 700;
    int multiStart = 1200;
    int multiQuit = 2600;         // after the last of the three
    int multiTimeout = 420000;
    int installShowStart = 1800;
    int lanHost = 1200;
    int lanHostShot = 3600;
    int lanGuest = 3800;
    int lanLinkedShot = 6200;
    int lanTerracotta = 6500;
    int lanTerracottaShot = 7600;
    int recordStart = 1500;
    int recordSlack = 4000;       // the quit after the recording's seconds
    int tourStart = 3000;
    int animStart = 2600;
    int animFrame = 18;
    int winAnimTick = 50;
    ComboCheck::Timings combo;
    int shotDelay = 2600;         // when DOSK_SHOT_DELAY is unset or below 1
    int swapTick = 1200;
    int swapQuit = 600;
};

// The developer modes and test hooks that work on the running main window:
// screenshots, recordings, tours and the LAN demo, showcases of the download and
// online-play pages, and the hooks switched on by DOSK_ variables. start() arms
// the chosen modes; they end the run through finished(code), which main hands
// to the event loop. Every wait is a member of Timings so tests can shorten it.
class WindowModes : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(WindowModes)

public:
    enum Mode {
        TerracottaDownload, // DOSK_TC_DL
        JavaDownload,       // DOSK_JAVA_DL
        TranslationCheck,   // DOSK_XLATE_TEST
        ImportCheck,        // DOSK_DROP_TEST
        IntegrityShot,      // --integrityshot [dir]
        DownloadShow,       // --dlshow base-url count size
        UpdateCheck,        // --modtest
        MultiDownload,      // --multidl
        InstallShow,        // --dltest
        LanShots,           // --lanshot [dir]
        Recording,          // --record [seconds]
        LaunchTour,         // --tour=launch
        RealTour,           // --tour=real
        FeatureTour,        // --tour, --tour=quick
        LanDemo,            // --demo
        AnimationFrames,    // DOSK_ANIM_TEST
        WindowAnimation,    // DOSK_WIN_ANIM_TEST
        ComboPanelCheck,    // DOSK_COMBO_TEST
        PageExport,         // --shot dir
        SwapBenchmark,      // DOSK_SWAP_BENCH
    };

    using Timings = WindowModeTimings;

    // The modes a run starts: the first applicable one of the table, or else every
    // remaining hook that is set (DOSK_ANIM_TEST, DOSK_WIN_ANIM_TEST, DOSK_COMBO_TEST,
    // then --shot dir, then DOSK_SWAP_BENCH only without --shot). Empty: the window runs as usual.
    static QList<Mode> select(const CommandLine& args, const QProcessEnvironment& env);
    // The seconds of --record: its value when it is an integer from 1 to 600, else 30.
    static int recordSeconds(const CommandLine& args);
    // The Java major of DOSK_JAVA_DL: its integer value, 17 when that is below 1 (or a word).
    static int javaMajor(const QString& value);

    WindowModes(MainWindow& window, const CommandLine& args, const QProcessEnvironment& env,
                const Timings& timings = Timings());
    ~WindowModes() override;

    QList<Mode> modes() const { return m_modes; }

    // Arms the selected modes. A mode that finishes without the event loop (the
    // translation check) gives its exit code here; the import check ends the process.
    std::optional<int> start();

signals:
    // A mode is done: the run should end with code.
    void finished(int code);

private:
    void startMode(Mode mode);
    void after(int ms, std::function<void()> action);
    void quitAfter(int ms, int code = 0);

    void startTerracottaDownload();
    void startJavaDownload();
    void startIntegrityShot();
    void startDownloadShow();
    void startUpdateCheck();
    void startMultiDownload();
    void startInstallShow();
    void startLanShots();
    void startRecording();
    void startTour(Mode mode);
    void startAnimationFrames();
    void startWindowAnimation();
    void startComboCheck();
    void startPageExport();
    void startSwapBenchmark();
    void linkFakeGuest();

    MainWindow& m_window;
    CommandLine m_args;
    QProcessEnvironment m_env;
    Timings m_timings;
    QList<Mode> m_modes;
};

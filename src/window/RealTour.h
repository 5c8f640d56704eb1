#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class MainWindow;
class QTimer;

// The developer's real-work tour: a state machine on the main window that
// waits for the managers' real results (a mod install, two Java downloads, a
// vanilla install, then a launch), each step with a time limit, and shows a
// caption per step. Failed or timed-out steps only change the caption.
class RealTour : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RealTour)

public:
    // The tour's waits; tests shorten them, the program runs these values.
    struct Timings
    {
        int tickMs = 300;
        int searchMs = 1200;          // state 0: before the mod search
        int installAfterMs = 4000;    // state 1: before the mod install
        int modMs = 180000;           // state 2: the mod install's limit
        int javaMs = 420000;          // states 4 and 6: each Java download's limit
        int javaProgressMs = 1400;    // then the download page is shown
        int vanillaMs = 600000;       // state 8: the vanilla install's limit
        int vanillaProgressMs = 1200; // then the download page is shown
        int launchMs = 45000;         // state 10: how long the game may take to start
        int playDelayMs = 600;        // from choosing the version to Play
        int closeMs = 1500;           // from the last step to the close
        int downloadOnlyCloseMs = 5200;
    };

    explicit RealTour(MainWindow& window);

    void setTimings(const Timings& timings) { m_timings = timings; }
    // Starts at the mod step (or, with DOSK_TOUR_NOMOD, at the JRE step); launchOnly
    // starts at the launch. A running tour starts over.
    void start(bool launchOnly);
    int state() const { return m_state; }

private:
    void connectManagers();
    void tick();
    // Moves on to state next and restarts the step clock.
    void advance(int next);
    void startJavaStep(const QString& type, const QString& major, const QString& caption, int javaMajor,
                       const QString& imageType);
    // The captions of a step that waits for a result; progress (when set) comes with the
    // download page once the wait is longer than the step's progress time.
    struct StepCaptions
    {
        QString progress;
        QString ready;
        QString failed;
        QString timedOut;
    };
    // Shows the result or the timeout and returns true once the step is over.
    bool stepEnded(const StepCaptions& captions, int limitMs, int progressMs);

    MainWindow& m_window;
    Timings m_timings;
    int m_state = -1;
    bool m_stepDone = false;
    bool m_stepOk = false;
    bool m_progressShown = false;
    bool m_downloadOnly = false;
    bool m_connected = false;
    QElapsedTimer m_stepTimer;
    QTimer* m_timer = nullptr;
};

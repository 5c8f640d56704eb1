#pragma once

#include "window/CardBackground.h"

#include <QList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

class CrashAnalysis;
class DownloadPage;
class FilesPage;
class HomePage;
class ModsPage;
class LanPage;
class MorePage;
class SettingsPage;
class EdgeHandle;
class EdgeShadow;
class NavButton;
class PageHost;
class PageSwap;
class QFrame;
class QLabel;
class QStackedWidget;
class QTemporaryDir;
class QTimer;
class QVBoxLayout;
class RealTour;
class ScreenRecorder;
class TitleBar;
class VersionsPage;

// The launcher's one top-level window: frameless and translucent, it paints its own card,
// shadow and background, and holds the title bar, the navigation buttons and the stack of
// seven pages. switchPage is the only way the visible page changes.
class MainWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MainWindow)
    Q_PROPERTY(double shadowGrow READ shadowGrow WRITE setShadowGrow)

public:
    // The page indices of the navigation, the shortcuts and switchPage.
    enum Page { HomeIndex, VersionsIndex, ModsIndex, DownloadIndex, LanIndex, FilesIndex, MoreIndex, PageCount };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows page index (animated when the setting allows) and refreshes it once it is in place;
    // an index outside the stack changes nothing.
    void switchPage(int index);
    int currentPage() const;

    // Opens the tool dialog of name (modeless, deleting itself on close), centred on the card.
    // A tool of the known list whose subsystem is not in this build, and an unknown name, open
    // nothing and say so on standard error.
    void openTool(const QString& name);

    // ---- developer toolkit ----

    // The waits of the developer tools; tests shorten them, the program runs these values.
    struct DeveloperTimings
    {
        int exportPageMs = 4200;         // each page before its picture
        int exportInstalledMs = 400;     // the mods page's installed view
        int exportBottomMs = 600;        // the settings scrolled to the bottom
        int exportMoreMs = 2200;         // each entry of the more page
        int encoderProbeMs = 4000;       // ffmpeg's "-encoders"
        int recorderStartMs = 3000;      // ffmpeg's start
        double demoScale = 1.0;          // every time of the LAN demo
        double tourScale = 1.0;          // every time of the feature tours
        quint16 fakeDownloadPort = 8899; // the local server of DOSK_FAKE_DL
    };
    void setDeveloperTimings(const DeveloperTimings& timings);
    // The quit 2.5 s after a close and the forced end 1.2 s later; tests that keep
    // running after a close switch it off.
    void setCloseSafetyNet(bool on) { m_closeSafetyNet = on; }

    // The folder name beside config.json, created with its parents.
    static QString debugOutputDir(const QString& name);
    // The caption at the bottom of the window until the next one; logged with the
    // tour clock's time while that runs, and kept off the picture under DOSK_SHOT_CLEAN.
    void showCaption(const QString& text);
    // A picture of the window into "screenshots"; the caption names the file or the failure.
    void takeScreenshot();
    // Every page into a new "pages_…" folder of "screenshots", then back to the page shown before.
    void exportPagesToScreenshots();
    // The eleven page pictures into folder, keeping the event loop turning while it
    // waits; returns how many could not be written.
    int exportAllPages(const QString& folder);
    // Records the window's area of the screen for seconds with ffmpeg into "recordings".
    void recordScreen(int seconds);
    // A recording started by recordScreen is still being written.
    bool isRecording() const;
    // The timed walk through the pages that opens a room and closes the window at the end.
    void startLanDemo();
    // Writes the widget map "dosk_hits.txt" into the temporary folder.
    void dumpHitMap();

    // The timetable of captions and scripted input (quick: 26 steps, closing the
    // window at 67.2 s; else 36 steps closing it at 128 s). Starts the tour clock.
    void startFeatureTour(bool quick);
    // The tour that waits for real installs, downloads and a launch (launchOnly:
    // the launch alone); it closes the window at its end.
    void startRealTour(bool launchOnly);
    // The real tour, once started (its waits can be set before it runs).
    RealTour* realTour();
    // Forgets that the window was shown, so its next show plays the entrance again.
    void clearFirstShow();
    // The pages past the home page, built when first shown or first asked for here.
    VersionsPage* versionsPage();
    ModsPage* modsPage();
    DownloadPage* downloadPage();
    LanPage* lanPage();
    FilesPage* filesPage();

    double shadowGrow() const { return m_shadowGrow; }
    // Clamped to 0..1; repaints only the four margin bands.
    void setShadowGrow(double value);

signals:
    // A recording started by recordScreen ended.
    void recordingStopped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MainWindowTest;
    friend class RealTour;

    // One step of a feature tour: at atMs its caption (when set), then its action.
    struct TourStep
    {
        int atMs;
        const char* caption;
        std::function<void()> action;
    };
    QVector<TourStep> quickTourSteps();
    QVector<TourStep> fullTourSteps();
    void typeRoomPortAndCreate();
    void showSettingsSwitch(bool on);

    void buildUi();
    void buildNavigation();
    void buildPages();
    void wirePages();
    void buildEdgeHandles();
    void refreshCurrentPage();
    void layoutNavRail();
    void styleNavRail();
    void applySettings();
    void onSwapFinished();
    void copyLookSwitches();
    void showCrashDialog(const CrashAnalysis& analysis);
    void onGameDirChanged();

    void rebuildBackground(bool force);
    QRect frostRect() const;
    void placeShadows();
    void playEntrance();
    void placeEdgeHandles();
    void updateWindowState();
    void runFirstShowHooks();
    void showDemoToasts();
    void startFakeDownload();
    void connectDeveloperButtons();

    void showDropHint(const QString& text);
    void importDropped(const QStringList& paths);
    void registerTools();
    // Builds the page of index, and wires it, unless it is there (the home page always is).
    void ensurePage(int index);
    // Refreshes those of the versions, mods and files pages that are built; the others
    // read the current state when they are.
    void refreshBuiltPages(std::initializer_list<int> indexes);

    int margin() const;
    QPixmap grabPage(QWidget* page) const;

    TitleBar* m_titleBar = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    QList<NavButton*> m_navButtons;
    HomePage* m_homePage = nullptr;
    VersionsPage* m_versionsPage = nullptr;
    ModsPage* m_modsPage = nullptr;
    DownloadPage* m_downloadPage = nullptr;
    LanPage* m_lanPage = nullptr;
    FilesPage* m_filesPage = nullptr;
    SettingsPage* m_settingsPage = nullptr;
    MorePage* m_morePage = nullptr;
    QLabel* m_tourLabel = nullptr;
    QLabel* m_dropHint = nullptr;
    QWidget* m_card = nullptr;
    PageSwap* m_pageSwap = nullptr;
    double m_shadowGrow = 1.0;
    QList<EdgeHandle*> m_edgeHandles;
    QWidget* m_body = nullptr;
    QFrame* m_navRail = nullptr;
    QVBoxLayout* m_railLayout = nullptr;
    EdgeShadow* m_topShadow = nullptr;
    EdgeShadow* m_railShadow = nullptr;
    QList<PageHost*> m_pageHosts;
    QString m_tabPosition;
    bool m_narrow = false;
    CardBackground m_background;
    bool m_shownOnce = false;
    bool m_closing = false;
    bool m_entrancePlayed = false;
    bool m_modsDirty = false;
    QTimer* m_refreshTimer = nullptr;
    bool m_maximized = false;
    bool m_closeSafetyNet = true;
    DeveloperTimings m_devTimings;
    ScreenRecorder* m_recorder = nullptr;
    RealTour* m_realTour = nullptr;
    std::unique_ptr<QTemporaryDir> m_fakeDownloadFolder;
};

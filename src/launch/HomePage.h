#pragma once

#include "launch/HomeTexts.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class HomeNews;
class LaunchOverlay;
class QGraphicsOpacityEffect;
class QLabel;
class QPlainTextEdit;
class QuickHero;
class SteveAvatar;
class ToolDialog;
class VokButton;
class VokComboBox;
class VokPill;

// Page 0 of the main window: the current account, the version chooser with its stats, the
// version card, the news, the run log, the memory optimiser and Play. The page keeps itself in
// step with the version manager's installs; the main window calls refresh after changes it
// hears of elsewhere (versions, mods, game directory, settings).
class HomePage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HomePage)

public:
    // How the memory optimiser measures and frees memory (tests inject readings).
    struct MemoryProbe
    {
        std::function<qint64()> workingSet;
        std::function<void()> release;
        std::function<void()> trim;
        static MemoryProbe standard();
    };

    // The pauses of the launch road (tests shorten them).
    struct RoadDelays
    {
        int contentFadeMs = 160; // the page content fades out as the overlay comes
        int repairMs = 340;      // from Play to the repair
        int launchMs = 260;      // from the repair's end to the launch
        int safetyFadeMs = 12000; // the overlay goes at the latest this long after the game started
        int windowFadeMs = 500;  // from the game's window to the overlay's fade
        int cancelFadeMs = 320;  // from a cancel to the overlay's fade
        int cancelResetMs = 1200; // from a cancel to the page's reset at the latest
    };

    explicit HomePage(QWidget* parent);
    ~HomePage() override;

    // Reloads the chooser, the settings-driven parts and every text.
    void refresh();
    // Frees what memory the launcher can and reports it on the card, in the log and as a toast.
    void optimizeMemory();
    // Adds one run-log line ("[HH:mm:ss] text").
    void appendLog(const QString& text);
    // Opens the run-log window.
    void showLog();
    // The card's status line.
    void setStatus(const QString& text);
    // The account manager, centred on the window (never while a game runs); after a save the page
    // refreshes and emits accountChanged.
    void openAccounts();

    QString selectedVersion() const { return m_selectedVersion; }
    QString statusText() const { return m_statusText; }
    const QStringList& logLines() const { return m_log.lines(); }

    void setRoadDelays(const RoadDelays& delays) { m_delays = delays; }
    void setMemoryProbe(const MemoryProbe& probe) { m_memory = probe; }
    // The pause before the optimiser measures again, and how long its note stays.
    void setMemoryDelays(int measureMs, int noteMs);

signals:
    void gotoVersions();
    void gotoMods();
    void gotoLan();
    void accountChanged();
    void launchBusyChanged(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class HomePageTest;

    void buildUi();
    QWidget* buildAccountCard();
    QWidget* buildTilesCard();
    QWidget* buildLaunchCard();
    QWidget* buildHeroCard();
    void connectManagers();
    void onVersionChosen();
    void updateHero();
    void updateAccount();
    void updateStats();
    void elideGameDir();
    void openGameDir();
    void onInstallRefused(const QString& versionId, const QString& message);

    // The launch road (HomeLaunchRoad.cpp).
    void connectRoad();
    bool roadFollowsRepair() const;
    bool overlayShowsLaunch() const;
    void onPlayClicked();
    bool renewSignIn();
    bool checkLoaderForMods();
    void beginLaunch();
    void onRepairFinished(bool ok, int fixed, const QString& error);
    void startGame();
    void onGameStarted();
    void onGameWindowReady();
    void onGameExited();
    void cancelLaunch();
    void resetLaunchUi();
    void saveLastVersion(const QString& versionId);
    void onInstallFinished(bool ok, const QString& versionId, const QString& message);

    QWidget* m_pageContent = nullptr;
    LaunchOverlay* m_overlay = nullptr;
    QGraphicsOpacityEffect* m_contentEffect = nullptr;
    SteveAvatar* m_avatar = nullptr;
    QLabel* m_accountLine = nullptr;
    VokPill* m_offlinePill = nullptr;
    VokPill* m_onlinePill = nullptr;
    QuickHero* m_hero = nullptr;
    QLabel* m_nameLabel = nullptr;
    ToolDialog* m_logDialog = nullptr;
    home::RunLog m_log;
    HomeNews* m_news = nullptr;
    QLabel* m_gameDirLabel = nullptr;
    QString m_gameDirText;
    VokButton* m_playButton = nullptr;
    QLabel* m_launchLabel = nullptr;
    VokButton* m_gameDirButton = nullptr;
    VokComboBox* m_versionCombo = nullptr;
    QPlainTextEdit* m_logView = nullptr;
    QWidget* m_stats = nullptr; // versions, mods and memory figures, hidden on the simple home page
    QLabel* m_versionsStat = nullptr;
    QLabel* m_modsStat = nullptr;
    QLabel* m_memoryStat = nullptr;
    QString m_selectedVersion;
    QString m_statusText;
    int m_installedCount = 0;
    bool m_launchCancelled = false;
    QMetaObject::Connection m_repairConnection;
    RoadDelays m_delays;
    MemoryProbe m_memory = MemoryProbe::standard();
    int m_memoryMeasureMs = 90;
    int m_memoryNoteMs = 8000;
};

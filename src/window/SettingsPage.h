#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <functional>

class Config;
class ElidedLabel;
struct LlmProvider;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class SmoothBar;
class ToggleSwitch;
class VokButton;
class VokComboBox;
class VokSlider;
struct JavaRuntime;

// The settings page: every row writes "config.json" by itself, switches and
// choices at once, text fields and sliders 350 ms after the last edit. After
// each write it emits settingsChanged, on which the main window re-applies
// theme, navigation and pages.
class SettingsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(SettingsPage)

public:
    explicit SettingsPage(QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Fills every control from the settings; writes nothing. The main window
    // calls it whenever the page is shown and when the account changes.
    void loadValues();
    // Starts the Java detection off the GUI thread ("重新检测").
    void detectJava();
    // Enables one developer button that needs the main window's toolkit, by its
    // object name ("debugShot", "debugShotAll", "debugRecord", "debugTour").
    void setDeveloperToolEnabled(const QString& name, bool enabled);

    // Delay of the debounced save (350 ms; tests shorten it).
    void setSaveDelay(int ms);
    // Replaces the writer of "config.json" (tests make it fail); it returns
    // false with a reason when nothing was written.
    using Saver = std::function<bool(QString* error)>;
    void setSaver(Saver saver);
    // Replaces the folder dialogs of "浏览" and "选择目录" (tests answer them).
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;
    void setFolderChooser(FolderChooser chooser);
    // Replaces what "一键下载并配置" starts (the page viewer shows the card without
    // downloading); by default JavaManager::download, whose signals the card follows.
    using JavaDownloadStarter = std::function<bool(int major, const QString& imageType, const QString& source)>;
    void setJavaDownloadStarter(JavaDownloadStarter starter);

signals:
    void settingsChanged();
    void debugShot();
    void debugShotAll();
    void debugRecord();
    void debugTour();

private:
    void buildUi();
    QWidget* buildGameCard();
    QWidget* buildJavaCard();
    QWidget* buildPerformanceCard();
    QWidget* buildLaunchCard();
    QWidget* buildOnlineCard();
    QWidget* buildIntegrityCard();
    QWidget* buildLookCard();
    QWidget* buildTranslationCard();
    QWidget* buildDeveloperCard();
    QWidget* buildAboutCard();
    void connectAutoSave(QWidget* content);

    void saveAll();
    void applyNow();
    void writeLaunchAndLookFields(Config& c) const;
    bool persist();
    void persistAndAnnounce();
    void showStatus(const QString& text, bool failure);
    void updateAiRows();
    void followProvider(const LlmProvider& chosen);
    void refreshBackgroundLabel();
    void chooseFolderInto(QLineEdit* field, const QString& title);
    void chooseBackground();
    void chooseAccent(const QString& colour);
    void openIntegrityCheck();
    void scrollToRequestedWidget();
    void dumpGeometry() const;

    void pickJavaDir();
    void startJavaDownload();
    void showDetectedJavas(const QList<JavaRuntime>& runtimes);
    void onJavaProgress(qlonglong done, qlonglong total);
    void onJavaFinished(bool ok, const QString& javaPath, const QString& msg);
    void endJavaRun();

    bool m_loading = false;
    QLineEdit* m_gameDirField = nullptr;
    QLineEdit* m_downloadDirField = nullptr;
    ToggleSwitch* m_debugSwitch = nullptr;
    QWidget* m_debugButtons = nullptr;
    QList<VokButton*> m_developerToolButtons;
    QLineEdit* m_javaPathField = nullptr;
    ElidedLabel* m_javaStatus = nullptr;
    VokComboBox* m_javaVersionBox = nullptr;
    VokComboBox* m_javaSourceBox = nullptr;
    VokButton* m_javaDownloadButton = nullptr;
    SmoothBar* m_javaProgressBar = nullptr;
    QLabel* m_javaProgressLabel = nullptr;
    VokSlider* m_memorySlider = nullptr;
    QLabel* m_memoryValue = nullptr;
    VokSlider* m_threadsSlider = nullptr;
    QLabel* m_threadsValue = nullptr;
    VokComboBox* m_navPositionBox = nullptr;
    ToggleSwitch* m_mirrorSwitch = nullptr;
    ToggleSwitch* m_closeOnLaunchSwitch = nullptr;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    ToggleSwitch* m_fullscreenSwitch = nullptr;
    QLineEdit* m_signalServerField = nullptr;
    QLineEdit* m_jvmArgsField = nullptr;
    QLineEdit* m_gameArgsField = nullptr;
    ToggleSwitch* m_simpleSwitch = nullptr;
    ToggleSwitch* m_animationSwitch = nullptr;
    ToggleSwitch* m_navBlurSwitch = nullptr;
    ToggleSwitch* m_shadowSwitch = nullptr;
    ToggleSwitch* m_splashSwitch = nullptr;
    ToggleSwitch* m_newsSwitch = nullptr;
    ToggleSwitch* m_aiTranslateSwitch = nullptr;
    VokComboBox* m_backendBox = nullptr;
    VokComboBox* m_freeEngineBox = nullptr;
    QWidget* m_freeEngineRow = nullptr;
    QWidget* m_endpointRow = nullptr;
    QWidget* m_modelRow = nullptr;
    QWidget* m_keyRow = nullptr;
    ElidedLabel* m_backendHint = nullptr;
    QLineEdit* m_endpointField = nullptr;
    QLineEdit* m_modelField = nullptr;
    QLineEdit* m_keyField = nullptr;
    QLabel* m_backgroundLabel = nullptr;
    VokSlider* m_dimSlider = nullptr;
    QLabel* m_dimValue = nullptr;
    QTimer* m_dimTimer = nullptr;
    QTimer* m_saveTimer = nullptr;
    QLineEdit* m_playerNameField = nullptr;
    QLineEdit* m_clientIdField = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTimer* m_statusTimer = nullptr;

    // A stored maximum heap outside the slider's range stays until the slider is moved.
    bool m_memoryMoved = false;

    // One Java download run.
    int m_javaToast = 0;
    int m_javaLastPercent = -1;
    int m_javaRunMajor = 0;
    QElapsedTimer m_javaClock;
    QList<QMetaObject::Connection> m_javaConnections;

    Saver m_saver;
    FolderChooser m_chooseFolder;
    JavaDownloadStarter m_startJavaDownload;
};

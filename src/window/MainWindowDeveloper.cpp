// The main window's developer toolkit: captions, pictures of the window and of
// every page, screen recordings, the LAN demo and the first-show test hooks.
#include "window/MainWindow.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "download/DownloadQueue.h"
#include "kit/Toast.h"
#include "mods/ModsPage.h"
#include "online/LanPage.h"
#include "online/RoomManager.h"
#include "window/HitMap.h"
#include "window/MorePage.h"
#include "window/ScreenRecorder.h"
#include "window/SettingsPage.h"
#include "window/TourClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// Waits ms while the event loop keeps turning, so pages animate and load meanwhile.
void waitTurning(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 40);
        QThread::msleep(10);
    }
}

// One page of the LAN demo: when it fires, the page it shows.
struct DemoStep
{
    int atMs;
    int page;
    bool modpacks; // on the mods page already shown: its modpacks tab instead
};

const DemoStep kDemoSteps[] = {
    {2200, 1, false},  {5400, 2, false},  {8600, 2, true},   {12400, 3, false},
    {15400, 4, false}, {20000, 5, false}, {23000, 0, false},
};
const int kDemoHostMs = 17600;
const int kDemoEndMs = 26200;
const quint16 kDemoGamePort = 25599;

const char* const kPageNames[MainWindow::PageCount] = {"home", "versions", "mods",    "download",
                                                       "lan",  "files",    "settings"};

const int kFakeFiles = 5;
const qint64 kFakeFileSize = 3 * 1024 * 1024;

} // namespace

void MainWindow::setDeveloperTimings(const DeveloperTimings& timings)
{
    m_devTimings = timings;
    if (m_recorder) {
        m_recorder->setProbeTimeoutMs(timings.encoderProbeMs);
        m_recorder->setStartTimeoutMs(timings.recorderStartMs);
    }
}

QString MainWindow::debugOutputDir(const QString& name)
{
    const QString folder = QFileInfo(configPath()).absolutePath() + QLatin1Char('/') + name;
    ensureDir(folder);
    return folder;
}

void MainWindow::showCaption(const QString& text)
{
    if (!m_tourLabel || text.isEmpty())
        return;
    if (tourclock::isRunning()) {
        std::fprintf(stderr, "[tour] %6.2f  %s\n", tourclock::seconds(), text.toUtf8().constData());
        std::fflush(stderr);
    }
    if (qEnvironmentVariableIsSet("DOSK_SHOT_CLEAN")) {
        m_tourLabel->hide();
        return;
    }
    m_tourLabel->setText(text);
    m_tourLabel->adjustSize();
    m_tourLabel->move((width() - m_tourLabel->width()) / 2, height() - m_tourLabel->height() - 28);
    m_tourLabel->show();
    m_tourLabel->raise();
}

void MainWindow::takeScreenshot()
{
    const QString path =
        debugOutputDir(QStringLiteral("screenshots")) + QStringLiteral("/shot_") + timestamp() + QStringLiteral(".png");
    const QString name = QFileInfo(path).fileName();
    if (grab().save(path))
        showCaption(QStringLiteral("已截图：") + name);
    else
        showCaption(QStringLiteral("截图保存失败：") + name);
}

void MainWindow::exportPagesToScreenshots()
{
    const QString folder = debugOutputDir(QStringLiteral("screenshots")) + QStringLiteral("/pages_") + timestamp();
    ensureDir(folder);
    const int before = currentPage();
    const int failed = exportAllPages(folder);
    switchPage(before);
    QString caption = QStringLiteral("已导出全部页面：") + QFileInfo(folder).fileName();
    if (failed > 0)
        caption += QStringLiteral("（%1 张未能保存）").arg(failed);
    showCaption(caption);
}

int MainWindow::exportAllPages(const QString& folder)
{
    int failed = 0;
    const auto shoot = [this, &folder, &failed](const QString& name) {
        if (!grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
            ++failed;
    };
    for (int i = 0; i < PageCount; ++i) {
        if (i == LanIndex)
            lanPage()->setMode(0, false);
        switchPage(i);
        waitTurning(m_devTimings.exportPageMs);
        shoot(QLatin1String(kPageNames[i]));
        if (i == ModsIndex) {
            modsPage()->showInstalled();
            waitTurning(m_devTimings.exportInstalledMs);
            shoot(QStringLiteral("mods_installed"));
        }
        if (i == MoreIndex) {
            if (auto* scroll = m_settingsPage->findChild<QScrollArea*>()) {
                QScrollBar* bar = scroll->verticalScrollBar();
                bar->setValue(bar->maximum());
                waitTurning(m_devTimings.exportBottomMs);
                shoot(QStringLiteral("settings_bottom"));
                bar->setValue(0);
            }
        }
    }
    switchPage(MoreIndex);
    const char* const moreNames[] = {"more_seed", "more_tutorial"};
    for (int entry = 1; entry <= 2; ++entry) {
        m_morePage->select(entry);
        waitTurning(m_devTimings.exportMoreMs);
        shoot(QLatin1String(moreNames[entry - 1]));
    }
    return failed;
}

void MainWindow::recordScreen(int seconds)
{
    if (!m_recorder) {
        m_recorder = new ScreenRecorder(this);
        m_recorder->setProbeTimeoutMs(m_devTimings.encoderProbeMs);
        m_recorder->setStartTimeoutMs(m_devTimings.recorderStartMs);
        connect(m_recorder, &ScreenRecorder::caption, this, &MainWindow::showCaption);
        connect(m_recorder, &ScreenRecorder::stopped, this, &MainWindow::recordingStopped);
    }
    const QScreen* shownOn = screen();
    const QRect area = ScreenRecorder::evenArea(frameGeometry(), shownOn ? shownOn->geometry() : QRect());
    m_recorder->record(seconds, area, []() -> QString {
        return debugOutputDir(QStringLiteral("recordings")) + QStringLiteral("/demo_") + timestamp() +
               QStringLiteral(".mp4");
    });
}

bool MainWindow::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

void MainWindow::startLanDemo()
{
    const double scale = m_devTimings.demoScale;
    const auto at = [scale](int ms) { return int(ms * scale); };
    for (const DemoStep& step : kDemoSteps) {
        QTimer::singleShot(at(step.atMs), this, [this, step] {
            if (step.modpacks && currentPage() == ModsIndex)
                modsPage()->showModpacks();
            else
                switchPage(step.page);
        });
    }
    QTimer::singleShot(at(kDemoHostMs), this, [] {
        QString ignored;
        RoomManager::instance()->host(QStringLiteral("房间"), kDemoGamePort, &ignored);
    });
    QTimer::singleShot(at(kDemoEndMs), this, [this] {
        RoomManager::instance()->leave();
        close();
    });
}

void MainWindow::dumpHitMap()
{
    const QByteArray map = hitmap::text(this, qgetenv("DOSK_HIT_TEST"));
    replaceFileContents(QDir::tempPath() + QStringLiteral("/dosk_hits.txt"), map, nullptr);
}

void MainWindow::showDemoToasts()
{
    const int shownMs = 9000;
    QTimer::singleShot(1100, this, [this, shownMs] {
        showToast(this, QStringLiteral("正在检查模组更新…"), ToastInfo, shownMs);
        QTimer::singleShot(320, this, [this, shownMs] {
            showToast(this, QStringLiteral("已导入 3 个整合包"), ToastSuccess, shownMs);
        });
        QTimer::singleShot(700, this, [this, shownMs] {
            showToast(this, QStringLiteral("缺少前置 Fabric API"), ToastWarning, shownMs);
        });
        QTimer::singleShot(1050, this, [this, shownMs] {
            showToast(this, QStringLiteral("下载失败：连接超时"), ToastError, shownMs);
        });
    });
}

void MainWindow::startFakeDownload()
{
    // A private folder of this run: fixed names in the shared temporary folder could be planted.
    m_fakeDownloadFolder = std::make_unique<QTemporaryDir>();
    if (!m_fakeDownloadFolder->isValid()) {
        std::fprintf(stderr, "[fakedl] 无法创建临时目录\n");
        return;
    }
    auto* queue = new DownloadQueue(this);
    queue->title = QStringLiteral("测试下载批次");
    for (int n = 0; n < kFakeFiles; ++n) {
        DownloadJob job;
        job.url = QUrl(QStringLiteral("http://127.0.0.1:%1/f%2.bin").arg(m_devTimings.fakeDownloadPort).arg(n));
        job.dest = m_fakeDownloadFolder->filePath(QStringLiteral("doskfake%1.bin").arg(n));
        job.size = kFakeFileSize;
        job.name = QStringLiteral("测试文件 %1").arg(n + 1);
        queue->add(job);
    }
    QTimer::singleShot(600, queue, [queue] { queue->start(4); });
}

void MainWindow::connectDeveloperButtons()
{
    connect(m_settingsPage, &SettingsPage::debugShot, this, &MainWindow::takeScreenshot);
    connect(m_settingsPage, &SettingsPage::debugShotAll, this, &MainWindow::exportPagesToScreenshots);
    connect(m_settingsPage, &SettingsPage::debugRecord, this, [this] { recordScreen(30); });
    connect(m_settingsPage, &SettingsPage::debugTour, this, [this] { startFeatureTour(true); });
    for (const char* tool : {"debugShot", "debugShotAll", "debugRecord", "debugTour"})
        m_settingsPage->setDeveloperToolEnabled(QLatin1String(tool), true);
}

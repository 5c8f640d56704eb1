// The main window's feature tours: a fixed timetable of captions and scripted
// input through the pages, for demonstration videos and end-to-end checks.
#include "window/MainWindow.h"

#include "app/Config.h"
#include "launch/GameLauncher.h"
#include "launch/HomePage.h"
#include "mods/ModsPage.h"
#include "online/LanPage.h"
#include "online/RoomManager.h"
#include "online/Terracotta.h"
#include "versions/VersionsPage.h"
#include "window/FilesPage.h"
#include "window/RealTour.h"
#include "window/SettingsPage.h"
#include "window/TourClock.h"
#include "window/TourInput.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTimer>

#include <memory>

void MainWindow::startFeatureTour(bool quick)
{
    tourclock::start();
    printTourLine(QStringLiteral("[tour] epoch %1").arg(QDateTime::currentMSecsSinceEpoch() / 1000.0, 0, 'f', 3));
    // The settings take part from the first step on; they are built when first needed.
    ensurePage(MoreIndex);
    const QVector<TourStep> steps = quick ? quickTourSteps() : fullTourSteps();
    // Every step is armed now, so a slow action does not hold back the later ones. Precise
    // timers: a coarse one may fire 5 % off, which over two minutes swaps neighbouring steps.
    for (const TourStep& step : steps) {
        QTimer::singleShot(int(step.atMs * m_devTimings.tourScale), Qt::PreciseTimer, this, [this, step] {
            if (step.caption)
                showCaption(QString::fromUtf8(step.caption));
            if (step.action)
                step.action();
        });
    }
}

RealTour* MainWindow::realTour()
{
    if (!m_realTour)
        m_realTour = new RealTour(*this);
    return m_realTour;
}

void MainWindow::startRealTour(bool launchOnly)
{
    ensurePage(MoreIndex);
    realTour()->start(launchOnly);
}

void MainWindow::typeRoomPortAndCreate()
{
    if (auto* port = lanPage()->findChild<QLineEdit*>(QStringLiteral("lanPort")))
        port->setText(QStringLiteral("25599"));
    tourClick(lanPage(), QStringLiteral("createRoom"));
}

void MainWindow::showSettingsSwitch(bool on)
{
    switchPage(MoreIndex);
    tourScrollTo(m_settingsPage, QStringLiteral("toggleSimple"));
    tourSetToggle(m_settingsPage, QStringLiteral("toggleSimple"), on);
}

QVector<MainWindow::TourStep> MainWindow::quickTourSteps()
{
    const double scale = m_devTimings.tourScale;
    const auto page = [this](int index) { return [this, index] { switchPage(index); }; };
    return {
        {800, "① 启动页 · 版本 / 账号 / 运行环境",
         [this] { tourSetToggle(m_settingsPage, QStringLiteral("toggleSimple"), false); }},
        {4200, "② 版本页 · 在线清单与关键字过滤", page(VersionsIndex)},
        {5000, nullptr,
         [this] { tourTypeText(versionsPage(), QStringLiteral("verSearch"), QStringLiteral("1.20"), false); }},
        {8000, "③ 光影 · Modrinth 在线搜索",
         [this] {
             modsPage()->showMods();
             switchPage(ModsIndex);
             tourClick(modsPage(), QStringLiteral("modsTabShader"));
         }},
        {8800, nullptr,
         [this] { tourTypeText(modsPage(), QStringLiteral("modSearch"), QStringLiteral("complementary"), true); }},
        {14000, "④ 已安装模组 · 批量启用 / 禁用", [this] { modsPage()->showInstalled(); }},
        {18000, "⑤ 下载管理 · 多线程任务与速度", page(DownloadIndex)},
        {22000, "⑥ 联机 · Vok 直连（房间码 + NAT 穿透）",
         [this] {
             switchPage(LanIndex);
             tourClick(lanPage(), QStringLiteral("lanModeP2P"));
         }},
        {23200, nullptr, [this] { typeRoomPortAndCreate(); }},
        {30500, "⑦ 文件管理 · 版本 / 模组 / 光影 / 缓存", page(FilesIndex)},
        {31800, nullptr, [this] { tourClick(filesPage(), QStringLiteral("fileSeg2")); }},
        {34800, "⑧ 陶瓦联机 · 一键组网，无需公网 IP",
         [this] {
             RoomManager::instance()->leave();
             switchPage(LanIndex);
             tourClick(lanPage(), QStringLiteral("lanModeTC"));
         }},
        {36200, nullptr,
         [this] {
             Terracotta& terracotta = Terracotta::instance();
             if (terracotta.isInstalled() && !terracotta.isRunning())
                 tourClick(lanPage(), QStringLiteral("tcPower"));
         }},
        {41800, nullptr,
         [this] {
             if (Terracotta::instance().controlPort() > 0)
                 tourClick(lanPage(), QStringLiteral("tcHost"));
         }},
        {47500, "⑨ 设置 · 主题色自定义", page(MoreIndex)},
        {48300, nullptr, [this] { tourScrollTo(m_settingsPage, QStringLiteral("accent8A4FD8")); }},
        {49000, nullptr, [this] { tourClick(m_settingsPage, QStringLiteral("accent8A4FD8")); }},
        {51500, nullptr, [this] { tourClick(m_settingsPage, QStringLiteral("accent2F72C4")); }},
        {54000, "⑩ 性能 · 内存滑块拖动", [this] { tourScrollTo(m_settingsPage, QStringLiteral("memory")); }},
        {55200, nullptr, [this, scale] { tourDragSlider(m_settingsPage, QStringLiteral("memory"), 8192, scale); }},
        {56400, nullptr, [this, scale] { tourDragSlider(m_settingsPage, QStringLiteral("threads"), 64, scale); }},
        {58600, "⑪ 简洁模式 · 首页同步生效", [this] { showSettingsSwitch(true); }},
        {61600, nullptr, page(HomeIndex)},
        {63200, nullptr, [this] { showSettingsSwitch(false); }},
        {65200, "⑫ 演示结束 · 关闭窗口", page(HomeIndex)},
        {67200, nullptr,
         [this] {
             RoomManager::instance()->leave();
             if (Terracotta::instance().isRunning())
                 Terracotta::instance().stop();
             close();
         }},
    };
}

QVector<MainWindow::TourStep> MainWindow::fullTourSteps()
{
    const auto page = [this](int index) { return [this, index] { switchPage(index); }; };
    const auto click = [](QWidget* root, const char* name) {
        return [root, name] { tourClick(root, QLatin1String(name)); };
    };
    // The player's game-window size, given back after the tour's own launch.
    auto savedSize = std::make_shared<QSize>();
    return {
        {800, "① 启动页 · 离线账号 / 版本选择 / 运行环境", nullptr},
        {3400, "② 版本页 · 在线版本清单与关键字过滤", page(VersionsIndex)},
        {4200, nullptr,
         [this] { tourTypeText(versionsPage(), QStringLiteral("verSearch"), QStringLiteral("1.20"), false); }},
        {7400, "③ 安装原版 1.20.6 · 镜像加速 + 多线程",
         [this] {
             tourClick(versionsPage(), QStringLiteral("installVer_1.20.6"));
             switchPage(DownloadIndex);
         }},
        {9200, "④ 下载管理 · 59 个文件并发 / 实时速度 / 剩余时间", nullptr},
        {21500, "⑤ 下载完成 · 已完成文件清单", nullptr},
        {25500, "⑥ 版本页 · 1.20.6 已安装并可直接启动", page(VersionsIndex)},
        {29000, "⑦ 启动页 · 切换回 Fabric 1.20.1", page(HomeIndex)},
        {29800, nullptr,
         [this] { tourSelectItem(m_homePage, QStringLiteral("verCombo"), QStringLiteral("1.20.1-fabric-0.16.9")); }},
        {32500, "⑧ 设置 · Java 运行时下载（Eclipse Temurin）", page(MoreIndex)},
        {33300, nullptr, [this] { tourScrollTo(m_settingsPage, QStringLiteral("jreMajor")); }},
        {34000, nullptr,
         [this] {
             tourSelectItem(m_settingsPage, QStringLiteral("jreMajor"), QStringLiteral("17"));
             tourClick(m_settingsPage, QStringLiteral("javaDownload"));
         }},
        {35500, "⑨ 下载管理 · JRE 17 实时进度", page(DownloadIndex)},
        {44500, "⑩ 模组页 · Modrinth 在线搜索", page(ModsIndex)},
        {45300, nullptr,
         [this] { tourTypeText(modsPage(), QStringLiteral("modSearch"), QStringLiteral("sodium"), true); }},
        {49000, "⑪ 已安装模组 · 批量启用", [this] { modsPage()->showInstalled(); }},
        {52000, nullptr, click(modsPage(), "enableAll")},
        {56000, "⑫ 已安装模组 · 批量禁用", click(modsPage(), "disableAll")},
        {60000, "⑬ 已安装模组 · 在线检查更新", click(modsPage(), "checkUpdates")},
        {65000, "⑭ 启动页 · 内存优化", page(HomeIndex)},
        {66500, nullptr,
         [this] {
             if (m_homePage)
                 m_homePage->optimizeMemory();
         }},
        {70000, "⑮ 联机页 · P2P 房间码与 NAT 穿透", page(LanIndex)},
        {71200, nullptr, [this] { typeRoomPortAndCreate(); }},
        {80000, "⑯ 设置 · 主题色自定义", page(MoreIndex)},
        {80800, nullptr, [this] { tourScrollTo(m_settingsPage, QStringLiteral("accent8A4FD8")); }},
        {81800, nullptr, click(m_settingsPage, "accent2F72C4")},
        {84500, nullptr, click(m_settingsPage, "accent8A4FD8")},
        {87200, nullptr, click(m_settingsPage, "accent4C9A24")},
        {90000, "⑰ 设置 · 简洁模式（首页可开关）",
         [this] {
             tourScrollTo(m_settingsPage, QStringLiteral("toggleSimple"));
             tourClick(m_settingsPage, QStringLiteral("toggleSimple"));
         }},
        {93000, nullptr, page(HomeIndex)},
        {97000, nullptr, page(MoreIndex)},
        {98200, nullptr, click(m_settingsPage, "toggleSimple")},
        {100500, "⑱ 启动游戏 · JVM 参数 / 内存 / 渲染后端", page(HomeIndex)},
        {101800, nullptr,
         [this, savedSize] {
             // The tour's own launch size, in memory only.
             Config& config = Config::instance();
             *savedSize = QSize(config.windowWidth, config.windowHeight);
             config.windowWidth = 1120;
             config.windowHeight = 640;
             tourClick(m_homePage, QStringLiteral("playGame"));
         }},
        {125000, nullptr,
         [savedSize] {
             GameLauncher::instance().stop();
             // The player's own size comes back before the save: a tour never changes a setting.
             Config& config = Config::instance();
             config.windowWidth = savedSize->width();
             config.windowHeight = savedSize->height();
             config.save();
         }},
        {128000, "⑲ 演示结束 · 关闭窗口",
         [this] {
             RoomManager::instance()->leave();
             close();
         }},
    };
}

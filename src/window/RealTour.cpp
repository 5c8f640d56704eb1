#include "window/RealTour.h"

#include "app/Config.h"
#include "launch/GameLauncher.h"
#include "launch/HomePage.h"
#include "mods/ModManager.h"
#include "mods/ModsPage.h"
#include "online/RoomManager.h"
#include "versions/JavaManager.h"
#include "versions/VersionManager.h"
#include "window/MainWindow.h"
#include "window/SettingsPage.h"
#include "window/TourInput.h"

#include <QTimer>

namespace {

// The states of the tour, in their order.
enum State {
    SearchMod,
    InstallMod,
    WaitMod,
    StartJre,
    WaitJre,
    StartJdk,
    WaitJdk,
    StartVanilla,
    WaitVanilla,
    Launch,
    WaitLaunch,
    Finish,
    Done
};

const char kTourVersion[] = "26.3";

} // namespace

RealTour::RealTour(MainWindow& window) : QObject(&window), m_window(window) {}

void RealTour::start(bool launchOnly)
{
    m_state = SearchMod;
    m_stepDone = false;
    m_downloadOnly = qEnvironmentVariableIsSet("DOSK_TOUR_DLONLY");
    m_stepTimer.start();
    connectManagers();
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &RealTour::tick);
    }
    m_timer->start(m_timings.tickMs);

    if (launchOnly) {
        advance(Launch);
        return;
    }
    if (qEnvironmentVariableIsSet("DOSK_TOUR_NOMOD")) {
        advance(StartJre);
        return;
    }
    Config& config = Config::instance();
    config.lastVersion = QLatin1String(kTourVersion);
    config.save();
    m_window.modsPage()->refresh();
    m_window.switchPage(MainWindow::ModsIndex);
    m_window.modsPage()->showMods();
    m_window.showCaption(QStringLiteral("① 下载模组 · Modrinth 搜 Sodium"));
}

void RealTour::connectManagers()
{
    // The connections stay for the window's lifetime; a second start reuses them.
    if (m_connected)
        return;
    m_connected = true;
    connect(ModManager::instance(), &ModManager::installStage, this,
            [](const QString& text) { printTourLine(QStringLiteral("[real] mod: ") + text); });
    connect(ModManager::instance(), &ModManager::installFinished, this, [this](int ok, int, const QString&) {
        if (m_state != WaitMod)
            return;
        m_stepDone = true;
        m_stepOk = ok > 0;
    });
    connect(&JavaManager::instance(), &JavaManager::finished, this,
            [this](bool ok, const QString& javaPath, const QString& message) {
                if (m_state != WaitJre && m_state != WaitJdk)
                    return;
                m_stepOk = ok;
                printTourLine(
                    QStringLiteral("[real] java ok=%1 path=%2 msg=%3").arg(ok ? 1 : 0).arg(javaPath, message));
                m_stepDone = true;
            });
    connect(&VersionManager::instance(), &VersionManager::installFinished, this,
            [this](bool ok, const QString& versionId, const QString& message) {
                if (m_state != WaitVanilla)
                    return;
                m_stepOk = ok;
                printTourLine(QStringLiteral("[real] install %1 ok=%2 %3").arg(versionId).arg(ok ? 1 : 0).arg(message));
                m_stepDone = true;
            });
    connect(&GameLauncher::instance(), &GameLauncher::logLine, this,
            [](const QString& line) { printTourLine(QStringLiteral("[game] ") + line); });
    connect(&GameLauncher::instance(), &GameLauncher::started, this, [this] {
        if (m_state != WaitLaunch)
            return;
        m_stepOk = true;
        m_window.showCaption(QStringLiteral("⑥ 游戏进程已启动 · 等待主菜单"));
    });
}

void RealTour::advance(int next)
{
    m_state = next;
    m_stepDone = false;
    m_stepTimer.restart();
}

void RealTour::startJavaStep(const QString& type, const QString& major, const QString& caption, int javaMajor,
                             const QString& imageType)
{
    m_progressShown = false;
    m_window.switchPage(MainWindow::MoreIndex);
    SettingsPage* settings = m_window.m_settingsPage;
    tourScrollTo(settings, QStringLiteral("jreMajor"));
    tourSelectItem(settings, QStringLiteral("jreType"), type);
    tourSelectItem(settings, QStringLiteral("jreMajor"), major);
    m_window.showCaption(caption);
    JavaManager::instance().download(javaMajor, imageType, QStringLiteral("auto"));
}

bool RealTour::stepEnded(const StepCaptions& captions, int limitMs, int progressMs)
{
    const qint64 elapsed = m_stepTimer.elapsed();
    if (m_stepDone) {
        m_window.showCaption(m_stepOk ? captions.ready : captions.failed);
        return true;
    }
    if (elapsed > limitMs) {
        m_window.showCaption(captions.timedOut);
        return true;
    }
    if (!captions.progress.isEmpty() && !m_progressShown && elapsed > progressMs) {
        m_progressShown = true;
        m_window.switchPage(MainWindow::DownloadIndex);
        m_window.showCaption(captions.progress);
    }
    return false;
}

void RealTour::tick()
{
    const qint64 elapsed = m_stepTimer.elapsed();
    switch (m_state) {
    case SearchMod:
        if (elapsed > m_timings.searchMs) {
            tourTypeText(m_window.modsPage(), QStringLiteral("modSearch"), QStringLiteral("sodium"), true);
            advance(InstallMod);
        }
        break;
    case InstallMod:
        if (elapsed > m_timings.installAfterMs) {
            m_window.showCaption(QStringLiteral("② 安装 Sodium · 真实下载并解压到 mods/"));
            ModManager::instance()->installBySlug(QStringLiteral("sodium"));
            advance(WaitMod);
        }
        break;
    case WaitMod:
        if (stepEnded({QString(), QStringLiteral("② Sodium 已安装"), QStringLiteral("② Sodium 安装失败"),
                       QStringLiteral("② Sodium 安装超时")},
                      m_timings.modMs, 0))
            advance(StartJre);
        break;
    case StartJre:
        startJavaStep(QStringLiteral("JRE"), QStringLiteral("25"),
                      QStringLiteral("③ 下载 JRE 25 · Eclipse Temurin（26.3 需要 Java 25）"), 25,
                      QStringLiteral("jre"));
        advance(WaitJre);
        break;
    case WaitJre:
        if (stepEnded({QStringLiteral("③ JRE 25 下载中 · 下载管理里看进度"), QStringLiteral("③ JRE 25 就绪"),
                       QStringLiteral("③ JRE 25 下载失败"), QStringLiteral("③ JRE 25 下载超时")},
                      m_timings.javaMs, m_timings.javaProgressMs))
            advance(StartJdk);
        break;
    case StartJdk:
        startJavaStep(QStringLiteral("JDK"), QStringLiteral("21"),
                      QStringLiteral("④ 下载 JDK 21 · 带编译器，方便做模组"), 21, QStringLiteral("jdk"));
        advance(WaitJdk);
        break;
    case WaitJdk:
        if (stepEnded({QStringLiteral("④ JDK 21 下载中 · 下载管理里看进度"), QStringLiteral("④ JDK 21 就绪"),
                       QStringLiteral("④ JDK 21 下载失败"), QStringLiteral("④ JDK 21 下载超时")},
                      m_timings.javaMs, m_timings.javaProgressMs))
            advance(StartVanilla);
        break;
    case StartVanilla:
        m_progressShown = false;
        m_window.switchPage(MainWindow::VersionsIndex);
        m_window.showCaption(QStringLiteral("⑤ 安装原版 26.3 · 客户端 + 依赖库 + 资源索引"));
        VersionManager::instance().installVanilla(QLatin1String(kTourVersion));
        advance(WaitVanilla);
        break;
    case WaitVanilla:
        if (!stepEnded({QStringLiteral("⑤ 下载中 · 实时进度与速度"), QStringLiteral("⑤ 26.3 已安装 · 四类真实下载完成"),
                        QStringLiteral("⑤ 26.3 安装失败"), QStringLiteral("⑤ 26.3 安装超时")},
                       m_timings.vanillaMs, m_timings.vanillaProgressMs))
            break;
        if (m_downloadOnly) {
            m_timer->stop();
            advance(Done);
            QTimer::singleShot(m_timings.downloadOnlyCloseMs, &m_window, [this] { m_window.close(); });
            break;
        }
        advance(Launch);
        break;
    case Launch: {
        QString version = QString::fromLocal8Bit(qgetenv("DOSK_TOUR_VERSION"));
        if (version.isEmpty())
            version = QLatin1String(kTourVersion);
        m_window.switchPage(MainWindow::HomeIndex);
        tourSelectItem(m_window.m_homePage, QStringLiteral("verCombo"), version);
        m_window.showCaption(QStringLiteral("⑥ 真实启动 %1 · 组装 classpath 与 JVM 参数").arg(version));
        QTimer::singleShot(m_timings.playDelayMs, &m_window,
                           [this] { tourClick(m_window.m_homePage, QStringLiteral("playGame")); });
        m_stepOk = false;
        advance(WaitLaunch);
        break;
    }
    case WaitLaunch:
        if (elapsed > m_timings.launchMs) {
            m_window.showCaption(m_stepOk ? QStringLiteral("⑦ 测试完成 · 关闭游戏")
                                          : QStringLiteral("⑦ 启动失败，查看日志"));
            advance(Finish);
        }
        break;
    case Finish:
        m_timer->stop();
        GameLauncher::instance().stop();
        RoomManager::instance()->leave();
        QTimer::singleShot(m_timings.closeMs, &m_window, [this] { m_window.close(); });
        advance(Done);
        break;
    default:
        break;
    }
}

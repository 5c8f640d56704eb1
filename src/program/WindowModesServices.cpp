// The window modes that drive the services: downloads, the update check, the
// integrity dialog and the online-play page.
#include "program/WindowModes.h"

#include "app/Config.h"
#include "download/DownloadQueue.h"
#include "mods/ModManager.h"
#include "online/LanPage.h"
#include "online/RoomCode.h"
#include "online/RoomManager.h"
#include "online/Terracotta.h"
#include "online/Tunnel.h"
#include "program/ConsoleOutput.h"
#include "program/ModeFiles.h"
#include "program/ProgressThrottle.h"
#include "versions/IntegrityDialog.h"
#include "versions/JavaManager.h"
#include "versions/VersionManager.h"
#include "window/MainWindow.h"

#include <QDir>
#include <QHostAddress>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// The download hooks print the services' texts as UTF-8.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A download hook's log line: "[tag] text".
std::function<void(const QString&)> linePrinter(const char* tag)
{
    return [tag](const QString& text) { say(stderr, "[%s] %s\n", tag, utf8(text).constData()); };
}

// A download hook's progress, one line per new tenth: "[tag] 40%  done/total".
std::function<void(qlonglong, qlonglong)> tenthPrinter(const char* tag)
{
    return [tag, tenths = TenthProgress()](qlonglong done, qlonglong total) mutable {
        if (tenths.pass(done, total))
            say(stderr, "[%s] %d%%  %lld/%lld\n", tag, tenths.percent(), done, total);
    };
}

} // namespace

void WindowModes::startTerracottaDownload()
{
    Terracotta& terracotta = Terracotta::instance();
    connect(&terracotta, &Terracotta::logLine, this, linePrinter("tc"));
    connect(&terracotta, &Terracotta::progress, this, tenthPrinter("tc"));
    connect(&terracotta, &Terracotta::downloadDone, this, [this](bool ok, const QString& message) {
        say(stderr, "[tc] DONE ok=%d %s\n", ok ? 1 : 0, utf8(message).constData());
        quitAfter(m_timings.downloadHookQuit);
    });
    after(m_timings.downloadHookStart, [] { Terracotta::instance().downloadBinary(); });
}

void WindowModes::startJavaDownload()
{
    JavaManager& java = JavaManager::instance();
    connect(&java, &JavaManager::stageChanged, this, linePrinter("java"));
    connect(&java, &JavaManager::progress, this, tenthPrinter("java"));
    const auto done = [this](bool ok, const QString& path, const QString& message) {
        say(stderr, "[java] DONE ok=%d path=%s msg=%s\n", ok ? 1 : 0, utf8(path).constData(), utf8(message).constData());
        quitAfter(m_timings.downloadHookQuit);
    };
    connect(&java, &JavaManager::finished, this, done);

    const int major = javaMajor(m_env.value(QStringLiteral("DOSK_JAVA_DL")));
    const QString source = m_env.value(QStringLiteral("DOSK_JAVA_DL_MODE"), QStringLiteral("auto"));
    after(m_timings.downloadHookStart, [major, source, done] {
        // A download already running would never report to this hook.
        if (!JavaManager::instance().download(major, QStringLiteral("jre"), source))
            done(false, QString(), QStringLiteral("已有 Java 下载在进行"));
    });
}

void WindowModes::startIntegrityShot()
{
    const QString given = m_args.value(QStringLiteral("--integrityshot"));
    QString folder = given;
    if (given.isEmpty())
        folder = modefiles::folder(QStringLiteral("/tmp/vok-integrity"));
    else
        QDir().mkpath(given);
    const QString gameDir = m_env.value(QStringLiteral("DOSK_INTEGRITY_GAMEDIR"));
    if (!gameDir.isEmpty())
        Config::instance().setForRun(&Config::gameDir, gameDir);

    after(m_timings.integrityOpen, [this, folder] {
        QPointer<IntegrityDialog> dialog = new IntegrityDialog(&m_window, QString());
        dialog->show();
        after(m_timings.integrityShot, [this, dialog, folder] {
            const QString picture = folder + QStringLiteral("/integrity.png");
            if (dialog) {
                if (!modefiles::savePng(dialog->grab(), picture))
                    say(stderr, "[integrityshot] 无法写入 %s\n", qPrintable(picture));
                dialog->deleteLater();
            }
            quitAfter(0);
        });
    });
}

void WindowModes::startDownloadShow()
{
    const QString option = QStringLiteral("--dlshow");
    const QString baseUrl = m_args.value(option, 0);
    const int count = CommandLine::toInt(m_args.value(option, 1));
    const qint64 size = m_args.value(option, 2).toLongLong();
    const QString folder = modefiles::folder(QStringLiteral("/tmp/vok-dlshow"));
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(file);

    // Shown until the window closes; the download page keeps it listed.
    auto* queue = new DownloadQueue();
    queue->title = QStringLiteral("安装游戏 26.4");
    for (int i = 0; i < count; ++i) {
        const QString file = QStringLiteral("/f%1.bin").arg(i);
        DownloadJob job;
        job.url = QUrl(baseUrl + file);
        job.dest = folder + file;
        job.size = size;
        job.name = QStringLiteral("资源文件 %1").arg(i + 1);
        queue->add(job);
    }
    m_window.switchPage(MainWindow::DownloadIndex);
    after(m_timings.downloadShowStart, [queue] { queue->start(Config::instance().threads); });
}

void WindowModes::startUpdateCheck()
{
    ModManager* mods = ModManager::instance();
    connect(mods, &ModManager::updateFound, this, [](const QString& fileName, const QString& latest) {
        say(stdout, "[可更新] %s -> %s\n", qPrintable(fileName), qPrintable(latest));
    });
    connect(mods, &ModManager::updateCheckFinished, this, [this](int checked, int updatable) {
        say(stdout, "[检查完成] 检查 %d 个，可更新 %d 个\n", checked, updatable);
        quitAfter(0);
    });
    mods->checkUpdates();
}

void WindowModes::startMultiDownload()
{
    auto left = std::make_shared<int>(3);
    const auto ended = [this, left](const char* label, bool ok, const QString& text) {
        say(stdout, "[multi] %s 结束 ok=%d %s（剩 %d）\n", label, ok ? 1 : 0, qPrintable(text), *left - 1);
        if (--*left == 0)
            quitAfter(m_timings.multiQuit);
    };

    JavaManager& java = JavaManager::instance();
    VersionManager& versions = VersionManager::instance();
    ModManager* mods = ModManager::instance();
    connect(&java, &JavaManager::stageChanged, this, [](const QString& text) { say(stdout, "[jre] %s\n", qPrintable(text)); });
    connect(&versions, &VersionManager::stageChanged, this,
            [](const QString& text) { say(stdout, "[game] %s\n", qPrintable(text)); });
    connect(mods, &ModManager::installStage, this, [](const QString& text) { say(stdout, "[mod] %s\n", qPrintable(text)); });

    connect(&versions, &VersionManager::installFinished, this,
            [ended](bool ok, const QString&, const QString& message) { ended("游戏本体", ok, message); });
    connect(&java, &JavaManager::finished, this,
            [ended](bool ok, const QString&, const QString& message) { ended("JRE", ok, message); });
    connect(mods, &ModManager::installFinished, this, [ended](int ok, int failed, const QString& title) {
        const QByteArray label = (QStringLiteral("模组 ") + title).toLocal8Bit();
        ended(label.constData(), failed == 0, QStringLiteral("成功 %1 失败 %2").arg(ok).arg(failed));
    });

    after(m_timings.multiSwitch, [this] {
        m_window.switchPage(MainWindow::DownloadIndex);
        say(stdout, "[multi] 切到下载管理\n");
    });
    after(m_timings.multiStart, [] {
        say(stdout, "[multi] 同时触发三路下载\n");
        ModManager::instance()->installBySlug(QStringLiteral("sodium"));
        JavaManager::instance().download(25, QStringLiteral("jre"), QStringLiteral("auto"));
        VersionManager::instance().installVanilla(QStringLiteral("26.3"));
    });
    after(m_timings.multiTimeout, [this] {
        say(stdout, "[multi] 超时退出\n");
        emit finished(0);
    });
}

void WindowModes::startInstallShow()
{
    after(m_timings.installShowStart, [this] {
        VersionManager::instance().installVanilla(QStringLiteral("26.4-snapshot-5"));
        m_window.switchPage(MainWindow::DownloadIndex);
    });
}

void WindowModes::startLanShots()
{
    QString folder = m_args.value(QStringLiteral("--lanshot"));
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    QDir().mkpath(folder);
    m_window.switchPage(MainWindow::LanIndex);
    m_window.lanPage()->setMode(0, false);

    const auto shoot = [this, folder](const char* name) {
        const QString picture = folder + QLatin1Char('/') + QLatin1String(name);
        if (!modefiles::savePng(m_window.grab(), picture))
            say(stderr, "[lanshot] 无法写入 %s\n", qPrintable(picture));
    };
    after(m_timings.lanHost, [] {
        QString error;
        if (!RoomManager::instance()->host(QStringLiteral("房间"), 25599, &error))
            say(stderr, "[lanshot] 建房失败：%s\n", qPrintable(error));
    });
    after(m_timings.lanHostShot, [shoot] { shoot("lan_host.png"); });
    after(m_timings.lanGuest, [this] { linkFakeGuest(); });
    after(m_timings.lanLinkedShot, [shoot] { shoot("lan_linked.png"); });
    after(m_timings.lanTerracotta, [this] { m_window.lanPage()->setMode(1, false); });
    after(m_timings.lanTerracottaShot, [this, shoot] {
        shoot("lan_terracotta.png");
        emit finished(0);
    });
}

// A second tunnel of this process joins the room as its guest over loopback, so
// the page shows a linked room without another machine.
void WindowModes::linkFakeGuest()
{
    RoomManager* room = RoomManager::instance();
    if (room->code().isEmpty())
        return;
    static Tunnel* guest = nullptr; // lives as long as the process, like the room's own
    if (!guest) {
        guest = new Tunnel();
        QString error;
        if (!guest->open(1, 0, &error)) {
            say(stderr, "[lanshot] 假客人隧道打不开：%s\n", qPrintable(error));
            return;
        }
    }
    const QByteArray token = room::keyFor(room->code()).left(8);
    guest->connectPeer(QHostAddress::LocalHost, room->tunnel()->localPort(), token);
    room->tunnel()->connectPeer(QHostAddress::LocalHost, guest->localPort(), token);
}

// The main window's first-show test hooks (demonstration toasts, the fake
// download batch) and the timed LAN demo, its times shortened.
#include "DevWindowFixture.h"
#include "FakePubSub.h"
#include "TestHttpServer.h"

#include "download/DownloadCenter.h"
#include "mods/ModsPage.h"
#include "online/RoomManager.h"
#include "online/Signal.h"
#include "online/Tunnel.h"
#include "online/UpnpMapper.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QAbstractButton>
#include <QUdpSocket>
#include <QtTest>

namespace {

bool shownLabelWithText(const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
    }
    return false;
}

} // namespace

class DevHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture = std::make_unique<DevWindowFixture>(); }
    void cleanup()
    {
        m_fixture.reset();
        for (const char* name : {"DOSK_TOAST", "DOSK_FAKE_DL"})
            qunsetenv(name);
    }

    void demonstrationToasts();
    void fakeDownloadBatch();
    void lanDemoHostsOnceAndCloses();

private:
    std::unique_ptr<DevWindowFixture> m_fixture;
};

void DevHooksTest::demonstrationToasts()
{
    qputenv("DOSK_TOAST", "1");
    auto window = DevWindowFixture::makeWindow();
    for (const char* text : {"正在检查模组更新…", "已导入 3 个整合包", "缺少前置 Fabric API", "下载失败：连接超时"})
        QTRY_VERIFY2_WITH_TIMEOUT(shownLabelWithText(QString::fromUtf8(text)), text, 10000);
}

void DevHooksTest::fakeDownloadBatch()
{
    TestHttpServer server;
    const QByteArray body(3 * 1024 * 1024, 'f');
    for (int n = 0; n < 5; ++n)
        server.setBody(QStringLiteral("/f%1.bin").arg(n).toUtf8(), body);
    qputenv("DOSK_FAKE_DL", "1");

    MainWindow window;
    window.setCloseSafetyNet(false);
    MainWindow::DeveloperTimings timings;
    timings.fakeDownloadPort = server.port();
    window.setDeveloperTimings(timings);
    window.resize(1200, 780);
    window.show();

    DownloadCenter& centre = DownloadCenter::instance();
    const auto batchRow = [&centre]() {
        for (const DownloadCenter::TaskRow& row : centre.taskRows()) {
            if (row.title == QStringLiteral("测试下载批次"))
                return row;
        }
        return DownloadCenter::TaskRow();
    };
    QTRY_COMPARE_WITH_TIMEOUT(batchRow().done, 5, 30000);
    QCOMPARE(batchRow().files, 5);
    QCOMPARE(batchRow().failed, 0);

    QStringList names;
    for (const DownloadQueue::Task& task : centre.allTasks()) {
        if (!task.name.startsWith(QStringLiteral("测试文件")))
            continue;
        names << task.name;
        QCOMPARE(QFileInfo(task.dest).size(), qint64(body.size()));
        // A private folder of the run, not fixed names in the shared temporary folder.
        QVERIFY(QFileInfo(task.dest).absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
    }
    names.sort();
    QCOMPARE(names, (QStringList{"测试文件 1", "测试文件 2", "测试文件 3", "测试文件 4", "测试文件 5"}));

    window.switchPage(MainWindow::DownloadIndex);
    QTRY_VERIFY(shownLabelWithText(QStringLiteral("测试下载批次")));
}

void DevHooksTest::lanDemoHostsOnceAndCloses()
{
    TestHttpServer server;
    FakePubSub pubsub(server);
    Config::instance().signalServer = pubsub.baseUrl();
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    RoomManager* room = RoomManager::instance();
    room->mapper()->setSsdpTarget(QHostAddress::LocalHost, silent.localPort());
    room->tunnel()->setStunServers({QStringLiteral("127.0.0.1:%1").arg(silent.localPort())});
    room->tunnel()->setStunWaitMs(300);

    auto window = DevWindowFixture::makeWindow();
    MainWindow::DeveloperTimings timings;
    timings.demoScale = 0.05;
    window->setDeveloperTimings(timings);

    // Each switch checks its navigation button, also when timers fire together under load.
    QList<int> pages{window->currentPage()};
    for (int i = 0; i < MainWindow::PageCount; ++i) {
        auto* button = window->findChild<QAbstractButton*>(QStringLiteral("tab%1").arg(i));
        QVERIFY(button);
        connect(button, &QAbstractButton::toggled, this, [&pages, i](bool on) {
            if (on)
                pages << i;
        });
    }
    int hosted = 0;
    int lastRole = room->role();
    connect(room, &RoomManager::changed, this, [&] {
        if (room->role() == 1 && lastRole != 1)
            ++hosted;
        lastRole = room->role();
    });

    window->startLanDemo();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    QCOMPARE(hosted, 1);
    QCOMPARE(room->role(), 0);
    QCOMPARE(pages, (QList<int>{0, 1, 2, 3, 4, 5, 0}));
    // The third step found the mods page shown and opened its modpacks instead.
    QCOMPARE(window->findChild<ModsPage*>()->currentTab(), 1);
}

QTEST_MAIN(DevHooksTest)
#include "tst_devhooks.moc"

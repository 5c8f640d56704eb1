#include "../versions/FakeJava.h"
#include "GameRig.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/ElidedLabel.h"
#include "kit/VokComboBox.h"
#include "versions/JavaManager.h"
#include "window/JavaCardText.h"
#include "window/SettingsPage.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class JavaCardTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static QString status(SettingsPage& page)
    {
        return page.findChild<ElidedLabel*>(QStringLiteral("javaStatus"))->text();
    }

    // Waits while the card probes runtimes (a busy machine may take long to start each one).
    static void waitForStatus(SettingsPage& page)
    {
        (void)QTest::qWaitFor([&page] { return status(page) != QStringLiteral("正在检测本机 Java…"); }, 60000);
    }

    // A page whose first detection has reported, with the folder dialog answered by folder.
    std::unique_ptr<SettingsPage> pageChoosing(const QString& folder)
    {
        auto page = std::make_unique<SettingsPage>(nullptr);
        page->setFolderChooser([folder](const QString&, const QString&) { return folder; });
        waitForStatus(*page);
        return page;
    }

    QString pickedStatus(const QString& folder)
    {
        auto page = pageChoosing(folder);
        page->findChild<QPushButton*>(QStringLiteral("javaPickDir"))->click();
        waitForStatus(*page);
        return status(*page);
    }

private slots:
    void init()
    {
        Config::instance() = Config();
        Config::instance().gameDir = m_dir.path() + "/game";
        QDir().mkpath(Config::instance().gameDir);
        QVERIFY(Config::instance().save());
    }

    void texts()
    {
        QList<JavaRuntime> found;
        QCOMPARE(javacard::detectedText(found), QStringLiteral("未检测到可用的 Java，请手动指定 java 可执行文件路径"));
        for (int major : {21, 17, 11, 8})
            found << JavaRuntime{QStringLiteral("/j%1/bin/java").arg(major), major,
                                 QStringLiteral("%1.0.1").arg(major)};
        QCOMPARE(javacard::detectedText(found),
                 QStringLiteral("已检测到 Java 21 (21.0.1)　·　Java 17 (17.0.1)　·　Java 11 (11.0.1)"));
        QCOMPARE(javacard::percentOf(5, 0), -1);
        QCOMPARE(javacard::percentOf(999, 1000), 99);
        QCOMPARE(javacard::progressText(50, 2048, 4096, 2000),
                 QStringLiteral("正在下载 Java 运行时 50%  ·  2.0 KB / 4.0 KB  ·  1.0 KB/s"));
        QCOMPARE(javacard::failedText(QStringLiteral("下载失败：超时")), QStringLiteral("下载失败：超时"));
        QCOMPARE(javacard::failedText(QStringLiteral("已取消")), QStringLiteral("下载失败：已取消"));
    }

    void picksTheMachinesJava17()
    {
        const QString folder = QStringLiteral("/usr/lib/jvm/java-17-openjdk-amd64");
        if (!QFileInfo::exists(folder + "/bin/java"))
            QSKIP("no Java 17 in /usr/lib/jvm on this machine");
        const QString text = pickedStatus(folder);
        QVERIFY2(text.startsWith(QStringLiteral("已选择 Java 17（17.")), qPrintable(text));
    }

    void picksAFakeRuntimeOfTheHigherMajor()
    {
        const QString folder = m_dir.path() + "/runtimes";
        writeFakeJava(folder + "/jdk-11/bin/java", javaBanner("11.0.22"));
        writeFakeJava(folder + "/jdk-21/bin/java", javaBanner("21.0.3"));
        auto page = pageChoosing(folder);
        page->setSaveDelay(10);
        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        page->findChild<QPushButton*>(QStringLiteral("javaPickDir"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(*page), QStringLiteral("已选择 Java 21（21.0.3）"), 60000);
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("javaPath"))->text(), folder + "/jdk-21/bin/java");
        QTRY_COMPARE(Config::instance().javaPath, folder + "/jdk-21/bin/java");
        QVERIFY(changed.count() > 0);
    }

    void folderWithoutJava()
    {
        const QString folder = m_dir.path() + "/nothing";
        QDir().mkpath(folder + "/bin");
        QCOMPARE(pickedStatus(folder), QStringLiteral("该目录未找到 java"));
    }

    void refusedRequestIsReported()
    {
        auto page = pageChoosing(QString());
        page->setJavaDownloadStarter([](int, const QString&, const QString&) { return false; });
        auto* button = page->findChild<QPushButton*>(QStringLiteral("javaDownload"));
        button->click();
        QCOMPARE(status(*page), QStringLiteral("未能开始：已有 Java 下载在进行"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("一键下载并配置"));
    }

    void oneClickDownloadFromTheRig()
    {
        GameRig rig;
        if (!rig.isReady())
            QSKIP(qPrintable(rig.error()));
        rig.applyEndpoints();
        auto page = pageChoosing(QString());
        auto* version = page->findChild<VokComboBox*>(QStringLiteral("jreMajor"));
        version->setCurrentIndex(version->findData(GameRig::javaMajor()));
        auto* source = page->findChild<VokComboBox*>(QStringLiteral("javaSource"));
        source->setCurrentIndex(source->findData(QStringLiteral("adoptium")));
        auto* button = page->findChild<QPushButton*>(QStringLiteral("javaDownload"));
        Config::instance().javaPath = QStringLiteral("/old/java");
        page->loadValues();

        QSignalSpy changed(page.get(), &SettingsPage::settingsChanged);
        QSignalSpy finished(&JavaManager::instance(), &JavaManager::finished);
        button->click();
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("下载中…"));
        // A second request while this one runs is refused by the manager.
        QVERIFY(JavaManager::instance().isBusy());
        QVERIFY(
            !JavaManager::instance().download(GameRig::javaMajor(), QStringLiteral("jre"), QStringLiteral("adoptium")));

        QVERIFY(finished.wait(120000));
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(2).toString()));
        const QString java = finished.first().at(1).toString();
        QVERIFY(java.startsWith(Config::instance().gameDir + "/runtime/"));
        QVERIFY(QFileInfo(java).isExecutable());
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(Config::instance().javaPath, QString());
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("javaPath"))->text(), QString());
        QCOMPARE(status(*page), javacard::readyText(GameRig::javaMajor(), java));
        QVERIFY(changed.count() >= 1);
        QTRY_VERIFY(!JavaManager::instance().isBusy());
        Endpoints::reset();
    }
};

QTEST_MAIN(JavaCardTest)
#include "tst_javacard.moc"

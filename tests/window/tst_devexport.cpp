// The export of every page into a folder of pictures, with the waits shortened.
#include "DevWindowFixture.h"

#include "mods/ModsPage.h"
#include "window/MorePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QtTest>

namespace {

QString screenshotFolder()
{
    return QFileInfo(configPath()).absolutePath() + QStringLiteral("/screenshots");
}

MainWindow::DeveloperTimings shortWaits()
{
    MainWindow::DeveloperTimings timings;
    timings.exportPageMs = 30;
    timings.exportInstalledMs = 10;
    timings.exportBottomMs = 10;
    timings.exportMoreMs = 10;
    return timings;
}

} // namespace

class DevExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture = std::make_unique<DevWindowFixture>(); }
    void cleanup()
    {
        m_fixture.reset();
        QFile::remove(screenshotFolder());
        QDir(screenshotFolder()).removeRecursively();
    }

    void writesElevenPicturesAndReturns();
    void picturesThatCannotBeWrittenAreCounted();

private:
    std::unique_ptr<DevWindowFixture> m_fixture;
};

void DevExportTest::writesElevenPicturesAndReturns()
{
    auto window = DevWindowFixture::makeWindow();
    window->setDeveloperTimings(shortWaits());
    window->switchPage(MainWindow::DownloadIndex);
    window->exportPagesToScreenshots();

    QCOMPARE(window->currentPage(), int(MainWindow::DownloadIndex));
    const QStringList folders = QDir(screenshotFolder()).entryList({QStringLiteral("pages_*")}, QDir::Dirs);
    QCOMPARE(folders.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^pages_\\d{8}_\\d{6}$")).match(folders.first()).hasMatch(),
             qPrintable(folders.first()));
    QCOMPARE(DevWindowFixture::caption(*window)->text(), QStringLiteral("已导出全部页面：") + folders.first());

    const QDir folder(QDir(screenshotFolder()).filePath(folders.first()));
    QStringList expected{"home",     "versions",        "mods",      "mods_installed", "download", "lan", "files",
                         "settings", "settings_bottom", "more_seed", "more_tutorial"};
    for (QString& name : expected)
        name += QStringLiteral(".png");
    QStringList written = folder.entryList(QDir::Files);
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
    for (const QString& name : expected)
        QCOMPARE(QImage(folder.filePath(name)).size(), window->grab().size());
    // The pictures differ where the pages do: the export really switched.
    QVERIFY(QImage(folder.filePath(QStringLiteral("home.png"))) !=
            QImage(folder.filePath(QStringLiteral("download.png"))));
    QVERIFY(QImage(folder.filePath(QStringLiteral("settings.png"))) !=
            QImage(folder.filePath(QStringLiteral("settings_bottom.png"))));
    // The mods page was left on its installed tab, the more page on the tutorial.
    QCOMPARE(window->findChild<ModsPage*>()->currentTab(), 5);
    QCOMPARE(window->findChild<MorePage*>()->stack->currentIndex(), 2);
}

void DevExportTest::picturesThatCannotBeWrittenAreCounted()
{
    QFile blocker(screenshotFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto window = DevWindowFixture::makeWindow();
    window->setDeveloperTimings(shortWaits());
    window->exportPagesToScreenshots();
    const QString caption = DevWindowFixture::caption(*window)->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^已导出全部页面：pages_\\d{8}_\\d{6}（11 张未能保存）$"))
                 .match(caption)
                 .hasMatch(),
             qPrintable(caption));
    QCOMPARE(window->currentPage(), int(MainWindow::HomeIndex));
}

QTEST_MAIN(DevExportTest)
#include "tst_devexport.moc"

// The main window's captions and screenshots: what the label shows, what the
// log prints with the tour clock's time, and where the pictures go.
#include "DevWindowFixture.h"
#include "StderrCapture.h"

#include "window/TourClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

class DevCaptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_fixture = std::make_unique<DevWindowFixture>(); }
    void cleanup()
    {
        m_fixture.reset();
        qunsetenv("DOSK_SHOT_CLEAN");
        QFile::remove(screenshotFolder());
        QDir(screenshotFolder()).removeRecursively();
    }

    // Runs before the tour clock first starts: it is process-wide and never stops.
    void captionOutsideATourIsNotLogged();
    void captionDuringATour_data();
    void captionDuringATour();
    void emptyCaptionChangesNothing();
    void screenshotNamesItsFile();
    void screenshotThatCannotBeWrittenSaysSo();

private:
    static QString screenshotFolder()
    {
        return QFileInfo(configPath()).absolutePath() + QStringLiteral("/screenshots");
    }

    std::unique_ptr<DevWindowFixture> m_fixture;
};

void DevCaptionsTest::captionOutsideATourIsNotLogged()
{
    QVERIFY(!tourclock::isRunning());
    auto window = DevWindowFixture::makeWindow();
    StderrCapture log;
    window->showCaption(QStringLiteral("① 启动页"));
    QVERIFY(!log.text().contains(QStringLiteral("[tour]")));
    QCOMPARE(DevWindowFixture::caption(*window)->text(), QStringLiteral("① 启动页"));
}

void DevCaptionsTest::captionDuringATour_data()
{
    QTest::addColumn<bool>("clean");
    QTest::newRow("shown") << false;
    QTest::newRow("DOSK_SHOT_CLEAN") << true;
}

void DevCaptionsTest::captionDuringATour()
{
    QFETCH(bool, clean);
    if (clean)
        qputenv("DOSK_SHOT_CLEAN", "1");
    auto window = DevWindowFixture::makeWindow();
    QLabel* label = DevWindowFixture::caption(*window);
    label->setText(QStringLiteral("上一条"));
    label->show();
    tourclock::start();
    StderrCapture log;
    window->showCaption(QStringLiteral("② 版本页 · 在线清单"));
    window->showCaption(QStringLiteral("③ 光影"));

    const QStringList lines = log.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QRegularExpression line(QStringLiteral("^\\[tour\\] +(\\d+\\.\\d\\d)  (.*)$"));
    const QRegularExpressionMatch first = line.match(lines.at(0));
    const QRegularExpressionMatch second = line.match(lines.at(1));
    QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(second.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(first.captured(2), QStringLiteral("② 版本页 · 在线清单"));
    QCOMPARE(second.captured(2), QStringLiteral("③ 光影"));
    QVERIFY(first.captured(1).toDouble() <= second.captured(1).toDouble());

    if (clean) {
        QVERIFY(label->isHidden());
        QCOMPARE(label->text(), QStringLiteral("上一条"));
    } else {
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("③ 光影"));
        // Bottom centre, 28 px above the window's lower edge.
        QCOMPARE(label->x(), (window->width() - label->width()) / 2);
        QCOMPARE(label->y(), window->height() - label->height() - 28);
    }
}

void DevCaptionsTest::emptyCaptionChangesNothing()
{
    auto window = DevWindowFixture::makeWindow();
    window->showCaption(QStringLiteral("保留"));
    StderrCapture log;
    window->showCaption(QString());
    QCOMPARE(DevWindowFixture::caption(*window)->text(), QStringLiteral("保留"));
    QVERIFY(log.text().isEmpty());
}

void DevCaptionsTest::screenshotNamesItsFile()
{
    auto window = DevWindowFixture::makeWindow();
    window->takeScreenshot();
    const QStringList shots = QDir(screenshotFolder()).entryList({QStringLiteral("shot_*.png")}, QDir::Files);
    QCOMPARE(shots.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^shot_\\d{8}_\\d{6}\\.png$")).match(shots.first()).hasMatch(),
             qPrintable(shots.first()));
    const QImage picture(QDir(screenshotFolder()).filePath(shots.first()));
    QCOMPARE(picture.size(), window->grab().size());
    QCOMPARE(DevWindowFixture::caption(*window)->text(), QStringLiteral("已截图：") + shots.first());
}

void DevCaptionsTest::screenshotThatCannotBeWrittenSaysSo()
{
    // A plain file where the folder belongs: nothing can be written there, not even by root.
    QFile blocker(screenshotFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto window = DevWindowFixture::makeWindow();
    window->takeScreenshot();
    const QString caption = DevWindowFixture::caption(*window)->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^截图保存失败：shot_\\d{8}_\\d{6}\\.png$")).match(caption).hasMatch(),
             qPrintable(caption));
}

QTEST_MAIN(DevCaptionsTest)
#include "tst_devcaptions.moc"

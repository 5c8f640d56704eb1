// The screen recording with a fake ffmpeg first on the search path (it answers
// the encoder probe and writes down its arguments), and one real recording
// when the test runs on an X display with ffmpeg installed.
#include "DevWindowFixture.h"

#include "window/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers "-encoders" with $FAKE_ENCODERS (and notes the probe); a recording
// writes its arguments one a line, creates the output file (the last
// argument) and ends with $FAKE_EXIT.
const char kFakeFfmpeg[] = R"(#!/bin/sh
if [ "$2" = "-encoders" ]; then
    echo probe >> "$FAKE_LOG"
    printf '%s\n' "$FAKE_ENCODERS"
    exit 0
fi
printf '%s\n' "$@" > "$FAKE_ARGS"
for last; do :; done
: > "$last"
exit "${FAKE_EXIT:-0}"
)";

const char kListing[] = " V....D libx264              libx264 H.264 / AVC\n"
                        " V....D libopenh264          OpenH264 H.264 / AVC\n"
                        " V....D mpeg4                MPEG-4 part 2\n";

QString recordingsFolder()
{
    return QFileInfo(configPath()).absolutePath() + QStringLiteral("/recordings");
}

} // namespace

class DevRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutFfmpegNothingIsRecorded();
    void withoutAnXSessionNothingStarts();
    void encoderFollowsTheProbe_data();
    void encoderFollowsTheProbe();
    void argumentsInOrder();
    void failingFfmpegSaysSo();
    void evenAreaInsideTheScreen_data();
    void evenAreaInsideTheScreen();
    // Needs an X display (the dev_record_x11 run under xvfb-run) and ffmpeg.
    void realRecording();

private:
    QString caption() const { return DevWindowFixture::caption(*m_window)->text(); }
    QStringList recordedArguments() const;
    void usePath(const QString& path) { qputenv("PATH", QFile::encodeName(path)); }

    QTemporaryDir m_bin;
    QByteArray m_path;
    QByteArray m_display;
    std::unique_ptr<DevWindowFixture> m_fixture;
    std::unique_ptr<MainWindow> m_window;
};

void DevRecordTest::initTestCase()
{
    // The X-session check would refuse a Wayland session.
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    m_path = qgetenv("PATH");
    m_display = qgetenv("DISPLAY");
    QVERIFY(m_bin.isValid());
    QFile fake(m_bin.filePath(QStringLiteral("ffmpeg")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(kFakeFfmpeg);
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("FAKE_LOG", QFile::encodeName(m_bin.filePath(QStringLiteral("probe.log"))));
    qputenv("FAKE_ARGS", QFile::encodeName(m_bin.filePath(QStringLiteral("args.txt"))));
}

void DevRecordTest::init()
{
    m_fixture = std::make_unique<DevWindowFixture>();
    usePath(m_bin.path() + QLatin1Char(':') + QString::fromLocal8Bit(m_path));
    qputenv("DISPLAY", m_display.isEmpty() ? QByteArray(":99") : m_display);
    qputenv("FAKE_ENCODERS", kListing);
    qunsetenv("FAKE_EXIT");
    m_window = DevWindowFixture::makeWindow();
    MainWindow::DeveloperTimings timings;
    timings.encoderProbeMs = 5000;
    m_window->setDeveloperTimings(timings);
}

void DevRecordTest::cleanup()
{
    m_window.reset();
    m_fixture.reset();
    qputenv("PATH", m_path);
    if (m_display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_display);
    QFile::remove(m_bin.filePath(QStringLiteral("probe.log")));
    QFile::remove(m_bin.filePath(QStringLiteral("args.txt")));
    QDir(recordingsFolder()).removeRecursively();
}

QStringList DevRecordTest::recordedArguments() const
{
    QFile file(m_bin.filePath(QStringLiteral("args.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void DevRecordTest::withoutFfmpegNothingIsRecorded()
{
    QTemporaryDir empty;
    usePath(empty.path());
    m_window->recordScreen(30);
    QCOMPARE(caption(), QStringLiteral("未找到 ffmpeg：请把 ffmpeg 放进 PATH 后再录屏"));
    QVERIFY(!QFileInfo::exists(recordingsFolder()) || QDir(recordingsFolder()).isEmpty());
}

void DevRecordTest::withoutAnXSessionNothingStarts()
{
    qunsetenv("DISPLAY");
    m_window->recordScreen(30);
    QCOMPARE(caption(), QStringLiteral("录屏需要 X 会话，当前会话无法录制"));
    QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("probe.log"))));
    QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("args.txt"))));
}

void DevRecordTest::encoderFollowsTheProbe_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("encoder");
    QTest::newRow("libx264") << QByteArray(kListing) << "libx264";
    QTest::newRow("libopenh264 only") << QByteArray(" V....D libopenh264  OpenH264\n V....D mpeg4  MPEG-4\n")
                                      << "libopenh264";
    QTest::newRow("neither") << QByteArray(" V....D mpeg4  MPEG-4\n") << "mpeg4";
}

void DevRecordTest::encoderFollowsTheProbe()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, encoder);
    qputenv("FAKE_ENCODERS", listing);
    m_window->recordScreen(3);
    QCOMPARE(caption(), QStringLiteral("正在录制 3 秒…"));
    QTRY_VERIFY(caption().startsWith(QStringLiteral("录制完成：")));
    const QStringList arguments = recordedArguments();
    const int at = arguments.indexOf(QStringLiteral("-c:v"));
    QVERIFY(at >= 0);
    QCOMPARE(arguments.value(at + 1), encoder);
}

void DevRecordTest::argumentsInOrder()
{
    m_window->move(0, 0);
    m_window->resize(1001, 701);
    QTest::qWait(0);
    m_window->recordScreen(7);
    QTRY_VERIFY(caption().startsWith(QStringLiteral("录制完成：")));

    const QStringList files = QDir(recordingsFolder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^demo_\\d{8}_\\d{6}\\.mp4$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    QCOMPARE(caption(), QStringLiteral("录制完成：") + files.first());

    // The window's frame, kept inside the screen, with even sides.
    const QRect screen = m_window->screen()->geometry();
    const QRect frame = m_window->frameGeometry().intersected(screen);
    const QString size = QStringLiteral("%1x%2").arg(frame.width() & ~1).arg(frame.height() & ~1);
    const QString input =
        QString::fromLocal8Bit(qgetenv("DISPLAY")) + QStringLiteral("+%1,%2").arg(frame.x()).arg(frame.y());
    const QStringList expected{"-f",          "x11grab",
                               "-draw_mouse", "1",
                               "-video_size", size,
                               "-framerate",  "30",
                               "-i",          input,
                               "-t",          "7",
                               "-c:v",        "libx264",
                               "-b:v",        "4M",
                               "-pix_fmt",    "yuv420p",
                               "-movflags",   "+faststart",
                               "-y",          QDir(recordingsFolder()).filePath(files.first())};
    QCOMPARE(recordedArguments(), expected);
}

void DevRecordTest::failingFfmpegSaysSo()
{
    qputenv("FAKE_EXIT", "1");
    m_window->recordScreen(3);
    QTRY_COMPARE(caption(), QStringLiteral("录制失败，请检查 ffmpeg 是否支持当前抓屏方式"));
}

void DevRecordTest::evenAreaInsideTheScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("area");
    QTest::newRow("inside, even") << QRect(10, 20, 800, 600) << QRect(0, 0, 1280, 1024) << QRect(10, 20, 800, 600);
    QTest::newRow("odd sides") << QRect(0, 0, 1201, 781) << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1200, 780);
    QTest::newRow("past the screen") << QRect(600, 500, 1000, 800) << QRect(0, 0, 1280, 1024)
                                     << QRect(600, 500, 680, 524);
    QTest::newRow("no screen known") << QRect(5, 5, 99, 99) << QRect() << QRect(5, 5, 98, 98);
}

void DevRecordTest::evenAreaInsideTheScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, screen);
    QFETCH(QRect, area);
    QCOMPARE(ScreenRecorder::evenArea(frame, screen), area);
}

void DevRecordTest::realRecording()
{
    qputenv("PATH", m_path);
    if (QGuiApplication::platformName() != QLatin1String("xcb") || m_display.isEmpty())
        QSKIP("needs an X display: the dev_record_x11 run under xvfb-run");
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || ffprobe.isEmpty())
        QSKIP("ffmpeg is not installed (scripts/setup installs it)");
    m_window->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->recordScreen(3);
    QCOMPARE(caption(), QStringLiteral("正在录制 3 秒…"));
    QTRY_VERIFY_WITH_TIMEOUT(!caption().startsWith(QStringLiteral("正在录制")), 60000);
    QVERIFY2(caption().startsWith(QStringLiteral("录制完成：")), qPrintable(caption()));

    const QString file = QDir(recordingsFolder()).filePath(caption().mid(5));
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "format=duration:stream=codec_type",
                          "-of", "default=noprint_wrappers=1", file});
    QVERIFY(probe.waitForFinished(30000));
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(report.contains(QStringLiteral("codec_type=video")), qPrintable(report));
    const double seconds =
        QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(report).captured(1).toDouble();
    // A playable video; how many frames a loaded machine grabs in three seconds varies.
    QVERIFY2(seconds > 0 && seconds < 3.5, qPrintable(report));
}

QTEST_MAIN(DevRecordTest)
#include "tst_devrecord.moc"

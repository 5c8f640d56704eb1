/*
 * Drives the Terracotta view through a Terracotta object of its own and checks the labels, buttons
 * and log lines a user would see. init() gives each test a fresh directory and rig; the test then
 * builds object and view, mostly through makeView(), and cleanup() stops the program before both
 * go. State tests hand the rig a scenario before the program starts, and the command tests read
 * back from the rig which requests the view sent. The download tests run no program: they emit the
 * object's signals by hand or let a local HTTP server answer.
 */
#include "FakeTerracottaRig.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "app/HostPlatform.h"
#include "online/Terracotta.h"
#include "online/TerracottaControl.h"
#include "online/TerracottaInstaller.h"
#include "online/TerracottaView.h"
#include "kit/VokButton.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Whether the view shows a label with exactly this text.
bool showsLabel(const QWidget* view, const QString& text)
{
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        // isVisibleTo() counts hidden widgets between label and view but not whether the view
        // itself is on screen, so the result does not depend on the window system.
        if (label->text() == text && label->isVisibleTo(view))
            return true;
    }
    return false;
}

QStringList logLines(const QWidget* view)
{
    // Empty parts are skipped so that an empty log gives an empty list, not one blank line.
    return view->findChild<QPlainTextEdit*>()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

} // namespace

// The Terracotta view over a Terracotta object of its own, whose program is
// the fake helper installed through the real installer.
class TerracottaViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsTheProgram_data();
    void followsTheProgram();
    void commandsWaitForTheControlPort();
    void hostSendsTheName();
    void joinCodes();
    void progressLabelShowsSpeedAfter600Ms();
    void downloadEnd();
    void refusedDownloadIsShownLikeAFailure();

private:
    void makeView(bool installed);
    bool waitForState(const QString& state);
    // Finds the button by its object name, so the names used in the tests must match those the
    // view sets.
    VokButton* button(const char* name) const { return m_view->findChild<VokButton*>(name); }

    // Members are destroyed in reverse order: the view goes before the object it points to, the
    // directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeTerracottaRig> m_rig;
    std::unique_ptr<Terracotta> m_tc;
    std::unique_ptr<TerracottaView> m_view;
};

void TerracottaViewTest::initTestCase()
{
    // Points the endpoints at a loopback port, so a test that sets no base of its own does not
    // reach a public server.
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
    // The name field starts with this name, and the requests fall back to it when the field is
    // empty.
    Config::instance().playerName = QStringLiteral("Alex");
}

void TerracottaViewTest::init()
{
    // QtTest calls this before each data row too, so no installation or recorded request carries
    // over. The rig needs the path, hence the directory first.
    m_dir = std::make_unique<QTemporaryDir>();
    m_rig = std::make_unique<FakeTerracottaRig>(m_dir->path());
}

void TerracottaViewTest::cleanup()
{
    // Also runs after a failed test, when there may be no object or the program may still be up.
    if (m_tc && m_tc->isRunning()) {
        m_tc->control().setStopGrace(0);
        m_tc->stop();
        // Runs the event loop until the process is gone, so that it does not outlive the directory
        // it was installed in.
        QTRY_VERIFY_WITH_TIMEOUT(!m_tc->isRunning(), 5000);
    }
    // The view holds a plain pointer to the object and must go first.
    m_view.reset();
    m_tc.reset();
}

void TerracottaViewTest::makeView(bool installed)
{
    // The installer expects the digest of the rig's own package. With installed false the tools
    // directory stays empty and the view starts in its download state.
    const TerracottaInstaller installer(m_dir->filePath("tools"), HostPlatform::forLinux(), m_rig->packageSha256());
    QString error;
    if (installed)
        QVERIFY2(m_rig->installInto(installer.toolsDir(), &error), qPrintable(error));
    m_tc = std::make_unique<Terracotta>(installer);
    m_tc->control().setPortInterval(15);
    m_tc->control().setStateInterval(40);
    m_view = std::make_unique<TerracottaView>(m_tc.get());
    m_view->resize(900, 700);
    m_view->show();
}

// Starts the program itself, so call it after makeView() and after setting the scenario. It waits
// for the port and the state together, since a port can be known before the first answer. It
// returns false after 10 s, which lets the caller's QVERIFY end the test.
bool TerracottaViewTest::waitForState(const QString& state)
{
    m_tc->start();
    return QTest::qWaitFor(
        [this, state] {
            return m_tc->controlPort() > 0 && m_tc->state().value("state").toString() == state;
        },
        10000);
}

void TerracottaViewTest::followsTheProgram_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("answer"); // empty: the program is not started
    QTest::addColumn<QStringList>("shown"); // labels the view must show
    QTest::addColumn<bool>("commands");

    QTest::newRow("not installed") << false << QByteArray()
                                   << QStringList{"未安装陶瓦", "首次使用需要下载陶瓦（约 8 MB），装到启动器数据目录"}
                                   << false;
    QTest::newRow("installed, stopped") << true << QByteArray()
                                        << QStringList{"陶瓦未启动", "点右侧「启动陶瓦」拉起本地组网进程", "v0.4.2"}
                                        << false;
    QTest::newRow("waiting") << true << QByteArray(R"({"state":"waiting"})") << QStringList{"待机"} << true;
    // The member's name must reach the label with its tags as plain characters, neither stripped
    // nor escaped. Only the HOST entry gets the owner's mark.
    QTest::newRow("host-ok with members")
        << true
        << QByteArray(R"({"state":"host-ok","room":"U/AB12-CD34-EF56-GH78",
                          "profiles":[{"name":"Alex","kind":"HOST"},{"name":"<b>Bo</b>","kind":"GUEST"}]})")
        << QStringList{"房间已就绪", "U/AB12-CD34-EF56-GH78", "2 人在房间：Alex（房主）、<b>Bo</b>"} << false;
    QTest::newRow("guest-connecting with difficulty")
        << true << QByteArray(R"({"state":"guest-connecting","difficulty":"HARD"})")
        << QStringList{"正在加入房间…", "正在连接房主（网络难度 HARD）"} << false;
    // An address without a port gets 25565 appended.
    QTest::newRow("guest-ok, bare address")
        << true << QByteArray(R"({"state":"guest-ok","url":"10.144.0.3"})")
        << QStringList{"已加入房间", "10.144.0.3:25565", "已加入。若游戏里没看到房间，可手动「直接连接」上面的地址"}
        << false;
    QTest::newRow("exception type 7")
        << true << QByteArray(R"({"state":"exception","type":7})")
        << QStringList{"连接异常", "请退出陶瓦后重试", "连接失败，确认房主仍在房间内，然后重新加入"} << false;
}

void TerracottaViewTest::followsTheProgram()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, shown);
    QFETCH(bool, commands);
    // An empty answer parses to an empty object; those rows never start the program, so it is not
    // served.
    const QJsonObject state = QJsonDocument::fromJson(answer).object();
    m_rig->setScenario({{"states", QJsonArray{state}}});
    makeView(installed);
    if (!answer.isEmpty())
        QVERIFY(waitForState(state.value("state").toString()));

    for (const QString& text : shown)
        QVERIFY2(showsLabel(m_view.get(), text), qPrintable(text));
    QCOMPARE(button("tcDownload")->isVisibleTo(m_view.get()), !installed);
    QCOMPARE(button("tcPower")->isVisibleTo(m_view.get()), installed);
    QCOMPARE(button("tcPower")->text(), answer.isEmpty() ? QStringLiteral("启动陶瓦") : QStringLiteral("退出陶瓦"));
    QCOMPARE(button("tcHost")->isEnabled(), commands);
    QCOMPARE(button("tcJoin")->isEnabled(), commands);
    QCOMPARE(m_view->findChild<QLineEdit*>("tcJoinCode")->isEnabled(), commands);
    // The name field is hidden in the "host-" states only: "host-ok" hides it, while "guest-ok"
    // and an empty state leave it visible.
    const bool hosting = state.value("state").toString().startsWith("host-");
    QCOMPARE(m_view->findChild<QLineEdit*>("tcName")->isVisibleTo(m_view.get()), !hosting);
}

void TerracottaViewTest::commandsWaitForTheControlPort()
{
    makeView(true);
    // The buttons are off without a port; should one be clicked all the same, nothing is sent.
    button("tcHost")->setEnabled(true);
    button("tcJoin")->setEnabled(true);
    // A disabled button would swallow the click, and the handler's own check for a port would go
    // untested.
    QTest::mouseClick(button("tcHost"), Qt::LeftButton);
    QTest::mouseClick(button("tcJoin"), Qt::LeftButton);
    QCOMPARE(logLines(m_view.get()), (QStringList{"请先启动陶瓦", "请先启动陶瓦"}));
    QVERIFY(m_rig->recorded("").isEmpty());
}

void TerracottaViewTest::hostSendsTheName()
{
    makeView(true);
    QVERIFY(waitForState("waiting"));
    auto* name = m_view->findChild<QLineEdit*>("tcName");
    QCOMPARE(name->text(), QStringLiteral("Alex"));
    // Outer spaces are to be trimmed and the inner one encoded: "  Bo Li " becomes Bo%20Li.
    name->setText("  Bo Li ");
    QTest::mouseClick(button("tcHost"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->recorded("request /state/scanning").size(), 1, 10000);
    // The space after Li ends the address in the record, so an untrimmed name, ending in %20,
    // would not match.
    QVERIFY(m_rig->recorded("request /state/scanning").first().startsWith("request /state/scanning?player=Bo%20Li "));
    name->clear();
    QTest::mouseClick(button("tcHost"), Qt::LeftButton);
    // The longer prefix leaves out the earlier request for Bo Li, so the count is 1 again.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->recorded("request /state/scanning?player=Alex ").size(), 1, 10000);
}

void TerracottaViewTest::joinCodes()
{
    makeView(true);
    QVERIFY(waitForState("waiting"));
    auto* field = m_view->findChild<QLineEdit*>("tcJoinCode");
    // 15 characters, one short of the least a code needs.
    field->setText("AB12-CD34-EF56-");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(showsLabel(m_view.get(), "房间码格式形如 U/ABCD-1234-EFGH-5678，请检查后重试"));
    QVERIFY(m_rig->recorded("request /state/guesting").isEmpty());

    field->setText("ab12-cd34-ef56-gh78");
    QTest::mouseClick(button("tcJoin"), Qt::LeftButton);
    // Checked without waiting: the view shows this on the click, before the program can answer.
    QVERIFY(showsLabel(m_view.get(), "正在加入房间…"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->recorded("request /state/guesting").size(), 1, 10000);
    QCOMPARE(m_rig->recorded("request /state/guesting").first(),
             QStringLiteral("request /state/guesting?room=U%2FAB12-CD34-EF56-GH78&player=Alex VarnLauncher"));
}

void TerracottaViewTest::progressLabelShowsSpeedAfter600Ms()
{
    makeView(false);
    qint64 now = 5000;
    m_view->setClock([&now] { return now; });
    QLabel* label = nullptr;
    // The label is known only by being empty and hidden, so it must be found before the first
    // progress report fills it.
    for (QLabel* candidate : m_view->findChildren<QLabel*>()) {
        if (candidate->text().isEmpty() && candidate->isHidden() && !label)
            label = candidate;
    }
    QVERIFY(label);
    const qlonglong total = 8 * 1024 * 1024;
    // 2 of 8 MiB. The first report has nothing to measure a speed against.
    emit m_tc->progress(total / 4, total);
    QCOMPARE(label->text(), QStringLiteral("25%"));
    QVERIFY(label->isVisibleTo(m_view.get()));
    now += 599;
    // 3 of 8 MiB is 37.5 %, cut down to 37. At 599 ms there is still no speed.
    emit m_tc->progress(total * 3 / 8, total);
    QCOMPARE(label->text(), QStringLiteral("37%"));
    now += 1;
    // Measured from the first report, not the last one: 2 MiB in 600 ms is 3.3 MB/s.
    emit m_tc->progress(total / 2, total);
    QCOMPARE(label->text(), QStringLiteral("50%  ·  3.3 MB/s"));
}

void TerracottaViewTest::downloadEnd()
{
    makeView(false);
    // Emitted by hand, so only the view's reaction is tested; nothing is downloaded.
    emit m_tc->downloadDone(false, QStringLiteral("下载失败：测试"));
    QVERIFY(showsLabel(m_view.get(), "下载失败：测试"));
    QCOMPARE(logLines(m_view.get()), QStringList{"下载失败：测试"});
    QCOMPARE(button("tcDownload")->text(), QStringLiteral("下载陶瓦"));
    QVERIFY(button("tcDownload")->isEnabled());
}

void TerracottaViewTest::refusedDownloadIsShownLikeAFailure()
{
    // No digest pinned, and the release's page lists none.
    TestHttpServer server;
    Endpoints::setBase(QStringLiteral("terracottaReleaseApi"), server.url(QStringLiteral("/api")));
    // Built here because makeView() would give the installer the rig's digest, and then the
    // release page would not be needed.
    m_tc = std::make_unique<Terracotta>(
        TerracottaInstaller(m_dir->filePath("tools"), HostPlatform::forLinux(), QString()));
    m_view = std::make_unique<TerracottaView>(m_tc.get());
    m_view->show();
    QTest::mouseClick(m_view->findChild<VokButton*>("tcDownload"), Qt::LeftButton);
    const QString refusal = QStringLiteral("无法取得陶瓦发行包的校验值，未安装：读取发行页失败：服务器上没有这个文件（HTTP 404）");
    QTRY_VERIFY(showsLabel(m_view.get(), refusal));
    // The log holds the lookup notice and the refusal and nothing between them: no download was
    // announced.
    QCOMPARE(logLines(m_view.get()), (QStringList{QStringLiteral("正在从发行页读取校验值…"), refusal}));
    QVERIFY(m_view->findChild<VokButton*>("tcDownload")->isEnabled());
    Endpoints::reset();
}

QTEST_MAIN(TerracottaViewTest)
#include "tst_terracottaview.moc"

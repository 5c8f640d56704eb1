/*
 * Runs the sign-in dialog against the fake server and checks what the user sees and what is sent:
 * mode, status text, buttons, clipboard, opened page and requests. A stored refresh token puts the
 * dialog in Renew mode, an empty one in SignIn mode, where it shows a code and polls. The network
 * work runs in the sign-in pool and its results come back through the event loop, so tests wait
 * with QTRY macros or signal spies. The fake, the client ID and the timing are shared, and the
 * pool is drained after each test so that no task reaches into the next one.
 */
#include "accounts/MsErrors.h"
#include "accounts/MsLoginDialog.h"
#include "accounts/MsTiming.h"
#include "accounts/SignInPool.h"
#include "app/Config.h"
#include "kit/VokButton.h"

#include "FakeMsServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

using Fake = FakeMsServices;

namespace {

const char kClientId[] = "0123abcd-4567-89ef-abcd-0123456789ab";

} // namespace

// Catches what the dialog asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must be a slot taking one QUrl, since QDesktopServices calls it by name.
    void open(const QUrl& url) { opened << url; }
};

class MsDialogTest : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    Fake m_fake{m_server};
    UrlRecorder m_urls;

    // The three helpers find widgets by object name, so those names are part of what the dialog
    // must keep.
    static QLabel* label(QWidget* dialog, const char* name) { return dialog->findChild<QLabel*>(name); }
    static VokButton* button(QWidget* dialog, const char* name) { return dialog->findChild<VokButton*>(name); }
    static QWidget* codeBox(QWidget* dialog) { return dialog->findChild<QWidget*>("msCodeBox"); }

    // Runs exec() with a guard that rejects a dialog that never finishes.
    static int execGuarded(MsLoginDialog& dialog)
    {
        // The dialog is the timer's context, so the guard disappears with it. If it does fire,
        // exec() returns Rejected and the caller's comparison fails where the test would otherwise
        // hang.
        QTimer::singleShot(30000, &dialog, &QDialog::reject);
        return dialog.exec();
    }

    // Lets every task of the dialogs end, then delivers their results.
    static void drainTasks()
    {
        // The order matters: waitForDone() blocks without running events, so results queued for
        // this thread are delivered only by the call after it. On a time-out QVERIFY leaves just
        // this helper, and the calling test goes on.
        QVERIFY(ms::signInPool()->waitForDone(30000));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // Both schemes are caught: real pages use https, the fake server's link http. No browser
        // opens during the run.
        QDesktopServices::setUrlHandler("http", &m_urls, "open");
        QDesktopServices::setUrlHandler("https", &m_urls, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        ms::resetTiming();
    }

    void init()
    {
        m_fake.reset();
        m_urls.opened.clear();
        // The spaces are deliberate: the sign-ins below succeed only if the dialog copes with a
        // padded client ID.
        Config::instance().msClientId = QString(" ") + kClientId + " ";
        ms::Timing timing;
        timing.requestTimeoutMs = 5000;
        // Waits are real here but made of very short steps, so several polls fit into a test. The
        // clock isn't simulated, so a pending sign-in doesn't expire by itself in that time and
        // has to be cancelled.
        timing.pollStepMs = 2;
        ms::setTiming(timing);
    }

    // Also runs after a failed test, when the test's own dialog is already destroyed.
    void cleanup() { drainTasks(); }

    void renewNeedsNoClick()
    {
        MsLoginDialog dialog(nullptr, "stored-refresh");
        // Time between the finished renewal and the dialog accepting itself; kept short because
        // exec() lasts through it.
        dialog.setAcceptDelay(20);
        QCOMPARE(dialog.mode(), int(MsLoginDialog::Renew));
        // The designed size is a floor: the texts at their sizes may make the dialog taller.
        QCOMPARE(dialog.width(), 468 + 28);
        QVERIFY(dialog.height() >= 236 + 28);
        // The dialog isn't on screen yet, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the child would appear once the dialog does.
        QVERIFY(!codeBox(&dialog)->isVisibleTo(&dialog));
        QVERIFY(!button(&dialog, "msCopyButton")->isVisibleTo(&dialog));
        QCOMPARE(execGuarded(dialog), int(QDialog::Accepted));
        QVERIFY(dialog.hasProfile);
        QVERIFY(dialog.profile.ok);
        // The profile carries the token from the reply, not the stored one that was sent.
        QCOMPARE(dialog.profile.refreshToken, QString(Fake::kMsRefreshToken));
        QCOMPARE(dialog.profile.name, QString(Fake::kProfileName));
        QVERIFY(!codeBox(&dialog)->isVisibleTo(&dialog));
        QCOMPARE(m_fake.count(Fake::DeviceCode), 0);
        QVERIFY(m_fake.requests(Fake::Token).first().body.contains("refresh_token=stored-refresh"));
    }

    void signInShowsTheCodeAndOpensThePage_data()
    {
        QTest::addColumn<QByteArray>("verification");
        QTest::addColumn<QString>("opened"); // "<link>" is the short-link page of the table
        QTest::newRow("short link") << QByteArray("https://www.microsoft.com/link")
                                    << "https://www.microsoft.com/link?code=FAKE-C0DE";
        // An address on an unknown host must not be opened; the table's link is used in its place.
        QTest::newRow("foreign address") << QByteArray("https://evil.test/phish") << "<link>?code=FAKE-C0DE";
    }

    void signInShowsTheCodeAndOpensThePage()
    {
        QFETCH(QByteArray, verification);
        QFETCH(QString, opened);
        m_fake.setReply(Fake::DeviceCode,
                        Fake::json(200, QByteArray(R"({"user_code":"FAKE-C0DE","device_code":"d","verification_uri":")") +
                                            verification + "\"}"));
        // Keeps the poll going, so the dialog stays open on the code while the test works with it.
        m_fake.setReply(Fake::Token, Fake::json(400, R"({"error":"authorization_pending"})"));

        MsLoginDialog dialog(nullptr, QString());
        dialog.show();
        QCOMPARE(dialog.mode(), int(MsLoginDialog::SignIn));
        // The designed size is a floor: the texts at their sizes may make the dialog taller.
        QCOMPARE(dialog.width(), 468 + 28);
        QVERIFY(dialog.height() >= 356 + 28);
        QTRY_COMPARE(label(&dialog, "msCodeLabel")->text(), QString(Fake::kUserCode));
        // The code is on the clipboard as soon as it is shown, before any click.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(Fake::kUserCode));
        QVERIFY(button(&dialog, "msCopyButton")->isEnabled());

        // Emptied so that the later check proves the button copies the code again.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(button(&dialog, "msCopyButton"), Qt::LeftButton);
        opened.replace("<link>", m_server.url("/link"));
        // The whole list is compared, so a page opened before the click or opened twice would fail
        // as well.
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(opened)});
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(Fake::kUserCode));
        QVERIFY(label(&dialog, "msStatus")->text().startsWith("代码复制好了，验证页也开了"));
        // Ends the poll; otherwise the drain in cleanup() would run into its time limit.
        dialog.reject();
    }

    void failedCodeOffersRetry()
    {
        // Replies are used in order: the first request for a code fails, the one made by the retry
        // succeeds.
        m_fake.setReplies(Fake::DeviceCode,
                          {Fake::json(400, R"({"error":"invalid_scope","error_description":"Scope is wrong"})"),
                           Fake::json(200, Fake::defaultBody(Fake::DeviceCode))});
        m_fake.setReply(Fake::Token, Fake::json(400, R"({"error":"authorization_pending"})"));
        MsLoginDialog dialog(nullptr, QString());
        dialog.show();
        QLabel* status = label(&dialog, "msStatus");
        QTRY_COMPARE(status->text(), QString("Scope is wrong"));
        // The colour marks an error status; other tests check for its absence to show that a
        // cancel isn't reported as one.
        QVERIFY(status->styleSheet().contains("#C96A62"));
        QVERIFY(!codeBox(&dialog)->isVisible());
        QVERIFY(!button(&dialog, "msCopyButton")->isEnabled());
        QVERIFY(button(&dialog, "msRetryButton")->isVisible());
        QCOMPARE(button(&dialog, "msRetryButton")->text(), QString("重试"));
        QCOMPARE(button(&dialog, "msCancelButton")->text(), QString("关闭"));

        QTest::mouseClick(button(&dialog, "msRetryButton"), Qt::LeftButton);
        QTRY_COMPARE(label(&dialog, "msCodeLabel")->text(), QString(Fake::kUserCode));
        // One failed request plus one retry: the dialog doesn't ask again by itself.
        QCOMPARE(m_fake.count(Fake::DeviceCode), 2);
        QVERIFY(codeBox(&dialog)->isVisible());
        QVERIFY(!button(&dialog, "msRetryButton")->isVisible());
        QCOMPARE(button(&dialog, "msCancelButton")->text(), QString("取消"));
        dialog.reject();
    }

    void closingDuringTheWaitCancelsThePoll()
    {
        m_fake.setReply(Fake::Token, Fake::json(400, R"({"error":"authorization_pending"})"));
        MsLoginDialog dialog(nullptr, QString());
        dialog.show();
        // Waits until a token request has arrived, so the close hits a running poll and not the
        // earlier request for a code.
        QTRY_VERIFY(m_fake.count(Fake::Token) >= 1);
        const QString before = label(&dialog, "msStatus")->text();
        dialog.close();
        drainTasks();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The cancelled poll still delivers a result during the drain. It must be dropped: the
        // status keeps its text and doesn't turn into an error.
        QCOMPARE(label(&dialog, "msStatus")->text(), before);
        QVERIFY(!label(&dialog, "msStatus")->styleSheet().contains("#C96A62"));
        QCOMPARE(m_fake.count(Fake::UserAuth), 0);
        QVERIFY(!dialog.hasProfile);
    }

    void escapeAlsoCancelsThePoll()
    {
        m_fake.setReply(Fake::Token, Fake::json(400, R"({"error":"authorization_pending"})"));
        MsLoginDialog dialog(nullptr, QString());
        dialog.show();
        QTRY_VERIFY(m_fake.count(Fake::Token) >= 1);
        // Escape reaches reject() through the key handling of QDialog and not through close(), so
        // cancelling has to work on this path as well.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        drainTasks(); // a poll left running would hold the pool for fifteen minutes
        QCOMPARE(m_fake.count(Fake::UserAuth), 0);
    }

    void hiddenBeforeTheDelayIsNotAccepted()
    {
        MsLoginDialog dialog(nullptr, "stored-refresh");
        // Must be long enough for the test to hide the dialog after the profile arrives and before
        // the dialog accepts itself.
        dialog.setAcceptDelay(100);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        QTRY_VERIFY(dialog.hasProfile);
        dialog.hide();
        // Waits 600 ms, well past the delay of 100, so an acceptance that was still pending would
        // be caught.
        QVERIFY(!accepted.wait(600));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The renewal itself succeeded and is shown as such; only the automatic acceptance is held
        // back.
        QVERIFY(label(&dialog, "msStatus")->text().startsWith(QString(Fake::kProfileName) + " 登录好了"));
    }

    void unusableClientIdSendsNothing_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("empty, sign-in") << "" << "";
        // Spaces alone count as no client ID, and the check applies to a renewal as much as to a
        // sign-in.
        QTest::newRow("blank, renew") << "   " << "stored";
        QTest::newRow("malformed, sign-in") << "my-client" << "";
    }

    void unusableClientIdSendsNothing()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, refreshToken);
        Config::instance().msClientId = clientId;
        MsLoginDialog dialog(nullptr, refreshToken);
        dialog.show();
        // Read right after show() without waiting, so the problem must be found on the spot and
        // not by a task.
        QCOMPARE(label(&dialog, "msStatus")->text(), ms::clientIdProblem(clientId));
        QVERIFY(!button(&dialog, "msRetryButton")->isVisible());
        QVERIFY(!button(&dialog, "msCopyButton")->isVisible());
        QCOMPARE(button(&dialog, "msCancelButton")->text(), QString("关闭"));
        // Drained first, so that a request started by a late task would still be counted below.
        drainTasks();
        QVERIFY(m_fake.allRequests().isEmpty());
    }

    void deadRefreshTokenOffersAFreshSignIn()
    {
        // The renewal takes the first reply; the poll of the new sign-in gets the second and stays
        // pending.
        m_fake.setReplies(Fake::Token, {Fake::json(400, R"({"error":"invalid_grant"})"),
                                        Fake::json(400, R"({"error":"authorization_pending"})")});
        MsLoginDialog dialog(nullptr, "dead-refresh");
        dialog.show();
        QTRY_COMPARE(label(&dialog, "msStatus")->text(), QString("授权已过期，重新走一遍登录就好。"));
        VokButton* retry = button(&dialog, "msRetryButton");
        QCOMPARE(retry->text(), QString("重新登录"));
        QTest::mouseClick(retry, Qt::LeftButton);
        // The same dialog changes from Renew to SignIn, and its least height grows with it, from
        // the 236 of a renewal to 356.
        QCOMPARE(dialog.mode(), int(MsLoginDialog::SignIn));
        // The designed size is a floor: the texts at their sizes may make the dialog taller.
        QCOMPARE(dialog.width(), 468 + 28);
        QVERIFY(dialog.height() >= 356 + 28);
        QTRY_COMPARE(label(&dialog, "msCodeLabel")->text(), QString(Fake::kUserCode));
        QCOMPARE(m_fake.count(Fake::DeviceCode), 1);
        dialog.reject();
    }

    void otherRenewalFailuresRetryTheRenewal()
    {
        // The failure comes late in the chain, after the refresh token was accepted, so it says
        // nothing against that token and the dialog stays in Renew mode.
        m_fake.setReplies(Fake::Xsts, {Fake::json(500, "{}"), Fake::json(200, Fake::defaultBody(Fake::Xsts))});
        MsLoginDialog dialog(nullptr, "stored-refresh");
        dialog.setAcceptDelay(0);
        dialog.show();
        QTRY_COMPARE(label(&dialog, "msStatus")->text(), QString("服务器出错，请稍后再试（HTTP 500）"));
        QCOMPARE(button(&dialog, "msRetryButton")->text(), QString("重试"));
        // Created before the click, so the acceptance can't slip by; with a delay of 0 it follows
        // soon after the profile.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(button(&dialog, "msRetryButton"), Qt::LeftButton);
        QVERIFY(accepted.wait(10000));
        QCOMPARE(dialog.mode(), int(MsLoginDialog::Renew));
        QCOMPARE(m_fake.count(Fake::DeviceCode), 0);
        // Two token requests show that the retry starts over from the refresh token and doesn't
        // resume at the step that failed.
        QCOMPARE(m_fake.count(Fake::Token), 2);
    }
};

// Widgets and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(MsDialogTest)
#include "tst_ms_dialog.moc"

/*
 * Drives ModTranslateDialog through its widgets against a temporary game folder, with a local HTTP
 * server answering the chat requests. Jars are built on disk, the dialog is started, and its log,
 * toasts, progress and written pack are then compared with exact values. Before each test, init()
 * gives a new folder and default settings; afterwards cleanup() frees held requests and waits for
 * the workers. Worker futures and the gate semaphore are shared between tests, so both must be
 * back in their starting state when the next one begins.
 */
#include "mods/ModTranslateDialog.h"

#include "ArchiveBuilder.h"
#include "FakeChatCompletions.h"
#include "TestHttpServer.h"
#include "app/Config.h"
#include "app/Zip.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

// Builds a jar holding one language file. Numbers are padded to three digits so that text order
// equals number order: with keys = 2 the entries are key.000 "Stone 0" and key.001 "Stone 1".
QByteArray langJar(const QString& modId, int keys)
{
    QJsonObject lang;
    for (int i = 0; i < keys; ++i)
        lang.insert(QStringLiteral("key.%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Stone %1").arg(i));
    return ZipBuilder()
        .deflated(QStringLiteral("assets/%1/lang/en_us.json").arg(modId).toUtf8(), QJsonDocument(lang).toJson())
        .bytes();
}

// The log's lines without their "[hh:mm:ss] " stamps; empty when a line lacks its stamp.
QStringList logLines(const ModTranslateDialog& dialog)
{
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList lines;
    // The plain text is read, so markup that the log had rendered would be missing here and fail
    // the comparison. An empty log still gives one empty line, because splitting an empty string
    // returns one element.
    const QString text = dialog.findChild<QTextEdit*>(QStringLiteral("translateLog"))->toPlainText();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = stamp.match(line);
        lines.append(match.hasMatch() ? line.mid(match.capturedLength()) : QString());
    }
    return lines;
}

QStringList toastTexts(const QWidget& host)
{
    QStringList texts;
    // Labels are searched only inside toast cards, which keeps the dialog's other labels out of
    // the result.
    for (const QWidget* card : host.findChildren<QWidget*>(QStringLiteral("toastCard"))) {
        for (const QLabel* label : card->findChildren<QLabel*>(QStringLiteral("toastText")))
            texts.append(label->text());
    }
    return texts;
}

QStringList jarNames(const ModTranslateDialog& dialog)
{
    QStringList names;
    // findChild returns null when no child has this object name, so the name here must stay equal
    // to the one the dialog sets.
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("translateJars"));
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

QList<Qt::CheckState> checkStates(const ModTranslateDialog& dialog)
{
    QList<Qt::CheckState> states;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("translateJars"));
    for (int i = 0; i < list->count(); ++i)
        states.append(list->item(i)->checkState());
    return states;
}

} // namespace

class ModTranslateDialogTest : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Filled by the starter that watchWorkers() installs, one future for each worker the dialog
    // launches.
    QList<QFuture<void>> m_workers;
    // A held chat request waits here until the test lets it go.
    QSemaphore m_gate;

    QString modsDir() const { return m_dir->path() + "/game/mods"; }
    QString packsDir() const { return m_dir->path() + "/game/resourcepacks"; }

    // Needs the folder made by init(). The mods folder is created on the first call, and the file
    // is flushed and closed when the QFile goes out of scope.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(modsDir());
        QFile file(modsDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs the dialog's workers on the pool, where the test can wait for them.
    void watchWorkers(ModTranslateDialog& dialog)
    {
        // Must be installed before start(), or the run would not be recorded and workersDone()
        // could not wait for it.
        dialog.setWorkerStarter([this](std::function<void()> work) { m_workers.append(QtConcurrent::run(work)); });
    }

    // True for an empty list as well. A finished worker may still have reports queued for the
    // dialog, so tests poll the widgets after this turns true.
    bool workersDone() const
    {
        for (const QFuture<void>& worker : m_workers) {
            if (!worker.isFinished())
                return false;
        }
        return true;
    }

    void useChat(const QString& model)
    {
        // Config is one object for the whole process; init() replaces these values before the next
        // test.
        Config& config = Config::instance();
        config.aiTranslate = true;
        config.aiBackend = 1;
        config.aiEndpoint = m_server.baseUrl() + "/v1";
        config.aiModel = model;
        config.aiKey = QStringLiteral("k");
    }

    // Chat requests answer "{}"; request number holdAt waits at the gate. Returns the count served.
    std::shared_ptr<std::atomic<int>> serveChat(int holdAt, QSemaphore* arrived)
    {
        // The count is shared by the handler and the caller, so either may outlive the other. The
        // semaphore behind arrived is only borrowed and must live until the requests are over.
        auto served = std::make_shared<std::atomic<int>>(0);
        m_server.setHandler("/v1/chat/completions", [this, served, holdAt, arrived](const TestHttpServer::Request&) {
            // The count includes the held request. With holdAt = 2 the first request passes, the
            // second signals arrived and then blocks, and a third would pass. The signal comes
            // before the wait, so the test knows the request is under way.
            if (++*served == holdAt) {
                arrived->release();
                m_gate.acquire();
            }
            TestHttpServer::Route route;
            route.body = FakeChatCompletions::answer(QStringLiteral("{}")).body;
            return route;
        });
        return served;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Settings are reset first, then gameDir is set, since the reset would wipe it.
        Config::instance() = Config();
        Config::instance().gameDir = m_dir->path() + "/game";
        m_workers.clear();
        m_server.clearRequests();
    }

    void cleanup()
    {
        // A failed check must not leave a request (and its worker) stuck at the gate.
        m_gate.release(8);
        QTRY_VERIFY(workersDone());
        // Takes back the unused permits. Any left over would let the next test's held request run
        // straight through the gate.
        m_gate.acquire(m_gate.available());
    }

    void listsTheJarsOfTheModsFolder()
    {
        // One byte is enough content, as listing goes by name and file type and does not need a
        // readable archive.
        writeFile("b.jar", "x");
        writeFile("a.jar", "x");
        writeFile("<b>bold.jar", "x");
        writeFile("off.jar.disabled", "x");
        writeFile("notes.txt", "x");
        QDir().mkpath(modsDir() + "/folder.jar");

        ModTranslateDialog dialog(modsDir());
        // "<" sorts before the letters, so the bold name comes first. The disabled jar, the text
        // file and the folder named like a jar are left out.
        QCOMPARE(jarNames(dialog), (QStringList{"<b>bold.jar", "a.jar", "b.jar"}));
        QCOMPARE(checkStates(dialog), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
        QCOMPARE(logLines(dialog), QStringList{"发现 3 个模组文件"});

        dialog.findChild<QListWidget*>(QStringLiteral("translateJars"))->item(1)->setCheckState(Qt::Unchecked);
        dialog.refreshList();
        QCOMPARE(jarNames(dialog).size(), 3);
        // A refresh rebuilds the list with every box checked, so the box cleared above is checked
        // again.
        QCOMPARE(checkStates(dialog), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
        QCOMPARE(logLines(dialog), (QStringList{"发现 3 个模组文件", "发现 3 个模组文件"}));

        // Outside names are shown as text, never as markup.
        dialog.appendLog(QStringLiteral("跳过 <b>bold.jar：没有 en_us.json"));
        QCOMPARE(logLines(dialog).last(), QStringLiteral("跳过 <b>bold.jar：没有 en_us.json"));

        ModTranslateDialog missing(m_dir->path() + "/nowhere");
        QCOMPARE(jarNames(missing), QStringList());
        QCOMPARE(logLines(missing), QStringList{"发现 0 个模组文件"});
    }

    void startNeedsACheckedJar()
    {
        writeFile("a.jar", langJar("a", 1));
        writeFile("b.jar", langJar("b", 1));
        ModTranslateDialog dialog(modsDir());
        watchWorkers(dialog);
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("translateJars"));
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Unchecked);

        dialog.start();
        // The starter is called inside start(), so the count can be read at once without waiting.
        QCOMPARE(m_workers.size(), 0);
        QCOMPARE(toastTexts(dialog), QStringList{"先勾选要翻译的模组"});
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("translateStart"))->text(), QStringLiteral("开始翻译"));

        dialog.findChild<QPushButton*>(QStringLiteral("translateSelectAll"))->click();
        QCOMPARE(checkStates(dialog), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
    }

    void runShowsItsStateAndWritesThePack()
    {
        writeFile("a.jar", langJar("alpha", 2));
        writeFile("nolang.jar", ZipBuilder().deflated("fabric.mod.json", "{}").bytes());
        ModTranslateDialog dialog(modsDir());
        watchWorkers(dialog);
        auto* start = dialog.findChild<QPushButton*>(QStringLiteral("translateStart"));
        auto* progress = dialog.findChild<QProgressBar*>(QStringLiteral("translateProgress"));
        // The dialog is never shown in this test, so isVisible() would be false throughout;
        // isVisibleTo() tells whether the bar itself is hidden.
        QVERIFY(!progress->isVisibleTo(&dialog));

        start->click();
        QVERIFY(!start->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("翻译中…"));
        QVERIFY(progress->isVisibleTo(&dialog));
        // Both checked jars count as steps, including the one that will be skipped, which is why
        // the value also ends at 2.
        QCOMPARE(progress->maximum(), 2);
        dialog.start(); // a second start while running does nothing
        QCOMPARE(m_workers.size(), 1);

        QTRY_VERIFY(workersDone());
        QTRY_COMPARE(start->text(), QStringLiteral("开始翻译"));
        QVERIFY(start->isEnabled());
        QVERIFY(!progress->isVisibleTo(&dialog));
        QCOMPARE(progress->value(), 2);
        // The pack's file name is read from disk and then used to build the expected log line.
        const QStringList packs = QDir(packsDir()).entryList(QDir::Files);
        QCOMPARE(packs.size(), 1);
        QCOMPARE(logLines(dialog),
                 (QStringList{"发现 2 个模组文件", "翻译模式：内置术语表（可在设置里开启模组智能汉化）",
                              "已翻译 a.jar（2 条）", "跳过 nolang.jar：没有 en_us.json",
                              QStringLiteral("已生成 %1（1 个模组，已翻译 2/2 条）").arg(packs.first())}));
        QCOMPARE(toastTexts(dialog), QStringList{"汉化资源包已生成：1 个模组，已翻译 2/2 条"});
        // The pack path uses the id inside the jar, "alpha", while the log uses the file name
        // a.jar.
        QCOMPARE(listZipEntries(packsDir() + "/" + packs.first()),
                 (QStringList{"pack.mcmeta", "assets/alpha/lang/zh_cn.json"}));
    }

    void settingsAreReadAgainAtEachBatch()
    {
        useChat(QStringLiteral("first-model"));
        // Sixty keys are enough to need two requests, so the setting can change between them.
        writeFile("big.jar", langJar("big", 60));
        QSemaphore arrived;
        serveChat(1, &arrived);
        ModTranslateDialog dialog(modsDir());
        watchWorkers(dialog);
        dialog.start();
        // Once the request has arrived its body is already built with the first model.
        QTRY_COMPARE(arrived.available(), 1);
        // Changed on the settings page while the first batch is under way.
        Config::instance().aiModel = QStringLiteral("second-model");
        m_gate.release();
        QTRY_VERIFY(workersDone());

        QStringList models;
        for (const TestHttpServer::Request& request : m_server.requests())
            models.append(QJsonDocument::fromJson(request.body).object().value("model").toString());
        QCOMPARE(models, (QStringList{"first-model", "second-model"}));
        QTRY_COMPARE(logLines(dialog).size(), 4);
        // The mode line is written once at the start, so it keeps the first model although the
        // second batch used the other.
        QCOMPARE(logLines(dialog).at(1), QStringLiteral("翻译模式：OpenAI（first-model）"));
    }

    void closingWhileRunningWritesNothing_data()
    {
        QTest::addColumn<int>("holdAt"); // the chat request under way when the dialog goes
        QTest::addColumn<QString>("how"); // "close" (deleted on close), "hide" (closed, kept) or "delete"
        // Each jar has three keys and causes one request, so request 1 belongs to the first jar
        // and request 2 to the last.
        QTest::newRow("closed during the first of two jars") << 1 << "close";
        QTest::newRow("closed during the last request") << 2 << "close";
        QTest::newRow("destroyed during the last request") << 2 << "delete";
        QTest::newRow("closed and kept during the last request") << 2 << "hide";
    }

    void closingWhileRunningWritesNothing()
    {
        QFETCH(int, holdAt);
        QFETCH(QString, how);
        useChat(QStringLiteral("m"));
        writeFile("a.jar", langJar("a", 3));
        writeFile("b.jar", langJar("b", 3));
        QSemaphore arrived;
        const auto served = serveChat(holdAt, &arrived);
        // On the heap, because the "close" rows let Qt delete the dialog.
        auto* dialog = new ModTranslateDialog(modsDir());
        dialog->setAttribute(Qt::WA_DeleteOnClose, how == QLatin1String("close"));
        watchWorkers(*dialog);
        dialog->show();
        QPointer<ModTranslateDialog> guard(dialog);
        dialog->start();
        QTRY_COMPARE(arrived.available(), 1);

        if (how == QLatin1String("delete"))
            delete dialog;
        else
            dialog->close();
        // Deletion on close is deferred to the event loop, which the polling runs. The gate opens
        // only afterwards, so the worker finishes with the dialog already gone.
        if (how != QLatin1String("hide"))
            QTRY_VERIFY(guard.isNull());
        m_gate.release();
        QTRY_VERIFY(workersDone());
        // The run's last reports reach no dialog, or the one that was only hidden.
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type, since the plain call above does not reliably
        // deliver them outside an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // With holdAt = 1 this proves that the second jar was never requested after the close.
        // With 2, the check below shows that even a run whose last answer came in writes no pack.
        QCOMPARE(served->load(), holdAt);
        QCOMPARE(QDir(packsDir()).entryList(QDir::Files), QStringList());
        if (how == QLatin1String("hide")) {
            // The hidden dialog still receives the end of the run: it logs the cancellation and
            // can be started again. It has no parent, so the test deletes it.
            QTRY_COMPARE(logLines(*dialog).last(), QStringLiteral("已取消"));
            QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("translateStart"))->isEnabled());
            delete dialog;
        }
    }
};

// Creates the QApplication that widgets need, then runs the private slots, with init() and
// cleanup() around each test and each data row.
QTEST_MAIN(ModTranslateDialogTest)
#include "tst_modtranslatedialog.moc"

/*
 * Takes offerFabricForVanilla through its questions and a full install: a rig of local servers
 * supplies the files, BoxAnswers replies to the message boxes, and a temporary game directory
 * receives the result. The rig serves the whole class, while directory and settings are renewed
 * for every row. An outcome is judged by the return value, the id to launch, the texts shown and
 * the settings on disk. Rig, version manager and thread pool outlive a single test, so cleanup has
 * to undo faults and wait for idle.
 */
#include "BoxAnswers.h"
#include "GameRig.h"
#include "TempGameDir.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadCenter.h"
#include "mods/FabricOffer.h"
#include "versions/VersionManager.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

const QString kFabricId = QStringLiteral("1.20.4-fabric-0.15.11");
const QString kLoaderJar = QStringLiteral("libraries/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar");
const QString kInstall = QStringLiteral("安装 Fabric 并启动");
const QString kVanilla = QStringLiteral("仍然启动原版");
const QString kCancel = QStringLiteral("取消");

// Reads the file rather than Config::instance(), so a change that was made in memory but not saved
// is noticed. A file that cannot be opened gives an empty object, whose fields then compare as
// empty strings.
QJsonObject savedConfig()
{
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Which part of the rig misbehaves during an offer.
enum class Trouble { None, BrokenLibrary };

} // namespace

class FabricOfferTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<GameRig> m_rig;
    std::unique_ptr<TempGameDir> m_game;

    // Writes the names as given, whatever their ending, so that rows can mix mods with other
    // files. An empty list writes nothing.
    void putMods(const QStringList& files)
    {
        for (const QString& file : files)
            QVERIFY(!m_game->writeFile(QStringLiteral("mods/") + file, "PK\x05\x06").isEmpty());
    }

private slots:
    void initTestCase()
    {
        m_rig = std::make_unique<GameRig>();
        QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
        m_rig->applyEndpoints();
    }

    void init()
    {
        // The new directory is made before the previous one is deleted. By then cleanup has waited
        // for background work, so nothing still writes to the old path.
        m_game = std::make_unique<TempGameDir>();
        Config& config = Config::instance();
        config = Config();
        config.gameDir = m_game->path();
        config.threads = 4;
        config.lastVersion = QStringLiteral("1.20.4");
        // Saved at once, because the tests compare the file: after an offer that installs nothing,
        // it must still say "1.20.4" and no loader.
        QVERIFY(config.save());
    }

    void cleanup()
    {
        // Runs even when a check has left the test early, so a broken or throttled jar does not
        // carry over to the next row.
        m_rig->restoreFile(kLoaderJar);
        QThreadPool::globalInstance()->waitForDone();
        // Waiting for the pool blocks this thread, while this line runs the event loop, which the
        // manager may need to finish its install and become idle.
        QTRY_VERIFY_WITH_TIMEOUT(!VersionManager::instance().isBusy(), 30000);
    }

    // Each case runs twice, with and without the out-argument.
    void offers_data()
    {
        QTest::addColumn<QString>("versionId");
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("launchId");
        QTest::addColumn<QStringList>("boxTexts"); // one text each box must show, in order

        const QString question = QStringLiteral("当前启动的是原版 1.20.4，mods 目录里 1 个模组一个都不会生效。");
        // The column holds an int, since an enum of this file would first have to be registered as
        // a metatype.
        const int none = int(Trouble::None);
        QTest::newRow("a loader's version") << kFabricId << QStringList{"sodium.jar"} << none << QStringList() << true
                                            << kFabricId << QStringList();
        QTest::newRow("no mods folder") << "1.20.4" << QStringList() << none << QStringList() << true << "1.20.4"
                                        << QStringList();
        // Only names ending in ".jar" or ".jar.disabled" count as mods. None of these do, so no
        // question appears.
        QTest::newRow("other files only") << "1.20.4" << QStringList{"notes.txt", "pack.zip", "old.jar.bak"} << none
                                          << QStringList() << true << "1.20.4" << QStringList();
        // The two switched-off jars count and the text file does not, hence 2 in the question.
        QTest::newRow("switched-off mods count")
            << "1.20.4" << QStringList{"a.jar.disabled", "b.jar.disabled", "notes.txt"} << none
            << QStringList{kVanilla} << true << "1.20.4"
            << QStringList{QStringLiteral("当前启动的是原版 1.20.4，mods 目录里 2 个模组一个都不会生效。")};
        // An empty answer stands for closing the box. The result is false, yet the id is still set
        // to the version asked for.
        QTest::newRow("question closed") << "1.20.4" << QStringList{"sodium.jar"} << none << QStringList{""} << false
                                         << "1.20.4" << QStringList{question};
        QTest::newRow("question cancelled") << "1.20.4" << QStringList{"sodium.jar"} << none << QStringList{kCancel}
                                            << false << "1.20.4" << QStringList{question};
        // Agreeing to install leads to a second box when no loader exists for the version; there
        // the player can still start vanilla, which gives true with the id unchanged.
        QTest::newRow("snapshot without a loader, vanilla after all")
            << "24w14a" << QStringList{"sodium.jar"} << none << QStringList{kInstall, kVanilla} << true << "24w14a"
            << QStringList{"24w14a", QStringLiteral("Fabric 还没有发布 24w14a 的加载器。")};
        QTest::newRow("snapshot without a loader, cancelled")
            << "24w14a" << QStringList{"sodium.jar"} << none << QStringList{kInstall, kCancel} << false << "24w14a"
            << QStringList{"24w14a", QStringLiteral("Fabric 还没有发布 24w14a 的加载器。")};
        QTest::newRow("install succeeds") << "1.20.4" << QStringList{"sodium.jar"} << none << QStringList{kInstall}
                                          << true << kFabricId << QStringList{question};
        // The jar answers 404, so the install fails midway and the second box must name the file
        // concerned.
        QTest::newRow("install fails, vanilla after all")
            << "1.20.4" << QStringList{"sodium.jar"} << int(Trouble::BrokenLibrary) << QStringList{kInstall, kVanilla}
            << true << "1.20.4" << QStringList{question, QStringLiteral("fabric-loader")};
        QTest::newRow("install fails, cancelled")
            << "1.20.4" << QStringList{"sodium.jar"} << int(Trouble::BrokenLibrary) << QStringList{kInstall, kCancel}
            << false << "1.20.4" << QStringList{question, QStringLiteral("fabric-loader")};
    }
    void offers()
    {
        QFETCH(QString, versionId);
        QFETCH(QStringList, mods);
        QFETCH(int, trouble);
        QFETCH(QStringList, answers);
        QFETCH(bool, result);
        QFETCH(QString, launchId);
        QFETCH(QStringList, boxTexts);
        putMods(mods);
        if (Trouble(trouble) == Trouble::BrokenLibrary)
            m_rig->breakFile(kLoaderJar, 404);

        for (const bool withOut : {true, false}) {
            // The first pass may have installed Fabric. Removing its version file makes the second
            // pass install again and keeps the existence check below meaningful.
            QFile::remove(m_game->filePath(QStringLiteral("versions/%1/%1.json").arg(kFabricId)));
            // Must exist before the call, which does not return until its boxes have been
            // answered.
            BoxAnswers boxes(answers);
            QString chosen = QStringLiteral("untouched");
            QCOMPARE(offerFabricForVanilla(nullptr, versionId, withOut ? &chosen : nullptr), result);
            // Together these two checks mean that each prepared answer was used and no further box
            // appeared.
            QCOMPARE(boxes.unanswered, 0);
            QCOMPARE(boxes.texts.size(), answers.size());
            for (int i = 0; i < boxTexts.size(); ++i)
                QVERIFY2(boxes.texts.at(i).contains(boxTexts.at(i)), qPrintable(boxes.texts.at(i)));
            if (withOut)
                QCOMPARE(chosen, launchId);

            // The row that starts from a Fabric version also ends with that id, but installs
            // nothing, so its settings must stay as they were.
            const bool installed = launchId == kFabricId && versionId != kFabricId;
            if (installed)
                QVERIFY(QFile::exists(m_game->filePath(QStringLiteral("versions/%1/%1.json").arg(kFabricId))));
            const QJsonObject saved = savedConfig();
            QCOMPARE(saved.value("lastVersion").toString(), installed ? kFabricId : QStringLiteral("1.20.4"));
            QCOMPARE(saved.value("lastLoader").toString(), installed ? QStringLiteral("fabric") : QString());
            QCOMPARE(saved.value("fabricLoader").toString(), installed ? QStringLiteral("0.15.11") : QString());
            // Takes the settings back to vanilla in memory and on disk, so that the pass without
            // the out-argument starts where the first one did.
            if (installed) {
                Config::instance().lastVersion = QStringLiteral("1.20.4");
                Config::instance().lastLoader.clear();
                Config::instance().fabricLoader.clear();
                QVERIFY(Config::instance().save());
            }
        }
    }

    // While the loader list is held back, the GUI thread keeps running its
    // events; the busy dialog then shows the install's stages.
    void busyDialogKeepsTheGuiRunning()
    {
        putMods({QStringLiteral("sodium.jar")});
        TestHttpServer& meta = m_rig->server(QStringLiteral("fabricMeta"));
        TestHttpServer::Route held;
        held.body = R"([{"loader":{"version":"0.15.11"}}])";
        // Holds the loader list back for 1.5 seconds, long enough for the busy dialog to be seen
        // in its first stage.
        held.stallMs = 1500;
        meta.setRoute("/v2/versions/loader/1.20.4", held);
        // Slows the jar so that the download stage lasts and its label can be recorded.
        m_rig->throttleFile(kLoaderJar, 64);

        BoxAnswers boxes({kInstall});
        bool ticked = false;
        QString labelAtTick;
        bool modal = false;
        bool withoutButtons = false;
        QString title;
        boxes.onBusy = [&](QProgressDialog* busy) {
            title = busy->windowTitle();
            modal = busy->windowModality() == Qt::ApplicationModal;
            withoutButtons = busy->findChildren<QPushButton*>().isEmpty();
            // The callback can run more than once. The placeholder text marks the timer as already
            // set, so only one is started.
            if (!ticked && labelAtTick.isEmpty()) {
                labelAtTick = QStringLiteral("waiting");
                // A zero timer fires only when the event loop turns, so "ticked" proves that the
                // GUI thread was not blocked during the wait. With the dialog as context, the
                // timer is dropped if the dialog goes first.
                QTimer::singleShot(0, busy, [&, busy] {
                    ticked = true;
                    labelAtTick = busy->labelText();
                });
            }
        };
        QString chosen;
        const bool ok = offerFabricForVanilla(nullptr, QStringLiteral("1.20.4"), &chosen);
        // Undone before the first check, because a failing QVERIFY leaves the function at once,
        // and cleanup restores the jar but not this route.
        held.stallMs = 0;
        meta.setRoute("/v2/versions/loader/1.20.4", held);
        m_rig->restoreFile(kLoaderJar);
        QVERIFY(ok);
        QCOMPARE(chosen, kFabricId);
        QVERIFY(ticked);
        QCOMPARE(labelAtTick, QStringLiteral("正在获取 1.20.4 的 Fabric 版本…"));
        QCOMPARE(title, QStringLiteral("安装 Fabric"));
        QVERIFY(modal);
        QVERIFY(withoutButtons);
        QVERIFY2(boxes.busyLabels.contains(QStringLiteral("正在下载 Fabric 运行库…")),
                 qPrintable(boxes.busyLabels.join(" | ")));
        // A finished dialog may still exist while it awaits deletion, but it must no longer be
        // visible.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QProgressDialog*>(window) || !window->isVisible());
    }

    // A version manager busy with another install refuses at once: the offer
    // shows the refusal and does not wait for an end that never comes.
    void busyManagerRefuses()
    {
        putMods({QStringLiteral("sodium.jar")});
        const QString client = QStringLiteral("versions/1.12.2/1.12.2.jar");
        // Slows the client jar so that the 1.12.2 install is still running when the offer is made.
        m_rig->throttleFile(client, 256);
        VersionManager& versions = VersionManager::instance();
        QSignalSpy vanillaDone(&versions, &VersionManager::installFinished);
        versions.installVanilla(QStringLiteral("1.12.2"));
        QVERIFY(versions.isBusy());

        // The first answer accepts the install, the second closes the refusal that follows.
        BoxAnswers boxes({kInstall, kCancel});
        QString chosen;
        QVERIFY(!offerFabricForVanilla(nullptr, QStringLiteral("1.20.4"), &chosen));
        QCOMPARE(chosen, QStringLiteral("1.20.4"));
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY2(boxes.texts.at(1).contains(QStringLiteral("已有安装任务正在进行")), qPrintable(boxes.texts.at(1)));
        // The refused install must leave no trace in the saved settings.
        QCOMPARE(savedConfig().value("lastLoader").toString(), QString());

        // Whether its download batch has begun or not, the other install ends soon.
        m_rig->restoreFile(client);
        DownloadCenter::instance().cancelAll();
        QVERIFY(vanillaDone.wait(30000));
        // The signal's second argument is the version id, which shows that the install that ended
        // is the 1.12.2 one and not one begun by the offer.
        QCOMPARE(vanillaDone.last().at(1).toString(), QStringLiteral("1.12.2"));
    }
};

QTEST_MAIN(FabricOfferTest)
#include "tst_fabricoffer.moc"

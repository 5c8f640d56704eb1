#include "GameRig.h"

#include "app/Endpoints.h"
#include "download/NetDownload.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString sha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

class GameRigTest : public QObject
{
    Q_OBJECT

private:
    GameRig* m_rig = nullptr;
    QNetworkAccessManager m_network;

    QByteArray fetch(const QString& url)
    {
        QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return QByteArray("<timeout>");
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray("<error>");
        reply->deleteLater();
        return body;
    }

    // A download object of a version JSON ("url", "sha1", "size") is served with exactly those bytes.
    void checkDownload(const QJsonObject& download, const QString& what)
    {
        const QByteArray body = fetch(download.value("url").toString());
        QVERIFY2(sha1Hex(body) == download.value("sha1").toString(), qPrintable(what));
        QVERIFY2(body.size() == download.value("size").toInt(), qPrintable(what));
    }

private slots:
    void initTestCase()
    {
        m_rig = new GameRig;
        QVERIFY2(m_rig->isReady(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { delete m_rig; }

    void catalogueAndVersionFilesAreConsistent()
    {
        const QJsonObject catalogue =
            QJsonDocument::fromJson(fetch(m_rig->base("gameMeta") + "/mc/game/version_manifest_v2.json")).object();
        QCOMPARE(fetch(m_rig->base("bmclapi") + "/mc/game/version_manifest_v2.json"), m_rig->catalogueBytes());
        const QJsonArray versions = catalogue.value("versions").toArray();
        QCOMPARE(versions.size(), 6);
        for (const QJsonValue& value : versions) {
            const QJsonObject entry = value.toObject();
            const QString id = entry.value("id").toString();
            const QByteArray bytes = fetch(entry.value("url").toString());
            QCOMPARE(sha1Hex(bytes), entry.value("sha1").toString());
            QCOMPARE(fetch(m_rig->base("bmclapi") + "/version/" + id + "/json"), bytes);

            const QJsonObject json = QJsonDocument::fromJson(bytes).object();
            QCOMPARE(json.value("id").toString(), id);
            checkDownload(json.value("downloads").toObject().value("client").toObject(), id + " client");
            checkDownload(json.value("assetIndex").toObject(), id + " index");
            checkDownload(json.value("logging").toObject().value("client").toObject().value("file").toObject(),
                          id + " logging");
            for (const QJsonValue& library : json.value("libraries").toArray()) {
                const QJsonObject downloads = library.toObject().value("downloads").toObject();
                if (downloads.contains("artifact"))
                    checkDownload(downloads.value("artifact").toObject(), library.toObject().value("name").toString());
                const QJsonObject classifiers = downloads.value("classifiers").toObject();
                for (const QString& name : classifiers.keys())
                    checkDownload(classifiers.value(name).toObject(), name);
            }
        }
    }

    void installedFilesAreServed()
    {
        const QStringList files = m_rig->installedFiles("1.20.4");
        QVERIFY(files.contains("versions/1.20.4/1.20.4.jar"));
        QVERIFY(files.contains("libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar"));
        QCOMPARE(m_rig->assetHashes().size(), 5);
        for (const QString& hash : m_rig->assetHashes()) {
            const QString path = "assets/objects/" + hash.left(2) + "/" + hash;
            QVERIFY(files.contains(path));
            QCOMPARE(fetch(m_rig->base("gameAssets") + "/" + hash.left(2) + "/" + hash), m_rig->expectedContent(path));
            QCOMPARE(fetch(m_rig->base("bmclapi") + "/assets/" + hash.left(2) + "/" + hash),
                     m_rig->expectedContent(path));
        }
        for (const QString& file : files)
            QVERIFY2(!m_rig->expectedContent(file).isEmpty(), qPrintable(file));
    }

    // The download engine sends library and asset downloads to the mirror first: the rig serves those forms.
    void mirrorFormsOfDownloadsAreServed()
    {
        m_rig->applyEndpoints();
        const QJsonObject json = m_rig->versionJson("1.20.4");
        QStringList urls;
        for (const QJsonValue& library : json.value("libraries").toArray())
            urls << library.toObject().value("downloads").toObject().value("artifact").toObject().value("url").toString();
        for (const QString& hash : m_rig->assetHashes())
            urls << m_rig->base("gameAssets") + "/" + hash.left(2) + "/" + hash;
        for (const QString& url : urls) {
            const QList<QUrl> candidates = net::candidateUrls(QUrl(url), true);
            QCOMPARE(candidates.size(), 2);
            QVERIFY2(candidates.first().toString().startsWith(m_rig->base("bmclapi")), qPrintable(url));
            QCOMPARE(fetch(candidates.first().toString()), fetch(url));
        }
        Endpoints::reset();
    }

    void brokenFilesAnswerTheirStatus()
    {
        const QString path = "libraries/com/mojang/rigutil/1.0/rigutil-1.0.jar";
        const QString url = m_rig->base("gameLibraries") + "/com/mojang/rigutil/1.0/rigutil-1.0.jar";
        m_rig->clearRequests();
        m_rig->breakFile(path, 404);
        QCOMPARE(fetch(url), QByteArray("<error>"));
        QCOMPARE(fetch(m_rig->base("bmclapi") + "/maven/com/mojang/rigutil/1.0/rigutil-1.0.jar"), QByteArray("<error>"));
        m_rig->restoreFile(path);
        QCOMPARE(fetch(url), m_rig->expectedContent(path));
        QCOMPARE(m_rig->requestCount(path), 3);
    }

    void endpointsFile()
    {
        QTemporaryDir dir;
        QVERIFY(m_rig->writeEndpointsFile(dir.filePath("endpoints.json")));
        QFile file(dir.filePath("endpoints.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (const QString& key : GameRig::endpointKeys())
            QCOMPARE(table.value(key).toString(), m_rig->base(key));
    }

    void fakeGameModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("exit0") << "exit0" << 0;
        QTest::newRow("exit1") << "exit1" << 1;
        QTest::newRow("crash") << "crash" << 255;
        QTest::newRow("wait") << "wait" << -1;
    }
    void fakeGameModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QTemporaryDir gameDir;
        QProcess game;
        game.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&game, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        game.start(QStandardPaths::findExecutable("java"),
                   {"-Djava.library.path=" + m_rig->nativesFolder(), "-cp", m_rig->clientJarPath(),
                    "net.minecraft.client.main.Main", "--gameDir", gameDir.path(), "--accessToken", "s3cr3t-token",
                    "--rigMode", mode});
        QByteArray log;
        if (exitCode < 0) {
            QTRY_VERIFY_WITH_TIMEOUT((log += game.readAll()).contains("Waiting until stopped"), 30000);
            QCOMPARE(game.state(), QProcess::Running);
            game.kill();
        }
        if (finished.isEmpty())
            QVERIFY(finished.wait(30000));
        log += game.readAll();
        QVERIFY2(log.contains("Backend library: LWJGL version 3.3.3"), log.constData());
        QVERIFY2(log.contains("Native library answered 42"), log.constData());
        if (exitCode >= 0)
            QCOMPARE(game.exitCode(), exitCode);

        QFile args(gameDir.filePath("rig-args.txt"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QByteArray recorded = args.readAll();
        QVERIFY(recorded.contains("--accessToken\n***\n"));
        QVERIFY(!recorded.contains("s3cr3t"));
        QCOMPARE(QDir(gameDir.filePath("crash-reports")).entryList(QDir::Files).size(), mode == "crash" ? 1 : 0);
    }

    void fakeGameNeedsItsNatives()
    {
        QTemporaryDir gameDir;
        QProcess game;
        game.start(QStandardPaths::findExecutable("java"),
                   {"-Djava.library.path=" + gameDir.path(), "-cp", m_rig->clientJarPath(),
                    "net.minecraft.client.main.Main", "--gameDir", gameDir.path()});
        QVERIFY(game.waitForFinished(30000));
        QCOMPARE(game.exitCode(), 3);
    }
};

QTEST_GUILESS_MAIN(GameRigTest)
#include "tst_gamerig.moc"

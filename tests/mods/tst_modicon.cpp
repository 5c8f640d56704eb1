/*
 * Tests how ModManager obtains icons: from its table in memory, from the disk cache, or over the
 * network, and what it refuses. Each test runs against a fresh ModService with a local test
 * server, and watches iconReady together with the request count and the cache file. A cached icon
 * is announced before requestIcon returns, whereas a download needs the event loop, so the tests
 * tell the sources apart by whether they have to wait.
 */
#include "ModService.h"

#include "app/Config.h"
#include "mods/ModManager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class ModIconTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModService> m_env;

    QString url(const QString& path) const { return m_env->server.url(path); }

    // Waits until the manager's icon download has ended, whatever its outcome.
    static bool waitForReply(ModManager& manager)
    {
        auto* network = manager.findChild<QNetworkAccessManager*>();
        // The spy starts after the request was made. That works because the reply finishes through
        // the event loop, so the caller must not run the loop between requestIcon and this call.
        QSignalSpy finished(network, &QNetworkAccessManager::finished);
        return finished.wait();
    }

private slots:
    void initTestCase() { registerModMetaTypes(); }

    void init()
    {
        m_env.reset(new ModService);
        m_env->fake.serveFile(QStringLiteral("/icons/wide.png"), png(200, 100));
    }

    void cleanup()
    {
        // Destroys the old service before init builds the next one. The reset in init alone would
        // construct the new one while the old one still existed.
        m_env.reset();
    }

    void tableDiskAndNetwork()
    {
        const QString wide = url(QStringLiteral("/icons/wide.png"));
        ModManager manager;
        QSignalSpy ready(&manager, &ModManager::iconReady);
        manager.requestIcon(wide);
        QVERIFY(ready.wait());
        QCOMPARE(m_env->server.requestCount("/icons/wide.png"), 1);
        const QPixmap first = ready.first().at(1).value<QPixmap>();
        // 200 x 100 is scaled by 96 / 100, which gives 192 x 96.
        QCOMPARE(first.size(), QSize(192, 96)); // the shorter side becomes 96
        QVERIFY(QFileInfo(manager.iconCachePath(wide)).isFile());
        QVERIFY(manager.iconCachePath(wide).endsWith(".img"));
        QVERIFY(!QImage(manager.iconCachePath(wide)).isNull());

        manager.requestIcon(wide); // from the table, before the call returns
        // No wait here: the count must already have risen when the call returns.
        QCOMPARE(ready.count(), 2);

        // This empties the table but leaves the file on disk, so the next request has to read the
        // file. The request count staying at 1 proves that.
        manager.clearIconCache();
        manager.requestIcon(wide); // from the disk cache, without a request
        QCOMPARE(ready.count(), 3);
        QCOMPARE(m_env->server.requestCount("/icons/wide.png"), 1);
        QCOMPARE(ready.last().at(1).value<QPixmap>().size(), QSize(192, 96));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("over 2 MiB, announced") << "/icons/big.png" << QByteArray(3 * 1024 * 1024, 'x') << true;
        // Without an announced length the size cannot be refused up front; the limit has to take
        // effect while the data arrives.
        QTest::newRow("over 2 MiB, unannounced") << "/icons/big.png" << QByteArray(3 * 1024 * 1024, 'x') << false;
        // The file is small in bytes, so the byte limit does not catch it; the width of 4000 has
        // to be the reason for refusal.
        QTest::newRow("header over 2048 pixels") << "/icons/huge.png" << png(4000, 8) << true;
        QTest::newRow("not an image") << "/icons/text.png" << QByteArray("hello") << true;
        QTest::newRow("error status") << "/icons/missing.png" << QByteArray() << true;
    }
    void refused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, announceLength);
        // An empty body means that no route is set, which leaves the path unknown to the server
        // and produces the error row.
        if (!body.isEmpty()) {
            TestHttpServer::Route route;
            route.body = body;
            route.omitContentLength = !announceLength;
            m_env->server.setRoute(path.toUtf8(), route);
        }
        ModManager manager;
        QSignalSpy ready(&manager, &ModManager::iconReady);
        manager.requestIcon(url(path));
        QVERIFY(waitForReply(manager));
        // Lets events still queued after the reply run, so a late iconReady would be counted
        // below.
        QCoreApplication::processEvents();
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFileInfo::exists(manager.iconCachePath(url(path))));
    }

    void plainHttpElsewhereIsNotFetched()
    {
        ModManager manager;
        QSignalSpy ready(&manager, &ModManager::iconReady);
        const QString address = QStringLiteral("http://example.com/icon.png");
        manager.requestIcon(address);
        QCOMPARE(ready.count(), 0);
        // Replies are children of the network manager beneath the ModManager, so finding none
        // shows that no request was started.
        QVERIFY(manager.findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(!QFileInfo::exists(manager.iconCachePath(address)));
    }

    void oversizedCacheFileIsIgnored()
    {
        const QString wide = url(QStringLiteral("/icons/wide.png"));
        ModManager manager;
        // writeFile takes a path relative to the service's directory, so that directory and the
        // slash after it are cut from the cache path. The file must exist before the request is
        // made.
        m_env->dir.writeFile(manager.iconCachePath(wide).mid(m_env->dir.path().size() + 1), QByteArray(3 * 1024 * 1024, 'x'));
        QSignalSpy ready(&manager, &ModManager::iconReady);
        manager.requestIcon(wide);
        // A usable cache file would have been announced by now. The signal comes only after the
        // wait, from the single download counted below.
        QCOMPARE(ready.count(), 0);
        QVERIFY(ready.wait());
        QCOMPARE(m_env->server.requestCount("/icons/wide.png"), 1);
    }
};

// Pixmaps need a GUI application, so a GUI-less main would not do here.
QTEST_MAIN(ModIconTest)
#include "tst_modicon.moc"

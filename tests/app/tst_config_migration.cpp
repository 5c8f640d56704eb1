#include "app/Config.h"

#include "FileMode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The first-run takeover of a former product's settings file.
class ConfigMigrationTest : public QObject
{
    Q_OBJECT

private:
    // A tree root/l3/l2/l1/Varn: the configuration folder four levels deep.
    QString folder() const { return m_root->filePath("l3/l2/l1/Varn"); }

    QString plant(const QString& relative, const QByteArray& name)
    {
        const QString path = m_root->filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("{\"playerName\": \"" + name + "\"}");
        file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    QString migratedName()
    {
        Config c;
        c.load(folder() + "/config.json");
        return c.playerName;
    }

    std::unique_ptr<QTemporaryDir> m_root;

private slots:
    void init()
    {
        m_root.reset(new QTemporaryDir);
        QDir().mkpath(folder());
    }

    void takesNestedFolderTwoLevelsUp()
    {
        plant("l3/l2/DoskLauncher/DoskLauncher/config.json", "Nested");
        QVERIFY(migrateFormerConfig(folder()));
        QCOMPARE(migratedName(), QString("Nested"));
        QCOMPARE(fileMode(folder() + "/config.json"), 0600);
    }

    // Levels: l3/l2/l1/Varn is level 0, l3/l2/l1 level 1, l3/l2 level 2, l3 level 3.
    void order_data()
    {
        QTest::addColumn<QStringList>("planted");
        QTest::addColumn<QString>("winner");
        QTest::newRow("Dosk before Vok at one level")
            << QStringList{"l3/l2/VokLauncher/config.json", "l3/l2/DoskLauncher/config.json"}
            << "l3/l2/DoskLauncher/config.json";
        QTest::newRow("nearer level wins over the older name")
            << QStringList{"l3/l2/DoskLauncher/config.json", "l3/l2/l1/VokLauncher/config.json"}
            << "l3/l2/l1/VokLauncher/config.json";
        QTest::newRow("flat before nested of one name")
            << QStringList{"l3/l2/DoskLauncher/DoskLauncher/config.json", "l3/l2/DoskLauncher/config.json"}
            << "l3/l2/DoskLauncher/config.json";
        QTest::newRow("nested Dosk before flat Vok")
            << QStringList{"l3/l2/VokLauncher/config.json", "l3/l2/DoskLauncher/DoskLauncher/config.json"}
            << "l3/l2/DoskLauncher/DoskLauncher/config.json";
        QTest::newRow("level 0 is the folder itself")
            << QStringList{"l3/l2/l1/Varn/VokLauncher/config.json", "l3/l2/l1/DoskLauncher/config.json"}
            << "l3/l2/l1/Varn/VokLauncher/config.json";
        QTest::newRow("level 3 is still searched") << QStringList{"l3/VokLauncher/VokLauncher/config.json"}
                                                   << "l3/VokLauncher/VokLauncher/config.json";
    }

    void order()
    {
        QFETCH(QStringList, planted);
        QFETCH(QString, winner);
        for (const QString& p : planted)
            QVERIFY(!plant(p, p.toUtf8()).isEmpty());
        QVERIFY(migrateFormerConfig(folder()));
        QCOMPARE(migratedName(), winner);
    }

    void nothingFound()
    {
        plant("DoskLauncher/config.json", "TooFar"); // four levels up
        QVERIFY(!migrateFormerConfig(folder()));
        QVERIFY(!QFile::exists(folder() + "/config.json"));
    }

    void untrustedCandidatesArePassedOver()
    {
        // A link and a group-writable file come first in the order; the private file further on wins.
        const QString target = plant("elsewhere/config.json", "Linked");
        QDir().mkpath(m_root->filePath("l3/l2/l1/DoskLauncher"));
        QVERIFY(QFile::link(target, m_root->filePath("l3/l2/l1/DoskLauncher/config.json")));
        const QString shared = plant("l3/l2/l1/VokLauncher/config.json", "Shared");
        QVERIFY(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup));
        const QString worldWritable = plant("l3/l2/DoskLauncher/config.json", "World");
        QVERIFY(QFile::setPermissions(worldWritable, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadOther | QFileDevice::WriteOther));
        plant("l3/l2/VokLauncher/config.json", "Private");
        QVERIFY(migrateFormerConfig(folder()));
        QCOMPARE(migratedName(), QString("Private"));
    }

    void configPathTakesOverOnFirstRun()
    {
        // The real locations: ~/.config/VarnLauncher/VarnLauncher/config.json, with the
        // former product's file two levels up in ~/.config/DoskLauncher/DoskLauncher/.
        QCoreApplication::setOrganizationName("VarnLauncher");
        QCoreApplication::setApplicationName("VarnLauncher");
        const QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QVERIFY(!configHome.isEmpty());
        QDir(configHome + "/VarnLauncher").removeRecursively();
        QDir(configHome + "/DoskLauncher").removeRecursively();
        const QString former = configHome + "/DoskLauncher/DoskLauncher/config.json";
        QDir().mkpath(QFileInfo(former).absolutePath());
        QFile file(former);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"playerName\": \"Former\"}");
        file.close();
        QVERIFY(QFile::setPermissions(former, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

        const QString path = configPath();
        QCOMPARE(path, configHome + "/VarnLauncher/VarnLauncher/config.json");
        Config c;
        c.load(path);
        QCOMPARE(c.playerName, QString("Former"));

        // Once the file exists nothing is copied again.
        QVERIFY(c.save(path));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("{\"playerName\": \"Changed\"}");
        file.close();
        Config again;
        again.load();
        QCOMPARE(again.playerName, QString("Former"));
    }
};

QTEST_GUILESS_MAIN(ConfigMigrationTest)
#include "tst_config_migration.moc"

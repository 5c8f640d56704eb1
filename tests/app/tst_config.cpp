#include "app/Config.h"
#include "app/OfflineUuid.h"
#include "app/SecretStore.h"

#include "FileMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// The members the validation table looks at, by their JSON key.
QVariant member(const Config& c, const QString& key)
{
    const QHash<QString, std::function<QVariant(const Config&)>> members = {
        {"threads", [](const Config& c) { return QVariant(c.threads); }},
        {"minMemory", [](const Config& c) { return QVariant(c.minMemory); }},
        {"maxMemory", [](const Config& c) { return QVariant(c.maxMemory); }},
        {"windowWidth", [](const Config& c) { return QVariant(c.windowWidth); }},
        {"windowHeight", [](const Config& c) { return QVariant(c.windowHeight); }},
        {"backgroundDim", [](const Config& c) { return QVariant(c.backgroundDim); }},
        {"aiBackend", [](const Config& c) { return QVariant(c.aiBackend); }},
        {"freeEngine", [](const Config& c) { return QVariant(c.freeEngine); }},
        {"tabPosition", [](const Config& c) { return QVariant(c.tabPosition); }},
        {"useBmclapi", [](const Config& c) { return QVariant(c.useBmclapi); }},
        {"debugMode", [](const Config& c) { return QVariant(c.debugMode); }},
        {"currentAccount", [](const Config& c) { return QVariant(c.currentAccountIndex); }},
        {"playerName", [](const Config& c) { return QVariant(c.playerName); }},
        {"accounts", [](const Config& c) { return QVariant(c.accounts.size()); }},
        {"aiModel", [](const Config& c) { return QVariant(c.aiModel); }},
        {"gameDir", [](const Config& c) { return QVariant(c.gameDir); }},
    };
    return members.value(key)(c);
}

} // namespace

class ConfigTest : public QObject
{
    Q_OBJECT

private:
    QString path() const { return m_dir->filePath("config.json"); }

    Config loaded(const QByteArray& json)
    {
        writeFile(path(), json);
        Config c;
        c.load(path());
        return c;
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir.reset(new QTemporaryDir); }

    void validation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("threads 0 -> 1") << QByteArray("{\"threads\": 0}") << "threads" << QVariant(1);
        QTest::newRow("threads 500 -> 128") << QByteArray("{\"threads\": 500}") << "threads" << QVariant(128);
        QTest::newRow("threads as text -> default") << QByteArray("{\"threads\": \"64\"}") << "threads" << QVariant(32);
        QTest::newRow("threads not whole -> default") << QByteArray("{\"threads\": 8.5}") << "threads" << QVariant(32);
        QTest::newRow("threads 1e12 -> default") << QByteArray("{\"threads\": 1e12}") << "threads" << QVariant(32);
        QTest::newRow("maxMemory 100 -> 512") << QByteArray("{\"maxMemory\": 100, \"minMemory\": 1024}")
                                             << "maxMemory" << QVariant(512);
        QTest::newRow("minMemory above max -> max") << QByteArray("{\"maxMemory\": 100, \"minMemory\": 1024}")
                                                   << "minMemory" << QVariant(512);
        QTest::newRow("minMemory 100 -> 256") << QByteArray("{\"minMemory\": 100}") << "minMemory" << QVariant(256);
        QTest::newRow("maxMemory 99999 -> 65536") << QByteArray("{\"maxMemory\": 99999}") << "maxMemory"
                                                 << QVariant(65536);
        QTest::newRow("windowWidth 0 -> reset 1280") << QByteArray("{\"windowWidth\": 0}") << "windowWidth"
                                                    << QVariant(1280);
        QTest::newRow("windowWidth 9000 -> reset 1280") << QByteArray("{\"windowWidth\": 9000}") << "windowWidth"
                                                       << QVariant(1280);
        QTest::newRow("windowWidth 640 kept") << QByteArray("{\"windowWidth\": 640}") << "windowWidth"
                                             << QVariant(640);
        QTest::newRow("windowHeight 5000 -> reset 720") << QByteArray("{\"windowHeight\": 5000}") << "windowHeight"
                                                       << QVariant(720);
        QTest::newRow("backgroundDim -5 -> 0") << QByteArray("{\"backgroundDim\": -5}") << "backgroundDim"
                                              << QVariant(0);
        QTest::newRow("backgroundDim 300 -> 100") << QByteArray("{\"backgroundDim\": 300}") << "backgroundDim"
                                                 << QVariant(100);
        QTest::newRow("aiBackend 7 -> 0") << QByteArray("{\"aiBackend\": 7}") << "aiBackend" << QVariant(0);
        QTest::newRow("aiBackend 6 kept") << QByteArray("{\"aiBackend\": 6}") << "aiBackend" << QVariant(6);
        QTest::newRow("freeEngine -1 -> 0") << QByteArray("{\"freeEngine\": -1}") << "freeEngine" << QVariant(0);
        QTest::newRow("tabPosition Left -> top") << QByteArray("{\"tabPosition\": \"Left\"}") << "tabPosition"
                                                << QVariant("top");
        QTest::newRow("tabPosition left kept") << QByteArray("{\"tabPosition\": \"left\"}") << "tabPosition"
                                              << QVariant("left");
        QTest::newRow("useBmclapi 0 -> default true") << QByteArray("{\"useBmclapi\": 0}") << "useBmclapi"
                                                     << QVariant(true);
        QTest::newRow("debugMode true kept") << QByteArray("{\"debugMode\": true}") << "debugMode" << QVariant(true);
        QTest::newRow("aiModel null -> default") << QByteArray("{\"aiModel\": null}") << "aiModel"
                                                << QVariant("gpt-4o-mini");
        QTest::newRow("gameDir missing -> home") << QByteArray("{}") << "gameDir"
                                                << QVariant(QDir::homePath() + "/.minecraft");
        QTest::newRow("gameDir empty -> home") << QByteArray("{\"gameDir\": \"\"}") << "gameDir"
                                              << QVariant(QDir::homePath() + "/.minecraft");
        QTest::newRow("gameDir blank -> home") << QByteArray("{\"gameDir\": \"  \"}") << "gameDir"
                                              << QVariant(QDir::homePath() + "/.minecraft");
        QTest::newRow("gameDir relative -> home") << QByteArray("{\"gameDir\": \"games/mc\"}") << "gameDir"
                                                 << QVariant(QDir::homePath() + "/.minecraft");
        QTest::newRow("gameDir absolute kept") << QByteArray("{\"gameDir\": \"/games/mc\"}") << "gameDir"
                                              << QVariant("/games/mc");
        QTest::newRow("currentAccount 5 of 2 -> 0")
            << QByteArray("{\"accounts\": [{\"name\": \"A\"}, {\"name\": \"B\"}], \"currentAccount\": 5}")
            << "currentAccount" << QVariant(0);
        QTest::newRow("currentAccount 1 of 2 kept")
            << QByteArray("{\"accounts\": [{\"name\": \"A\"}, {\"name\": \"B\"}], \"currentAccount\": 1}")
            << "playerName" << QVariant("B");
        QTest::newRow("blank account dropped")
            << QByteArray("{\"accounts\": [{\"name\": \"   \"}, {\"name\": \"B\"}]}") << "accounts" << QVariant(1);
        QTest::newRow("only playerName -> one account")
            << QByteArray("{\"playerName\": \"Herobrine\"}") << "playerName" << QVariant("Herobrine");
        QTest::newRow("blank playerName -> Steve") << QByteArray("{\"playerName\": \"  \"}") << "playerName"
                                                  << QVariant("Steve");
    }

    void validation()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const Config c = loaded(json);
        QCOMPARE(member(c, key), expected);
        // The account invariants hold after every load.
        QVERIFY(!c.accounts.isEmpty());
        QVERIFY(c.currentAccountIndex >= 0 && c.currentAccountIndex < c.accounts.size());
        QCOMPARE(c.playerName, c.accounts.at(c.currentAccountIndex).name);
    }

    void playerNameBecomesTheFirstAccount()
    {
        const Config c = loaded("{\"playerName\": \"Herobrine\"}");
        QCOMPARE(c.accounts.size(), 1);
        QCOMPARE(c.accounts.first().name, QString("Herobrine"));
        QVERIFY(c.accounts.first().offline);
        QCOMPARE(c.currentAccountIndex, 0);
    }

    void missingFileKeepsDefaults()
    {
        Config c;
        c.load(path());
        QCOMPARE(c.gameDir, QDir::homePath() + "/.minecraft");
        QVERIFY(c.accounts.isEmpty()); // created by the first ensureAccount
        QCOMPARE(c.currentAccount().name, QString("Steve"));
        QVERIFY(!QFile::exists(path()));
    }

    void mapMarks()
    {
        const Config c = loaded("{\"mapMarks\": ["
                                "{\"name\": \"base\", \"x\": -120, \"z\": 4500, \"dim\": -1,"
                                " \"seed\": \"18446744073709551615\", \"done\": true, \"note\": \"n\"},"
                                "{\"name\": \"\", \"seed\": \"1\"},"
                                "{\"name\": \"number seed\", \"seed\": 12345},"
                                "{\"name\": \"negative seed\", \"seed\": \"-1\"},"
                                "{\"name\": \"spaced seed\", \"seed\": \" 7\"}]}");
        QCOMPARE(c.mapMarks.size(), 4);
        const MapMark& m = c.mapMarks.first();
        QCOMPARE(m.name, QString("base"));
        QCOMPARE(m.x, -120);
        QCOMPARE(m.z, 4500);
        QCOMPARE(m.dim, -1);
        QCOMPARE(m.seed, std::numeric_limits<quint64>::max());
        QVERIFY(m.done);
        QCOMPARE(m.note, QString("n"));
        QCOMPARE(c.mapMarks.at(1).seed, quint64(0));
        QCOMPARE(c.mapMarks.at(2).seed, quint64(0));
        QCOMPARE(c.mapMarks.at(3).seed, quint64(0));
    }

    void accountFields()
    {
        const Config c = loaded("{\"accounts\": [{\"name\": \"Ms\", \"uuid\": \"abc\", \"offline\": false,"
                                " \"xuid\": \"x1\", \"expiresAt\": 1767225600123.9, \"skin\": \"/s.png\"},"
                                "{\"name\": \"Off\"}]}");
        QCOMPARE(c.accounts.size(), 2);
        QCOMPARE(c.accounts.at(0).expiresAt, qint64(1767225600123));
        QVERIFY(!c.accounts.at(0).offline);
        QCOMPARE(c.accounts.at(0).xuid, QString("x1"));
        QCOMPARE(c.accounts.at(0).skin, QString("/s.png"));
        QVERIFY(c.accounts.at(1).offline);
        QCOMPARE(c.accounts.at(1).expiresAt, qint64(0));
    }

    void currentUuid()
    {
        Config c;
        c.accounts = {Account{}, Account{}};
        c.accounts[0].name = "Steve";
        c.accounts[1].name = "Alex";
        c.accounts[1].uuid = "  0123456789abcdef0123456789abcdef \n";
        QCOMPARE(c.currentUuid(), QString("5627dd98-e6be-3c21-a8a8-e92344183641"));
        c.currentAccountIndex = 1;
        QCOMPARE(c.currentUuid(), QString("0123456789abcdef0123456789abcdef"));
    }

    void ensureAccount()
    {
        Config c;
        c.playerName = "  Notch ";
        c.currentAccountIndex = -3;
        c.ensureAccount();
        QCOMPARE(c.accounts.size(), 1);
        QCOMPARE(c.accounts.first().name, QString("Notch"));
        QCOMPARE(c.currentAccountIndex, 0);
        c.accounts.first().name = " ";
        QCOMPARE(c.currentAccount().name, QString("Steve"));
    }

    void savedFileFormat()
    {
        Config c;
        c.load(path());
        Account ms;
        ms.name = "Ms";
        ms.offline = false;
        ms.accessToken = "access-secret";
        ms.refreshToken = "refresh-secret";
        ms.expiresAt = 1767225600123;
        c.accounts = {ms};
        c.aiKey = "sk-secret";
        MapMark mark;
        mark.name = "far";
        mark.seed = std::numeric_limits<quint64>::max();
        c.mapMarks = {mark};
        QVERIFY(c.save(path()));

        const QByteArray text = readFile(path());
        QVERIFY(!text.contains("access-secret"));
        QVERIFY(!text.contains("refresh-secret"));
        QVERIFY(!text.contains("sk-secret"));
        QVERIFY(text.contains("\n    \"accentColor\": \"#1D5BD6\",\n"));
        QVERIFY(text.contains("\"seed\": \"18446744073709551615\""));
        QCOMPARE(fileMode(path()), 0600);
        QCOMPARE(fileMode(m_dir->filePath("secret.key")), 0600);

        const QJsonObject o = readObject(path());
        QCOMPARE(o.size(), 44);
        QStringList keysInFile;
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith("    \"") && !line.startsWith("     "))
                keysInFile << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
        }
        QStringList sorted = keysInFile;
        sorted.sort();
        QCOMPARE(keysInFile, sorted);
        QCOMPARE(keysInFile.size(), 44);
        const QJsonObject account = o.value("accounts").toArray().first().toObject();
        QCOMPARE(account.size(), 8);
        QVERIFY(SecretStore::isProtected(account.value("accessToken").toString()));
        QVERIFY(SecretStore::isProtected(account.value("refreshToken").toString()));
        QVERIFY(SecretStore::isProtected(o.value("aiKey").toString()));
        QCOMPARE(account.value("expiresAt").toDouble(), 1767225600123.0);
        QCOMPARE(o.value("mapMarks").toArray().first().toObject().size(), 7);
        QCOMPARE(o.value("playerName").toString(), QString("Ms"));

        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2); // config.json + secret key
    }

    void roundTrip()
    {
        Config c;
        c.load(path());
        c.threads = 64;
        c.useBmclapi = false;
        c.extraJvmArgs = "-XX:+UseG1GC";
        c.tabPosition = "left";
        c.accounts = {Account{}, Account{}};
        c.accounts[0].name = "A";
        c.accounts[1].name = "B";
        c.accounts[1].accessToken = "tok";
        c.currentAccountIndex = 1;
        QVERIFY(c.save(path()));

        Config back;
        back.load(path());
        QCOMPARE(back.threads, 64);
        QVERIFY(!back.useBmclapi);
        QCOMPARE(back.extraJvmArgs, QString("-XX:+UseG1GC"));
        QCOMPARE(back.tabPosition, QString("left"));
        QCOMPARE(back.currentAccount().name, QString("B"));
        QCOMPARE(back.currentAccount().accessToken, QString("tok"));
        QCOMPARE(back.playerName, QString("B"));
    }

    // A value set for the run is read by everyone but never saved; a change the
    // player makes afterwards is saved as usual.
    void runValuesStayOutOfTheFile()
    {
        writeFile(path(), R"({"threads": 20, "gameDir": "/games/mine"})");
        Config c;
        c.load(path());
        c.setForRun(&Config::threads, 8);
        c.setForRun(&Config::gameDir, QStringLiteral("/tmp/scan-me"));
        c.setForRun(&Config::threads, 9);
        QCOMPARE(c.threads, 9);
        QCOMPARE(c.gameDir, QString("/tmp/scan-me"));
        c.maxMemory = 6144;
        QVERIFY(c.save(path()));
        QCOMPARE(readObject(path()).value("threads").toInt(), 20);
        QCOMPARE(readObject(path()).value("gameDir").toString(), QString("/games/mine"));
        QCOMPARE(readObject(path()).value("maxMemory").toInt(), 6144);
        QCOMPARE(c.threads, 9);

        c.threads = 48;
        QVERIFY(c.save(path()));
        QCOMPARE(readObject(path()).value("threads").toInt(), 48);
        QCOMPARE(readObject(path()).value("gameDir").toString(), QString("/games/mine"));
    }

    void everyKeySurvivesLoadAndSave()
    {
        // Every scalar key with a value other than its default.
        const QJsonObject input{
            {"gameDir", "/games/mc"}, {"javaPath", "/opt/java/bin/java"}, {"minMemory", 1024},
            {"maxMemory", 8192}, {"threads", 16}, {"useBmclapi", false}, {"closeOnLaunch", true},
            {"playerName", "Alex"}, {"currentAccount", 0}, {"lastVersion", "1.21.4"}, {"lastLoader", "fabric"},
            {"fabricLoader", "0.16.9"}, {"autoJava", false}, {"simplifiedUi", false}, {"animations", false},
            {"shadows", false}, {"splashAnim", false}, {"showNews", false}, {"newsTranslate", true},
            {"aiBackend", 3}, {"freeEngine", 2}, {"aiBase", "base"}, {"aiTranslate", true},
            {"aiEndpoint", "http://127.0.0.1:9/v1/chat/completions"}, {"aiModel", "m"}, {"aiKey", "k"},
            {"accentColor", "#112233"}, {"tabPosition", "left"}, {"navBlur", false}, {"backgroundImage", "/bg.png"},
            {"backgroundDim", 10}, {"renderer", "vulkan"}, {"signalServer", "http://127.0.0.1:8"},
            {"msClientId", "cid"}, {"downloadDir", "/dl"}, {"debugMode", true}, {"lanBackend", "terracotta"},
            {"windowWidth", 1920}, {"windowHeight", 1080}, {"fullscreen", true}, {"extraJvmArgs", "-Xss2m"},
            {"extraGameArgs", "--demo"},
            {"accounts", QJsonArray{QJsonObject{{"name", "Alex"}, {"uuid", "u"}, {"skin", "s"}, {"offline", false},
                                                {"accessToken", "a"}, {"refreshToken", "r"}, {"xuid", "x"},
                                                {"expiresAt", 1234.0}}}},
            {"mapMarks", QJsonArray{QJsonObject{{"name", "m"}, {"x", 1}, {"z", 2}, {"dim", 1}, {"seed", "42"},
                                                {"done", true}, {"note", "n"}}}},
        };
        QCOMPARE(input.size(), 44);
        Config c = loaded(QJsonDocument(input).toJson());
        QVERIFY(c.save(path()));
        QJsonObject output = readObject(path());
        QJsonObject account = output.value("accounts").toArray().first().toObject();
        QVERIFY(SecretStore::isProtected(output.value("aiKey").toString()));
        QVERIFY(SecretStore::isProtected(account.value("accessToken").toString()));
        QVERIFY(SecretStore::isProtected(account.value("refreshToken").toString()));

        // With the secrets opened again the file says exactly what came in.
        const SecretStore secrets(m_dir->path());
        output["aiKey"] = secrets.unprotect(output.value("aiKey").toString());
        account["accessToken"] = secrets.unprotect(account.value("accessToken").toString());
        account["refreshToken"] = secrets.unprotect(account.value("refreshToken").toString());
        output["accounts"] = QJsonArray{account};
        QCOMPARE(output, input);
    }

    void plainSecretsLoadAndAreProtectedAtNextSave()
    {
        Config c = loaded("{\"aiKey\": \"sk-plain\", \"accounts\": [{\"name\": \"Ms\", \"offline\": false,"
                          " \"accessToken\": \"at-plain\", \"refreshToken\": \"rt-plain\"}]}");
        QCOMPARE(c.aiKey, QString("sk-plain"));
        QCOMPARE(c.currentAccount().accessToken, QString("at-plain"));
        QVERIFY(c.save(path()));
        const QByteArray text = readFile(path());
        QVERIFY(!text.contains("plain"));

        Config back;
        back.load(path());
        QCOMPARE(back.aiKey, QString("sk-plain"));
        QCOMPARE(back.currentAccount().accessToken, QString("at-plain"));
        QCOMPARE(back.currentAccount().refreshToken, QString("rt-plain"));
    }

    void secretsOfAnotherKeyLoadEmpty()
    {
        Config c = loaded("{\"aiKey\": \"sk-1\", \"accounts\": [{\"name\": \"Ms\", \"accessToken\": \"at-1\"}]}");
        QVERIFY(c.save(path()));

        // The same file beside another user's key: nothing can be opened.
        QTemporaryDir other;
        const QString foreign = other.filePath("config.json");
        QVERIFY(QFile::copy(path(), foreign));
        writeFile(other.filePath("secret.key"), QByteArray(32, 'k'));
        Config moved;
        moved.load(foreign);
        QCOMPARE(moved.aiKey, QString());
        QCOMPARE(moved.currentAccount().accessToken, QString());
        QCOMPARE(moved.currentAccount().name, QString("Ms"));

        // Without any key file at all it is the same.
        QVERIFY(QFile::remove(other.filePath("secret.key")));
        moved.load(foreign);
        QCOMPARE(moved.aiKey, QString());
    }

    void saveNeverWritesSecretsInClear()
    {
        Config c = loaded("{\"playerName\": \"Steve\"}");
        c.aiKey = "sk-first";
        QVERIFY(c.save(path()));
        const QByteArray before = readFile(path());
        // A key file that cannot be read or replaced: the save must fail, not fall back to plain text.
        QVERIFY(QFile::remove(m_dir->filePath("secret.key")));
        QVERIFY(QDir(m_dir->path()).mkdir("secret.key"));
        c.aiKey = "sk-must-not-leak";
        QString error;
        QVERIFY(!c.save(path(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path()), before);
    }

    void saveReplacesWithOwnerOnlyMode()
    {
        writeFile(path(), "{\"threads\": 4}");
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
        Config c;
        c.load(path());
        QVERIFY(c.save(path()));
        QCOMPARE(fileMode(path()), 0600);
        QCOMPARE(readObject(path()).value("threads").toInt(), 4);
    }

    void failedSaveLeavesTheOldFile()
    {
        // The target is a folder: nothing can be written, the caller is told.
        QVERIFY(QDir(m_dir->path()).mkdir("config.json"));
        Config c;
        QVERIFY(!c.save(path()));
        QVERIFY(QFileInfo(path()).isDir());
    }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken JSON") << QByteArray("{\"accounts\": [{\"name\": \"Keep me\"");
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty") << QByteArray();
    }

    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        Config c = loaded(content);
        QCOMPARE(c.accounts.size(), 1);
        QCOMPARE(c.playerName, QString("Steve"));
        QCOMPARE(c.threads, 32);
        QVERIFY(!QFile::exists(path()));
        const QStringList aside = QDir(m_dir->path()).entryList({"config.json.bad-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(QRegularExpression("^config\\.json\\.bad-\\d{8}-\\d{6}$").match(aside.first()).hasMatch());
        QCOMPARE(readFile(m_dir->filePath(aside.first())), content);

        // The next save writes a fresh file and keeps the damaged one.
        QVERIFY(c.save(path()));
        QVERIFY(QFile::exists(path()));
        QVERIFY(QFile::exists(m_dir->filePath(aside.first())));
    }

    void configPathUsesTheConfigurationFolder()
    {
        const QString p = configPath();
        QCOMPARE(QFileInfo(p).fileName(), QString("config.json"));
        QVERIFY(QFileInfo(QFileInfo(p).absolutePath()).isDir());
        QVERIFY(p.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        QCOMPARE(defaultGameDir(), QDir::homePath() + "/.minecraft");
    }

    void gameDataDirIsInTheDataFolder()
    {
        const QString dir = gameDataDir();
        QCOMPARE(QFileInfo(dir).fileName(), QString("data"));
        QVERIFY(dir.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/"));
    }
};

QTEST_GUILESS_MAIN(ConfigTest)
#include "tst_config.moc"

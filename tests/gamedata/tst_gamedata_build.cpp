#include "app/Config.h"
#include "gamedata/AssetPack.h"
#include "gamedata/AssetStore.h"
#include "gamedata/BlockTextures.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataBuilder.h"
#include "gamedata/GameDataPanelView.h"
#include "gamedata/GameDataSource.h"
#include "versions/VersionManager.h"

#include "ArchiveBuilder.h"
#include "GameDataFixtures.h"
#include "SkinFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime kOld(QDate(2023, 12, 7), QTime(12, 0), Qt::UTC);
const QDateTime kNew(QDate(2024, 4, 3), QTime(12, 0), Qt::UTC);

QJsonObject readJsonFile(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

QStringList packNames(const QString& path)
{
    QStringList names;
    QHash<QString, PackEntry> index;
    readAssetPackIndex(readBytes(path), &names, &index);
    return names;
}

QJsonArray strings(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

class GameDataBuildTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir* m_game = nullptr;
    QTemporaryDir* m_out = nullptr;

    QString game() const { return m_game->path(); }
    QString out() const { return m_out->path() + "/data"; }

    GameDataBuildResult build(const QString& versionId)
    {
        GameDataBuilder builder(game(), versionId, out());
        return builder.run();
    }

private slots:
    void init()
    {
        m_game = new QTemporaryDir;
        m_out = new QTemporaryDir;
        AssetStore::instance()->reset();
    }

    void cleanup()
    {
        delete m_game;
        delete m_out;
    }

    void bothLayoutsGiveTheSameRecords()
    {
        QVERIFY(installFixtureVersion(game(), "1.21.4", JarLayout::Singular, kNew));
        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        const GameDataBuildResult modern = build("1.21.4");
        QVERIFY2(modern.ok, qPrintable(modern.error));
        const QJsonObject modernFile = readJsonFile(out() + "/recipes.json");
        const GameDataBuildResult older = build("1.20.4");
        QVERIFY2(older.ok, qPrintable(older.error));
        const QJsonObject olderFile = readJsonFile(out() + "/recipes.json");

        QCOMPARE(modernFile.value("version").toString(), QString("1.21.4"));
        QCOMPARE(olderFile.value("version").toString(), QString("1.20.4"));
        QCOMPARE(modernFile.value("recipes"), olderFile.value("recipes"));
        QCOMPARE(modernFile.value("tagItems"), olderFile.value("tagItems"));

        const QJsonArray recipes = olderFile.value("recipes").toArray();
        const QString planks = "#minecraft:planks";
        const QJsonArray expected = {
            QJsonObject{
                {"t", "shaped"},
                {"w", 3},
                {"h", 1},
                {"r", "minecraft:bread"},
                {"g", strings({"minecraft:wheat", "minecraft:wheat", "minecraft:wheat", "", "", "", "", "", ""})}},
            QJsonObject{{"t", "shaped"},
                        {"w", 2},
                        {"h", 2},
                        {"r", "minecraft:crafting_table"},
                        {"g", strings({planks, planks, "", planks, planks, "", "", "", ""})}},
            QJsonObject{{"t", "shapeless"},
                        {"r", "minecraft:mushroom_stew"},
                        {"g", strings({"minecraft:bowl", "minecraft:brown_mushroom", "minecraft:red_mushroom"})}},
            QJsonObject{{"t", "smithing_transform"},
                        {"r", "minecraft:netherite_sword"},
                        {"g", strings({"minecraft:netherite_upgrade_smithing_template", "minecraft:diamond_sword",
                                       "#minecraft:netherite_tool_materials"})}},
            QJsonObject{{"t", "shaped"},
                        {"w", 3},
                        {"h", 3},
                        {"r", "minecraft:piston"},
                        {"g", strings({planks, planks, planks, "minecraft:cobblestone", "minecraft:iron_ingot",
                                       "minecraft:cobblestone", "minecraft:cobblestone", "minecraft:redstone",
                                       "minecraft:cobblestone"})}},
            QJsonObject{{"t", "smelting"},
                        {"r", "minecraft:stone"},
                        {"g", strings({"minecraft:cobblestone"})},
                        {"time", 200},
                        {"xp", 0.1}},
            QJsonObject{
                {"t", "stonecutting"}, {"r", "minecraft:stone_slab"}, {"c", 2}, {"g", strings({"minecraft:stone"})}},
        };
        QCOMPARE(recipes, expected);

        const QJsonObject tags = olderFile.value("tagItems").toObject();
        QCOMPARE(tags.value("minecraft:logs").toArray(),
                 strings({"minecraft:oak_log", "minecraft:oak_wood", "minecraft:birch_log"}));
        QCOMPARE(tags.value("minecraft:loop_a").toArray(), strings({"minecraft:bread", "minecraft:apple"}));
        QCOMPARE(tags.value("minecraft:loop_b").toArray(), strings({"minecraft:apple", "minecraft:bread"}));

        QCOMPARE(older.counts.items, 12);
        QCOMPARE(older.counts.blocks, 7);
        QCOMPARE(older.counts.skins, 9);
        QCOMPARE(older.counts.recipes, 7);
        QCOMPARE(older.counts.tags, 5);
        QCOMPARE(older.counts.templates, 1);
        QCOMPARE(readBytes(out() + "/structures/1.21.4/igloo/bottom.nbt"), iglooTemplate());
        QVERIFY(!QFile::exists(out() + "/structures/1.21.4/igloo/top.nbt"));
        QVERIFY(packNames(out() + "/textures.pak").contains("grass_block_top"));
        const QStringList main = packNames(out() + "/mcassets.pak");
        for (const char* name : {"item/apple", "block/sea_lantern", "skin/wide/steve", "skin/slim/alex"})
            QVERIFY2(main.contains(name), qPrintable(name));
        QCOMPARE(readJsonFile(out() + "/gamedata.json").value("format").toInt(), 1);
        QVERIFY(hasGameData(out()));
        QCOMPARE(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
    }

    void namesComeFromTheAssetIndex_data()
    {
        QTest::addColumn<int>("index"); // 0 none, 1 listed, 2 listed under a wrong SHA-1
        QTest::addColumn<QString>("apple");
        QTest::addColumn<QString>("table");

        QTest::newRow("Chinese from the index") << 1 << "苹果"
                                                << "工作台";
        QTest::newRow("English without the index") << 0 << "Apple"
                                                   << "Workbench item";
        QTest::newRow("English when the SHA-1 is wrong") << 2 << "Apple"
                                                         << "Workbench item";
    }

    void namesComeFromTheAssetIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, apple);
        QFETCH(QString, table);

        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        if (index)
            QVERIFY(installFixtureAssetIndex(game(), index == 2 ? QByteArray(40, 'a') : QByteArray()));
        QVERIFY(build("1.20.4").ok);
        const QJsonObject names = readJsonFile(out() + "/recipes.json").value("names").toObject();
        QCOMPARE(names.value("minecraft:apple").toString(), apple);
        QCOMPARE(names.value("minecraft:crafting_table").toString(), table);
        QVERIFY(!names.contains("minecraft:potion.effect.water"));
        QVERIFY(!names.contains("minecraft:singleplayer"));
    }

    void theChoiceOfVersion()
    {
        QVERIFY(!findGameDataSource(game()).isValid());
        QVERIFY(installFixtureVersion(game(), "1.12.2", JarLayout::Legacy, kNew));
        QVERIFY(!findGameDataSource(game()).isValid());
        QVERIFY(installFixtureVersion(game(), "24w14a", JarLayout::Singular, kNew, "snapshot"));
        QCOMPARE(findGameDataSource(game()).versionId, QString("24w14a"));
        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        QCOMPARE(findGameDataSource(game()).versionId, QString("1.20.4")); // releases first

        // A loader version (newer than its parent) reads its parent's jar.
        QVERIFY(installLoaderVersion(game(), "fabric-loader-0.15.11-1.20.4", "1.20.4"));
        const GameDataSource source = findGameDataSource(game());
        QCOMPARE(source.versionId, QString("fabric-loader-0.15.11-1.20.4"));
        QCOMPARE(source.jarId, QString("1.20.4"));
        const GameDataBuildResult result = build(source.versionId);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.sourceVersion, QString("1.20.4"));
        QCOMPARE(result.counts.skins, 9);
    }

    void hostileEntriesAreSkipped()
    {
        ZipBuilder zip;
        for (const auto& entry : gameJarEntries(JarLayout::Plural)) {
            if (!entry.first.endsWith("igloo/bottom.nbt"))
                zip.deflated(entry.first.toUtf8(), entry.second);
        }
        const QByteArray tiny = solidPng(Qt::black, 16, 16);
        zip.deflated("assets/minecraft/textures/item/../../../evil.png", tiny)
            .deflated("assets/minecraft/textures/item/Upper.png", tiny)
            .deflated("assets/minecraft/textures/item/huge.png", pngHeaderOnly(20000, 20000))
            .deflated("data/minecraft/structures/igloo/bottom.nbt", gzipBytes(QByteArray(40 << 20, '\0')));
        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        QVERIFY(writeBytes(game() + "/versions/1.20.4/1.20.4.jar", zip.bytes()));

        const GameDataBuildResult result = build("1.20.4");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.counts.items, 12);
        QCOMPARE(result.counts.templates, 0);
        const QStringList main = packNames(out() + "/mcassets.pak");
        for (const QString& name : main)
            QVERIFY2(!name.contains("..") && !name.contains("huge") && !name.contains("Upper"), qPrintable(name));
        QVERIFY(!QFile::exists(m_out->path() + "/evil.png"));
    }

    void aFailedOrStoppedBuildKeepsTheOldData()
    {
        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        QVERIFY(build("1.20.4").ok);
        const QString worldgen = out() + "/worldgen/1.20.4/noise.json";
        QVERIFY(QDir().mkpath(QFileInfo(worldgen).absolutePath()));
        QVERIFY(writeBytes(worldgen, "{}"));
        const QByteArray pack = readBytes(out() + "/mcassets.pak");
        const QByteArray marker = readBytes(out() + "/gamedata.json");

        // An overlapping jar is refused as a whole.
        const QByteArray overlapping = ZipBuilder().stored("a.txt", "aaaa").alias("b.txt", 0).bytes();
        QVERIFY(writeBytes(game() + "/versions/1.20.4/1.20.4.jar", overlapping));
        GameDataBuildResult result = build("1.20.4");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("重叠"), qPrintable(result.error));

        // A stop before the swap.
        QVERIFY(writeBytes(game() + "/versions/1.20.4/1.20.4.jar", gameJarBytes(JarLayout::Singular)));
        std::atomic_bool stop{true};
        GameDataBuilder stopped(game(), "1.20.4", out());
        stopped.setStopFlag(&stop);
        QVERIFY(!stopped.run().ok);

        QCOMPARE(readBytes(out() + "/mcassets.pak"), pack);
        QCOMPARE(readBytes(out() + "/gamedata.json"), marker);
        QCOMPARE(readBytes(worldgen), QByteArray("{}"));

        // A later good build replaces the game data and still leaves worldgen alone.
        QVERIFY(build("1.20.4").ok);
        QCOMPARE(readBytes(worldgen), QByteArray("{}"));
        QCOMPARE(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);
    }

    void theServiceWaitsForAVersion()
    {
        GameData* service = GameData::instance();
        service->setOutputDir(out());
        service->setGameDirSource([this] { return game(); });
        QSignalSpy finished(service, &GameData::buildFinished);
        QSignalSpy started(service, &GameData::buildStarted);

        service->ensure();
        QCOMPARE(service->state(), GameDataStatus::NoVersion);
        QVERIFY(installFixtureVersion(game(), "1.12.2", JarLayout::Legacy, kOld));
        emit VersionManager::instance().installFinished(true, "1.12.2", QString());
        QCOMPARE(service->state(), GameDataStatus::NoVersion);
        QCOMPARE(started.count(), 0);

        // A tool read the store and a view its block pictures before the data existed.
        AssetStore* store = AssetStore::instance();
        store->load();
        QVERIFY(store->loaded);
        setBlockPictureFolders({out()});
        QVERIFY(blockPicture("minecraft:stone", true).isNull());

        QVERIFY(installFixtureVersion(game(), "1.20.4", JarLayout::Plural, kOld));
        emit VersionManager::instance().installFinished(true, "1.20.4", QString());
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QString("1.20.4"));
        QCOMPARE(service->state(), GameDataStatus::Building);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(service->state(), GameDataStatus::Present);

        // The store was emptied, so the tools read the new data at their next load.
        QVERIFY(!store->loaded);
        QVERIFY(!blockPicture("minecraft:stone", true).isNull());
        setBlockPictureFolders({});
        service->ensure();
        QCOMPARE(started.count(), 1);
        service->setOutputDir(QString());
        service->setGameDirSource([] { return Config::instance().gameDir; });
    }

    void panelTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");

        const QString waiting = "工具里的图标、配方和皮肤来自你安装的游戏版本，启动器本身不附带这些文件。"
                                "先在「版本」页安装 1.13 或更新的版本，装好后这里会自动生成。";
        QTest::newRow("present") << int(GameDataStatus::Present) << true << false << ""
                                 << "";
        QTest::newRow("building") << int(GameDataStatus::Building) << true << true << "正在从 1.20.4 提取游戏数据…"
                                  << "";
        QTest::newRow("no version") << int(GameDataStatus::NoVersion) << true << true << waiting << "去安装版本";
        QTest::newRow("no version, no opener") << int(GameDataStatus::NoVersion) << false << true << waiting << "";
        QTest::newRow("failed") << int(GameDataStatus::Failed) << false << true << "生成游戏数据失败：磁盘已满"
                                << "重试";
    }

    void panelTexts()
    {
        QFETCH(int, state);
        QFETCH(bool, opener);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        QFETCH(QString, button);
        GameDataStatus status;
        status.state = GameDataStatus::State(state);
        status.version = "1.20.4";
        status.error = "磁盘已满";
        const GameDataPanelView view = gameDataPanelView(status, opener);
        QCOMPARE(view.visible, visible);
        QCOMPARE(view.text, text);
        QCOMPARE(view.buttonText, button);
        QCOMPARE(view.busy, status.state == GameDataStatus::Building);
    }
};

QTEST_MAIN(GameDataBuildTest)
#include "tst_gamedata_build.moc"

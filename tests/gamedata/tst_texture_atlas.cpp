#include "app/Config.h"
#include "gamedata/AssetPack.h"
#include "gamedata/BlockAtlas.h"
#include "gamedata/BlockTextures.h"
#include "gamedata/RenderClass.h"
#include "GameDataFixtures.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

// Textures are looked for in the test's own gameDataDir() only.
QString dataDir()
{
    return gameDataDir();
}

QString looseFolder()
{
    return dataDir() + "/textures/block";
}

// A picture of one colour, with a band of another colour over its lower rows.
QImage banded(int width, int height, QRgb colour, int bandFrom = -1, QRgb band = 0)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = qMax(bandFrom, 0); bandFrom >= 0 && y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, band);
    }
    return image;
}

bool writeLoose(const QString& name, const QImage& image)
{
    QDir().mkpath(looseFolder());
    return image.save(looseFolder() + "/" + name + ".png", "PNG");
}

// The 16 × 16 tile n of an atlas.
QImage tileOf(const BlockAtlas& atlas, int n)
{
    return atlas.atlas().copy(n % 24 * 16, n / 24 * 16, 16, 16);
}

// A container written field by field, so that any field can be wrong.
class RawPack
{
public:
    RawPack(quint32 version, quint32 count)
    {
        m_head.append("VTEXPACK", 8);
        u32(m_head, version);
        u32(m_head, count);
    }
    // An entry whose bytes are appended after the index; offset fixed up in bytes().
    RawPack& entry(const QByteArray& name, const QByteArray& data)
    {
        m_entries.append({name, data, -1, 0});
        return *this;
    }
    // An entry with the offset and size given as they are.
    RawPack& rawEntry(const QByteArray& name, qint64 offset, quint32 size)
    {
        m_entries.append({name, QByteArray(), offset, size});
        return *this;
    }
    QByteArray bytes() const
    {
        int indexSize = m_head.size();
        for (const Entry& e : m_entries)
            indexSize += 2 + e.name.size() + 8;
        QByteArray index = m_head;
        QByteArray data;
        for (const Entry& e : m_entries) {
            char raw[2];
            qToLittleEndian(quint16(e.name.size()), raw);
            index.append(raw, 2);
            index.append(e.name);
            if (e.offset < 0) {
                u32(index, quint32(indexSize + data.size()));
                u32(index, quint32(e.data.size()));
                data.append(e.data);
            } else {
                u32(index, quint32(e.offset));
                u32(index, e.size);
            }
        }
        return index + data;
    }

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        qint64 offset;
        quint32 size;
    };
    static void u32(QByteArray& out, quint32 value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        out.append(raw, 4);
    }
    QByteArray m_head;
    QVector<Entry> m_entries;
};

} // namespace

class TextureAtlasTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(dataDir()).removeRecursively();
        QVERIFY(QDir().mkpath(dataDir()));
        setBlockPictureFolders({dataDir()});
    }

    void generatedTilesAreStable()
    {
        BlockAtlas first;
        BlockAtlas second;
        const QStringList ids = {"minecraft:stone", "minecraft:oak_planks", "minecraft:deepslate_diamond_ore",
                                 "minecraft:glass", "mod:unknown_block"};
        for (const QString& id : ids) {
            for (bool top : {true, false}) {
                const QImage a = tileOf(first, first.tileIndex(id, top));
                const QImage b = tileOf(second, second.tileIndex(id, top));
                QVERIFY2(a == b, qPrintable(id));
            }
            QVERIFY2(tileOf(first, first.tileIndex(id, true)) != tileOf(first, first.tileIndex(id, false)),
                     qPrintable(id));
        }
        // A class without a pattern still differs between top and side by its noise.
        QCOMPARE(renderClassFor("minecraft:ancient_debris"), int(RenderClass::Solid));
        QVERIFY(tileOf(first, first.tileIndex("minecraft:ancient_debris", true)) !=
                tileOf(first, first.tileIndex("minecraft:ancient_debris", false)));
        QVERIFY(first.atlasDirty());
    }

    void tilesFollowFirstUse()
    {
        BlockAtlas atlas;
        QCOMPARE(atlas.atlas().size(), QSize(384, 8192));
        QCOMPARE(atlas.atlas().format(), QImage::Format_RGBA8888);
        QVERIFY(!atlas.atlasDirty());
        for (int i = 0; i < 25; ++i)
            QCOMPARE(atlas.tileIndex(QString("minecraft:block_%1").arg(i), i % 2 == 0), i);
        QCOMPARE(atlas.tileIndex("minecraft:block_9", false), 9);
        QCOMPARE(atlas.tileMap().value("minecraft:block_9#s"), 9);
        QCOMPARE(atlas.tileMap().size(), 25);

        // Tile 9 is painted at column 9 of row 0, tile 24 at the start of row 1.
        QCOMPARE(qAlpha(atlas.atlas().pixel(9 * 16 + 5, 5)), 255);
        QCOMPARE(qAlpha(atlas.atlas().pixel(5, 16 + 5)), 255);
        QCOMPARE(qAlpha(atlas.atlas().pixel(25 * 16 % 384 + 5, 16 + 5)), 0);

        const QPointF topLeft = atlas.tileUV("minecraft:block_24", true, 0, 0);
        const QPointF bottomRight = atlas.tileUV("minecraft:block_24", true, 1, 1);
        QCOMPARE(float(topLeft.x()), 0.5f / 384);
        QCOMPARE(float(topLeft.y()), 16.5f / 8192);
        QCOMPARE(float(bottomRight.x()), 15.5f / 384);
        QCOMPARE(float(bottomRight.y()), 31.5f / 8192);
        QCOMPARE(atlas.tileMap().size(), 25);

        atlas.resetAtlas();
        QVERIFY(atlas.tileMap().isEmpty());
        QCOMPARE(atlas.atlas().pixel(5, 5), 0u);
        QCOMPARE(atlas.tileIndex("minecraft:block_24", true), 0);
    }

    void renderClasses_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("renderClass");
        QTest::newRow("pressure plate before stone") << "minecraft:stone_pressure_plate" << int(RenderClass::Flat);
        QTest::newRow("bedrock holds bed") << "minecraft:bedrock" << int(RenderClass::Plant);
        QTest::newRow("spore blossom holds ore") << "minecraft:spore_blossom" << int(RenderClass::Mineral);
        QTest::newRow("redstone wire") << "minecraft:redstone_wire" << int(RenderClass::Flat);
        QTest::newRow("redstone torch") << "minecraft:redstone_torch" << int(RenderClass::Flat);
        QTest::newRow("redstone ore") << "minecraft:redstone_ore" << int(RenderClass::Mineral);
        QTest::newRow("stripped oak wood") << "minecraft:stripped_oak_wood" << int(RenderClass::Planks);
        QTest::newRow("the game's barrel") << "minecraft:barrel" << int(RenderClass::Chest);
        QTest::newRow("another barrel") << "mod:barrel" << int(RenderClass::Workstation);
        QTest::newRow("ancient debris") << "minecraft:ancient_debris" << int(RenderClass::Solid);
        QTest::newRow("calcite") << "minecraft:calcite" << int(RenderClass::Stone);
        QTest::newRow("amethyst block") << "minecraft:amethyst_block" << int(RenderClass::Stone);
        QTest::newRow("sea lantern") << "minecraft:sea_lantern" << int(RenderClass::Metal);
        QTest::newRow("lantern") << "minecraft:lantern" << int(RenderClass::Torch);
        QTest::newRow("grindstone") << "minecraft:grindstone" << int(RenderClass::Workstation);
        QTest::newRow("end portal frame") << "minecraft:end_portal_frame" << int(RenderClass::Workstation);
        QTest::newRow("end portal") << "minecraft:end_portal" << int(RenderClass::Plant);
        QTest::newRow("upper case") << "MINECRAFT:OAK_LOG" << int(RenderClass::Log);
        QTest::newRow("glass pane") << "minecraft:glass_pane" << int(RenderClass::Glass);
        QTest::newRow("wall") << "minecraft:cobblestone_wall" << int(RenderClass::FenceWall);
        QTest::newRow("grass block") << "minecraft:grass_block" << int(RenderClass::Grass);
        QTest::newRow("water") << "minecraft:water" << int(RenderClass::Fluid);
        QTest::newRow("cobweb") << "minecraft:cobweb" << int(RenderClass::Cobweb);
        QTest::newRow("wool") << "minecraft:white_wool" << int(RenderClass::Cloth);
        QTest::newRow("rail") << "minecraft:rail" << int(RenderClass::Rail);
        QTest::newRow("nothing matches") << "minecraft:sponge" << int(RenderClass::Solid);
    }

    void renderClasses()
    {
        QFETCH(QString, id);
        QFETCH(int, renderClass);
        QCOMPARE(renderClassFor(id), renderClass);
    }

    void seeThroughClasses()
    {
        QList<int> seeThrough;
        for (int c = RenderClass::Solid; c <= RenderClass::Workstation; ++c) {
            if (isSeeThroughClass(c))
                seeThrough << c;
        }
        QCOMPARE(seeThrough, QList<int>({6, 7, 8, 9, 10, 11, 12, 13, 16, 19}));
    }

    void oreTiles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("spots");
        QTest::newRow("deepslate diamond")
            << "minecraft:deepslate_diamond_ore" << QColor("#48484E") << QColor("#4CE2E2");
        QTest::newRow("nether gold") << "minecraft:nether_gold_ore" << QColor("#7E7E80") << QColor("#FAE24A");
        QTest::newRow("redstone") << "minecraft:redstone_ore" << QColor("#7E7E80") << QColor("#E23A34");
        QTest::newRow("coal") << "minecraft:coal_ore" << QColor("#7E7E80") << QColor("#26262A");
        QTest::newRow("no known ore") << "mod:tin_ore" << QColor("#7E7E80") << QColor("#BA78D6");
    }

    // Inside the edges every pixel is the background or a spot, each within its noise.
    void oreTiles()
    {
        QFETCH(QString, id);
        QFETCH(QColor, background);
        QFETCH(QColor, spots);
        QCOMPARE(oreSpotColor(id), spots);
        BlockAtlas atlas;
        const QImage tile = tileOf(atlas, atlas.tileIndex(id, false));
        auto near = [](QColor a, QColor b, int k) {
            return qAbs(a.red() - b.red()) <= k && qAbs(a.green() - b.green()) <= k && qAbs(a.blue() - b.blue()) <= k;
        };
        int backgroundPixels = 0;
        int spotPixels = 0;
        for (int y = 1; y < 15; ++y) {
            for (int x = 1; x < 15; ++x) {
                const QColor c = tile.pixelColor(x, y);
                QCOMPARE(c.alpha(), 255);
                if (near(c, spots, 11))
                    ++spotPixels;
                else if (near(c, background, 17))
                    ++backgroundPixels;
            }
        }
        QCOMPARE(backgroundPixels + spotPixels, 14 * 14);
        QVERIFY(spotPixels >= 9);
        QVERIFY(backgroundPixels >= 14 * 14 - 5 * 9);
    }

    void picturesBecomeOneTile_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRgb>("topRows");
        QTest::addColumn<QRgb>("bottomRows");
        // A strip of four frames keeps its first; 48 is no multiple of 32, so that picture is scaled whole.
        QTest::newRow("16 × 64 strip") << banded(16, 64, 0xFFFF0000, 16, 0xFF0000FF) << 0xFFFF0000u << 0xFFFF0000u;
        QTest::newRow("32 × 48 whole") << banded(32, 48, 0xFFFF0000, 24, 0xFF0000FF) << 0xFFFF0000u << 0xFF0000FFu;
        QTest::newRow("8 × 8 grown") << banded(8, 8, 0xFF00FF00) << 0xFF00FF00u << 0xFF00FF00u;
    }

    void picturesBecomeOneTile()
    {
        QFETCH(QImage, picture);
        QFETCH(QRgb, topRows);
        QFETCH(QRgb, bottomRows);
        QVERIFY(writeLoose("pictured", picture));
        const QImage prepared = blockPicture("minecraft:pictured", false);
        QCOMPARE(prepared.size(), QSize(16, 16));
        QCOMPARE(prepared.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(prepared.pixel(8, 1), topRows);
        QCOMPARE(prepared.pixel(8, 14), bottomRows);

        // The atlas holds an exact copy.
        BlockAtlas atlas;
        atlas.tileIndex("minecraft:block_a", true);
        const QImage tile = tileOf(atlas, atlas.tileIndex("minecraft:pictured", true));
        QCOMPARE(tile.convertToFormat(QImage::Format_ARGB32_Premultiplied), prepared);
    }

    void candidatesInOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("side");
        const QStringList all = {"oak_log_top", "oak_log_side", "oak_log"};
        QTest::newRow("all three") << all << "oak_log_top"
                                   << "oak_log_side";
        QTest::newRow("only the bare name") << QStringList{"oak_log"} << "oak_log"
                                            << "oak_log";
        QTest::newRow("top and bare") << QStringList{"oak_log_top", "oak_log"} << "oak_log_top"
                                      << "oak_log";
        QTest::newRow("side only") << QStringList{"oak_log_side"} << ""
                                   << "oak_log_side";
    }

    void candidatesInOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, top);
        QFETCH(QString, side);
        const QHash<QString, QRgb> colours = {
            {"oak_log_top", 0xFFFF0000}, {"oak_log_side", 0xFF00FF00}, {"oak_log", 0xFF0000FF}};
        for (const QString& file : files)
            QVERIFY(writeLoose(file, banded(16, 16, colours.value(file))));
        const QImage topPicture = blockPicture("minecraft:oak_log", true);
        const QImage sidePicture = blockPicture("minecraft:oak_log", false);
        QCOMPARE(topPicture.isNull(), top.isEmpty());
        if (!top.isEmpty())
            QCOMPARE(topPicture.pixel(3, 3), colours.value(top));
        QCOMPARE(sidePicture.pixel(3, 3), colours.value(side));
    }

    void theContainerComesFirst()
    {
        QVERIFY(writeLoose("stone", banded(16, 16, 0xFFFF0000)));
        QVERIFY(writeLoose("dirt", banded(16, 16, 0xFFFF0000)));
        QVERIFY(writeAssetPack(dataDir() + "/textures.pak",
                               {{"stone", pngOf(banded(16, 16, 0xFF00FF00))}, {"dirt", "not a picture"}}));
        QCOMPARE(blockPicture("minecraft:stone", true).pixel(3, 3), 0xFF00FF00u);
        // An entry that does not decode leaves the file.
        QCOMPARE(blockPicture("minecraft:dirt", true).pixel(3, 3), 0xFFFF0000u);

        // Looked up once: a file added later is not seen until the caches are reset.
        QVERIFY(writeLoose("sand", banded(16, 16, 0xFFFF0000)));
        QVERIFY(blockPicture("minecraft:gravel", false).isNull());
        QVERIFY(writeLoose("gravel", banded(16, 16, 0xFFFF0000)));
        QVERIFY(blockPicture("minecraft:gravel", false).isNull());
        resetAtlasCaches();
        QVERIFY(!blockPicture("minecraft:gravel", false).isNull());
    }

    void oversizedPicturesAreRefused()
    {
        QVERIFY(writeLoose("huge", banded(16, 4097, 0xFFFF0000)));
        QVERIFY(blockPicture("minecraft:huge", true).isNull());
        QVERIFY(writeAssetPack(dataDir() + "/textures.pak", {{"wide", pngOf(banded(4097, 16, 0xFFFF0000))}}));
        resetAtlasCaches();
        QVERIFY(blockPicture("minecraft:wide", true).isNull());
    }

    void strictContainer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("kept");
        const QByteArray png = "picture";
        QTest::newRow("two entries") << RawPack(1, 2).entry("a", png).entry("b", png).bytes() << QStringList{"a", "b"};
        QTest::newRow("count beyond the entries")
            << RawPack(1, 3).entry("a", png).entry("b", png).bytes() << QStringList{"a", "b"};
        QTest::newRow("version 2") << RawPack(2, 1).entry("a", png).bytes() << QStringList{};
        QTest::newRow("count 0") << RawPack(1, 0).entry("a", png).bytes() << QStringList{};
        QTest::newRow("count 100,001") << RawPack(1, 100001).entry("a", png).bytes() << QStringList{};
        QTest::newRow("count 100,000") << RawPack(1, 100000).entry("a", png).bytes() << QStringList{"a"};
        QTest::newRow("name of 301 bytes")
            << RawPack(1, 3).entry("a", png).entry(QByteArray(301, 'n'), png).entry("c", png).bytes()
            << QStringList{"a"};
        QTest::newRow("name of 300 bytes")
            << RawPack(1, 1).entry(QByteArray(300, 'n'), png).bytes() << QStringList{QString(300, 'n')};
        QTest::newRow("empty name") << RawPack(1, 2).entry("", png).entry("b", png).bytes() << QStringList{};
        QTest::newRow("data past the end")
            << RawPack(1, 3).entry("a", png).rawEntry("b", 40, 1000).entry("c", png).bytes() << QStringList{"a"};
        QTest::newRow("offset and size wrap")
            << RawPack(1, 2).entry("a", png).rawEntry("b", 0xFFFFFFFF, 2).bytes() << QStringList{"a"};
        QTest::newRow("size 0") << RawPack(1, 3).entry("a", png).rawEntry("b", 16, 0).entry("c", png).bytes()
                                << QStringList{"a"};
        // The first entry's bytes are the magic, the second entry's name is cut.
        QTest::newRow("cut in the index")
            << RawPack(1, 2).rawEntry("a", 0, 8).rawEntry("bb", 0, 8).bytes().left(30) << QStringList{"a"};
        QTest::newRow("header only") << QByteArray("VTEXPACK\x01\0\0\0\x01\0\0\0", 16) << QStringList{};
        QTest::newRow("short") << QByteArray("VTEXPACK\x01\0\0\0\x01\0\0", 15) << QStringList{};
        QTest::newRow("other magic") << RawPack(1, 1).entry("a", png).bytes().replace(0, 8, "VTEXPACX")
                                     << QStringList{};
    }

    void strictContainer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, kept);
        const QHash<QString, QByteArray> textures = readTexturePack(bytes);
        QStringList names = textures.keys();
        names.sort();
        QCOMPARE(names, kept);
        for (const QString& name : kept)
            QVERIFY(textures.value(name) == "picture" || textures.value(name) == "VTEXPACK");
    }

    void aRepeatedNameTakesTheLaterEntry()
    {
        const QHash<QString, QByteArray> textures =
            readTexturePack(RawPack(1, 2).entry("a", "one").entry("a", "two").bytes());
        QCOMPARE(textures.value("a"), QByteArray("two"));
    }

    // Ids from templates are taken unchanged: only plain names become paths.
    void idsNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << "../planted";
        QTest::newRow("namespaced parent") << "minecraft:../planted";
        QTest::newRow("folder") << "sub/planted";
        QTest::newRow("absolute") << "/planted";
        QTest::newRow("upper case") << "minecraft:Planted";
        QTest::newRow("dots") << "minecraft:a..b";
    }

    void idsNeverLeaveTheFolder()
    {
        QFETCH(QString, id);
        QVERIFY(QDir().mkpath(looseFolder() + "/sub"));
        const QImage red = banded(16, 16, 0xFFFF0000);
        const QStringList planted = {dataDir() + "/textures/planted.png", looseFolder() + "/sub/planted.png",
                                     looseFolder() + "/Planted.png", looseFolder() + "/a..b.png",
                                     looseFolder() + "/a..b_top.png"};
        for (const QString& path : planted)
            QVERIFY(red.save(path, "PNG"));
        QVERIFY(blockPicture(id, true).isNull());
        BlockAtlas atlas;
        QCOMPARE(qAlpha(tileOf(atlas, atlas.tileIndex(id, false)).pixel(8, 8)), 255); // generated
    }

    void containerNamesNeedNoFile()
    {
        QVERIFY(writeAssetPack(dataDir() + "/textures.pak", {{"../planted", pngOf(banded(16, 16, 0xFF00FF00))}}));
        QCOMPARE(blockPicture("../planted", true).pixel(3, 3), 0xFF00FF00u);
    }

    void aFullAtlasStaysInside()
    {
        BlockAtlas atlas;
        QSet<int> tiles;
        for (int i = 0; i < BlockAtlas::kTileCount + 1; ++i) {
            const int tile = atlas.tileIndex(QString("mod:b%1").arg(i), true);
            QVERIFY(tile >= 0 && tile < BlockAtlas::kTileCount);
            tiles.insert(tile);
            if (i < BlockAtlas::kTileCount - 1)
                QCOMPARE(tile, i);
        }
        QCOMPARE(tiles.size(), BlockAtlas::kTileCount);
        QCOMPARE(atlas.atlas().size(), QSize(384, 8192));
        QCOMPARE(atlas.tileIndex("mod:b12287", true), BlockAtlas::kTileCount - 1);
        QCOMPARE(atlas.tileIndex("mod:b12288", true), BlockAtlas::kTileCount - 1);
        const QPointF uv = atlas.tileUV("mod:another", false, 1, 1);
        QVERIFY(uv.x() < 1 && uv.y() < 1);
        QCOMPARE(qAlpha(atlas.atlas().pixel(383, 8191)), 255);
    }
};

QTEST_MAIN(TextureAtlasTest)

#include "tst_texture_atlas.moc"

#include "app/Config.h"
#include "gamedata/BlockTable.h"
#include "gamedata/StructureNotes.h"
#include "gamedata/StructureScene.h"
#include "gamedata/StructureTemplates.h"

#include "ArchiveBuilder.h"
#include "GameDataFixtures.h"
#include "NbtWriter.h"
#include "SkinFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

namespace {

struct TemplateBlock
{
    QVector<qint32> pos;
    qint32 state;
};

// A template document: its size, palette names and block entries.
QByteArray templateDocument(const QVector<qint32>& size, const QList<QByteArray>& palette,
                            const QVector<TemplateBlock>& blocks)
{
    NbtWriter nbt;
    nbt.named(10, "").intList("size", size).compoundList("palette", palette.size());
    for (const QByteArray& name : palette)
        nbt.stringTag("Name", name).end();
    nbt.compoundList("blocks", blocks.size());
    for (const TemplateBlock& block : blocks)
        nbt.intList("pos", block.pos).intTag("state", block.state).end();
    return nbt.end().bytes();
}

QString templateFile(const QString& relativePath)
{
    return gameDataDir() + "/" + structureTemplateFolder() + "/" + relativePath;
}

bool writeTemplate(const QString& relativePath, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(templateFile(relativePath)).absolutePath());
    return writeBytes(templateFile(relativePath), bytes);
}

const QList<QByteArray> kPalette = {"minecraft:stone", "minecraft:air", ""};

} // namespace

class StructureTemplateTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QDir(gameDataDir()).removeRecursively(); }

    void paths_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("desert pyramid") << 1 << "";
        QTest::newRow("igloo") << 4 << "igloo/bottom.nbt";
        QTest::newRow("nether ruined portal") << 12 << "";
        QTest::newRow("trial chambers") << 24 << "trial_chambers/chamber/assembly.nbt";
        QTest::newRow("stronghold") << 1000 << "";
    }

    void paths()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QCOMPARE(structureTemplatePath(type), path);
    }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("ids");
        const TemplateBlock stone{{0, 0, 0}, 0};
        QTest::newRow("stone and air kept, bad entries skipped")
            << templateDocument({2, 2, 2}, kPalette,
                                {stone,
                                 {{1, 0, 0}, 1},
                                 {{1, 1, 0}, 3},
                                 {{0, 1, 0}, -1},
                                 {{1, 1, 1}, 2},
                                 {{0, 1}, 0},
                                 {{9, 9, 9, 9}, 0}})
            << 3 << "minecraft:stone minecraft:air minecraft:stone";
        QTest::newRow("state equal to the palette's length")
            << templateDocument({1, 1, 1}, kPalette, {{{0, 0, 0}, 3}}) << 0 << "";
        QTest::newRow("two-element pos") << templateDocument({1, 1, 1}, kPalette, {{{0, 0}, 0}}) << 0 << "";
        QTest::newRow("size 0, 5, 5") << templateDocument({0, 5, 5}, kPalette, {stone}) << 0 << "";
        QTest::newRow("size of two") << templateDocument({5, 5}, kPalette, {stone}) << 0 << "";
        QTest::newRow("side of 512") << templateDocument({512, 1, 1}, kPalette, {stone}) << 1 << "minecraft:stone";
        QTest::newRow("side of 513") << templateDocument({513, 1, 1}, kPalette, {stone}) << 0 << "";
        QTest::newRow("16,777,216 cells")
            << templateDocument({512, 512, 64}, kPalette, {stone}) << 1 << "minecraft:stone";
        QTest::newRow("more cells") << templateDocument({512, 512, 65}, kPalette, {stone}) << 0 << "";
        QTest::newRow("gzip") << gzipBytes(templateDocument({1, 1, 1}, kPalette, {stone})) << 0 << "";
        QTest::newRow("igloo") << iglooTemplate() << 35 << QString("minecraft:snow_block ").repeated(35).trimmed();
    }

    void documents()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, blocks);
        QFETCH(QString, ids);
        const VoxelScene scene = parseStructureTemplate(document, 0, 0, 64);
        QCOMPARE(scene.blocks.size(), blocks);
        QStringList found;
        for (const VoxelBlock& block : scene.blocks) {
            QCOMPARE(block.tableIndex, 0);
            found << block.id;
        }
        QCOMPARE(found.join(' '), ids);
        if (blocks == 0)
            QCOMPARE(scene.sizeX + scene.sizeY + scene.sizeZ + scene.originX + scene.originY + scene.originZ, 0);
    }

    void tooManyEntries()
    {
        // One usable entry after a million empty ones: no blocks at all.
        NbtWriter nbt;
        nbt.named(10, "").intList("size", {1, 1, 1}).compoundList("palette", 1).stringTag("Name", "minecraft:stone");
        nbt.end().compoundList("blocks", 1000001);
        QByteArray document = nbt.bytes() + QByteArray(1000000, '\0');
        document += NbtWriter().intList("pos", {0, 0, 0}).intTag("state", 0).end().end().bytes();
        QCOMPARE(parseStructureTemplate(document, 0, 0, 64).blocks.size(), 0);
    }

    void centredOnTheRequest()
    {
        const VoxelScene scene = parseStructureTemplate(iglooTemplate(), 100, -50, 64);
        QCOMPARE(QVector<int>({scene.sizeX, scene.sizeY, scene.sizeZ}), QVector<int>({5, 3, 7}));
        QCOMPARE(QVector<int>({scene.originX, scene.originY, scene.originZ}), QVector<int>({98, 63, -53}));
        QCOMPARE(QVector<int>({scene.blocks[6].x, scene.blocks[6].y, scene.blocks[6].z}), QVector<int>({1, 0, 1}));
    }

    void filesAreFoundInTheData()
    {
        QCOMPARE(loadStructureTemplate("igloo/bottom.nbt", 1, 0, 100, -50, 64).blocks.size(), 0);
        QVERIFY(writeTemplate("igloo/bottom.nbt", iglooTemplate()));
        const VoxelScene scene = loadStructureTemplate("igloo/bottom.nbt", 1, 0, 100, -50, 64);
        QCOMPARE(scene.blocks.size(), 35);
        QCOMPARE(scene.originX, 98);
        QCOMPARE(loadStructureTemplate("igloo/bottom.nbt", 99, -1, 100, -50, 64).blocks.size(), 35);

        // A path that is no plain relative name never reaches a file.
        QVERIFY(writeBytes(gameDataDir() + "/structures/outside.nbt", iglooTemplate()));
        QCOMPARE(loadStructureTemplate("../outside.nbt", 1, 0, 0, 0, 64).blocks.size(), 0);
        QCOMPARE(loadStructureTemplate("", 1, 0, 0, 0, 64).blocks.size(), 0);

        QVERIFY(writeTemplate("igloo/bottom.nbt", gzipBytes(iglooTemplate())));
        QCOMPARE(loadStructureTemplate("igloo/bottom.nbt", 1, 0, 0, 0, 64).blocks.size(), 0);
    }

    void surfaceScenesTakeTheTemplate()
    {
        // Without the file the igloo is built: its hatch lies on the ground layer at the centre.
        const VoxelScene without = buildStructureScene(4, 1, 0, 100, -50, 64, false);
        QCOMPARE(QVector<int>({without.sizeX, without.sizeY, without.sizeZ}), QVector<int>({40, 34, 40}));
        QCOMPARE(QVector<int>({without.originX, without.originY, without.originZ}), QVector<int>({80, 57, -70}));
        QVERIFY(std::any_of(without.blocks.cbegin(), without.blocks.cend(), [](const VoxelBlock& block) {
            return block.x == 20 && block.y == 7 && block.z == 20 &&
                   block.tableIndex == blockTableRow(QStringLiteral("minecraft:oak_trapdoor"));
        }));
        QCOMPARE(without.title, structureSceneTitle(4, false));

        QVERIFY(writeTemplate("igloo/bottom.nbt", iglooTemplate()));
        const VoxelScene scene = buildStructureScene(4, 1, 0, 100, -50, 64, false);
        QCOMPARE(scene.blocks.size(), 35);
        QCOMPARE(scene.title, structureTemplateTitle(4));
        QVERIFY(scene.title.endsWith(QStringLiteral(" · 官方结构（真实方块）")));
        QCOMPARE(QVector<int>({scene.originX, scene.originY, scene.originZ}), QVector<int>({98, 63, -53}));
        QCOMPARE(scene.wikiUrl, structureWikiUrl(4));
        QCOMPARE(scene.notes, structureNotes(4));
        QCOMPARE(scene.baseY, 64);
        QVERIFY(!scene.underground);

        // The underground section ignores templates; a type without one is built.
        QCOMPARE(buildStructureScene(4, 1, 0, 100, -50, 64, true).sizeY, 80);
        const VoxelScene pyramid = buildStructureScene(1, 1, 0, 100, -50, 64, false);
        QCOMPARE(pyramid.sizeX, 40);
        QVERIFY(pyramid.blocks.first().id.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StructureTemplateTest)

#include "tst_structure_template.moc"

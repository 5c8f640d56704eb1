/*
 * Runs the worldgen reader, the output check and the release cache against folders on disk. A test
 * starts from an empty TempGameDir, fills it from an unpacked archive, from the handmade layout
 * through copyTiny, or file by file, and then calls the function under test. Table-driven tests
 * take their rows from the _data slot of the same name, which Qt Test runs first. Refusals are
 * judged by a piece of the error text, so the wording of the messages is part of what is tested.
 * The last test changes the process-wide data root and sets it again when it ends.
 */
#include "FakeDataGenerator.h"
#include "TempGameDir.h"

#include "app/TarGz.h"
#include "seedmap/worldgen/GeneratorOutput.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QtTest>

// The reader of the data generator's output (both layouts, real and handmade
// files, malformed ones refused with a reason) and the checks that the
// untrusted output passes before it is kept.
class WorldgenReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void realData_data();
    void realData();
    void tinyLayout();
    void malformed_data();
    void malformed();
    void notALayout();
    void outputChecks_data();
    void outputChecks();
    void releaseDataReadOnce();

private:
    // A copy of the handmade layout in folder.
    static void copyTiny(const QString& folder);
};

// A failed QVERIFY in here records the failure and returns from this helper, not from the test
// that called it.
void WorldgenReaderTest::copyTiny(const QString& folder)
{
    const QDir tiny(FakeDataGenerator::tinyLayout());
    QDirIterator it(tiny.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the layout is kept, so data/minecraft/worldgen/noise/offset.json lands at
        // the same place under folder.
        const QString target = folder + QLatin1Char('/') + tiny.relativeFilePath(file);
        // QFile::copy creates no folders, so the parent has to exist first. It also refuses to
        // overwrite, so folder must not already hold these files.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(file, target));
    }
}

void WorldgenReaderTest::realData_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("layout");
    // Counts climate entries, while the next column counts the distinct biome names among them. In
    // the first row 7578 entries share 50 names, about 150 entries a name.
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("biomes");

    QTest::newRow("1.18.2") << "1.18.2.tar.gz" << "1.18" << 7578 << 50;
    QTest::newRow("1.21.4") << "1.21.4.tar.gz" << "1.19+" << 7593 << 54;
}

void WorldgenReaderTest::realData()
{
    QFETCH(QString, archive);
    QFETCH(QString, layout);
    QFETCH(int, entries);
    QFETCH(int, biomes);
    // Introduces path, which the unpacking below reads from.
    WORLDGEN_TESTDATA_OR_SKIP(path, archive);

    TempGameDir dir;
    QString error;
    QVERIFY2(extractTarGz(path, dir.path(), &error), qPrintable(error));
    const worldgen::ReleaseDataPtr data = worldgen::loadData(dir.path(), &error);
    QVERIFY2(data, qPrintable(error));

    QCOMPARE(data->layout, layout);
    QCOMPARE(data->overworldBiomes.size(), entries);
    // The set drops repeated names, which turns the long entry list into the number of different
    // biomes.
    QSet<QString> names;
    for (const worldgen::BiomeParameters& entry : data->overworldBiomes)
        names.insert(entry.biome);
    QCOMPARE(names.size(), biomes);
    QCOMPARE(data->netherBiomes.size(), 5);

    // The sets are kept as JSON objects under their full ids. A missing key yields an undefined
    // value whose toInt() is 0, so a lost field fails the comparisons with 34, 8, 10387312 and -9.
    const QJsonObject villages = data->structureSets.value(QStringLiteral("minecraft:villages"));
    const QJsonObject placement = villages.value(QLatin1String("placement")).toObject();
    QCOMPARE(placement.value(QLatin1String("spacing")).toInt(), 34);
    QCOMPARE(placement.value(QLatin1String("separation")).toInt(), 8);
    QCOMPARE(placement.value(QLatin1String("salt")).toInt(), 10387312);
    const QJsonObject continentalness = data->noises.value(QStringLiteral("minecraft:continentalness"));
    QCOMPARE(continentalness.value(QLatin1String("firstOctave")).toInt(), -9);

    // Ids keep their sub-folders; the bare-number function is kept as a number.
    QVERIFY(data->densityFunctions.contains(QStringLiteral("minecraft:overworld/continents")));
    // An id that is absent would give a value that is not a number, so this covers presence as
    // well as type.
    QVERIFY(data->densityFunctions.value(QStringLiteral("minecraft:zero")).isDouble());
    QVERIFY(data->noiseSettings.contains(QStringLiteral("minecraft:overworld")));
    QVERIFY(data->structures.contains(QStringLiteral("minecraft:village_plains")));
    // An unknown tag would also give an empty list, so this one check proves that the tag was
    // found and has values.
    QVERIFY(!data->biomeTags.value(QStringLiteral("minecraft:has_structure/village_plains")).isEmpty());
}

void WorldgenReaderTest::tinyLayout()
{
    TempGameDir dir;
    copyTiny(dir.path());
    QString error;
    const worldgen::ReleaseDataPtr data = worldgen::loadData(dir.path(), &error);
    QVERIFY2(data, qPrintable(error));

    QCOMPARE(data->layout, QStringLiteral("1.19+"));
    QCOMPARE(data->overworldBiomes.size(), 3);
    // A folder named relative to the working directory reads the same.
    const worldgen::ReleaseDataPtr relative =
        worldgen::loadData(QDir::current().relativeFilePath(dir.path()), &error);
    QVERIFY2(relative, qPrintable(error));
    // Compares the number of ids, not their contents: files lost while walking the relative path
    // would show up as a smaller count.
    QCOMPARE(relative->densityFunctions.keys().size(), data->densityFunctions.keys().size());
    // Entries are picked by position, here and in the Nether list below, so the test depends on
    // the order in which the reader keeps them.
    const worldgen::BiomeParameters& plains = data->overworldBiomes.at(0);
    QCOMPARE(plains.biome, QStringLiteral("minecraft:plains"));
    // QCOMPARE on doubles allows a tiny relative difference, so values such as -0.45 need not
    // match to the last bit. Against 0.0, as for depth below, that tolerance shrinks to nothing
    // and the value must be exactly zero.
    QCOMPARE(plains.temperature.min, -0.45);
    QCOMPARE(plains.temperature.max, 0.2);
    // A single number is a range of one point.
    QCOMPARE(plains.depth.min, 0.0);
    QCOMPARE(plains.depth.max, 0.0);
    QCOMPARE(data->netherBiomes.at(1).offset, 0.175);
    QCOMPARE(data->densityFunctions.value(QStringLiteral("minecraft:zero")).toDouble(), 0.0);
    // Tag values stay raw, nested tags with their "#", the optional one included.
    QCOMPARE(data->biomeTags.value(QStringLiteral("minecraft:has_structure/village_plains")),
             QStringList({"minecraft:plains", "#minecraft:is_flat", "#minecraft:not_here"}));
}

// Files written over a copy of the handmade layout ("" removes the file or
// folder), and a piece of the reason the reader must give.
void WorldgenReaderTest::malformed_data()
{
    // files and contents run in parallel: contents[i] is written to files[i], so both lists of a
    // row need the same length.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<QString>("reason");

    // These paths serve twice, as the place to write and as the start of the expected message, so
    // the reader has to name files relative to the folder it was given.
    const QString noise = QStringLiteral("data/minecraft/worldgen/noise/offset.json");
    const QString functions = QStringLiteral("data/minecraft/worldgen/density_function/");
    const QString overworld = QStringLiteral("reports/biome_parameters/minecraft/overworld.json");
    const QString tags = QStringLiteral("data/minecraft/tags/worldgen/biome/");
    // Builds a whole biome list with one entry in which only the temperature varies, so nothing
    // else in it can be the cause of a refusal. The argument is pasted in as raw JSON: a string
    // has to bring its own quotes, as in "\"warm\"", and a range its brackets.
    auto entry = [](const QString& temperature) {
        return QStringLiteral("{\"biomes\": [{\"biome\": \"minecraft:plains\", \"parameters\": {\"temperature\": %1, "
                              "\"humidity\": 0, \"continentalness\": 0, \"erosion\": 0, \"depth\": 0, "
                              "\"weirdness\": 0, \"offset\": 0}}]}")
            .arg(temperature);
    };

    QTest::newRow("missing field") << QStringList{noise} << QStringList{"{\"amplitudes\": [1.0]}"}
                                   << noise + "：缺少字段 firstOctave";
    QTest::newRow("wrong type") << QStringList{noise} << QStringList{"{\"firstOctave\": -3, \"amplitudes\": \"1\"}"}
                                << noise + "：字段 amplitudes 的类型不对";
    QTest::newRow("parameter of text") << QStringList{overworld} << QStringList{entry("\"warm\"")}
                                       << overworld + "：字段 biomes[0].parameters.temperature 的类型不对";
    // The lower bound 0.5 comes before the upper bound -0.5. Both are numbers, so the type is
    // right and only the order is wrong.
    QTest::newRow("range upside down") << QStringList{overworld} << QStringList{entry("[0.5, -0.5]")}
                                       << "biomes[0].parameters.temperature 的最小值大于最大值";
    QTest::newRow("list without biomes") << QStringList{overworld} << QStringList{"{}"}
                                         << overworld + "：缺少字段 biomes";
    QTest::newRow("function without type") << QStringList{functions + "zero.json"} << QStringList{"{\"argument\": 1}"}
                                           << "zero.json：缺少字段 type";
    // The argument of flat_cache is a density function, so a string in that place is looked up
    // among the functions.
    QTest::newRow("unknown function")
        << QStringList{functions + "shift_x.json"}
        << QStringList{"{\"type\": \"minecraft:flat_cache\", \"argument\": \"minecraft:nowhere\"}"}
        << functions + "shift_x.json：引用了不存在的密度函数 minecraft:nowhere";
    // Same file and same unknown id as in the row before, but shift_a takes a noise. The
    // function's type decides which table the id is looked up in, and the message changes with it.
    QTest::newRow("unknown noise")
        << QStringList{functions + "shift_x.json"}
        << QStringList{"{\"type\": \"minecraft:shift_a\", \"argument\": \"minecraft:nowhere\"}"}
        << "引用了不存在的噪声 minecraft:nowhere";
    QTest::newRow("unknown function in the router")
        << QStringList{"data/minecraft/worldgen/noise_settings/overworld.json"}
        << QStringList{"{\"noise_router\": {\"depth\": \"minecraft:overworld/depth\"}}"}
        << "noise_settings/overworld.json：引用了不存在的密度函数 minecraft:overworld/depth";
    // The way back from b to a goes through a square written inline inside abs, so the search for
    // references has to descend into nested functions. The message names only those with an id and
    // repeats the first one to close the loop.
    QTest::newRow("reference cycle")
        << QStringList{functions + "a.json", functions + "b.json"}
        << QStringList{"{\"type\": \"minecraft:abs\", \"argument\": \"minecraft:b\"}",
                       "{\"type\": \"minecraft:abs\", \"argument\": {\"type\": \"minecraft:square\", \"argument\": "
                       "\"minecraft:a\"}}"}
        << "密度函数引用成环（minecraft:a → minecraft:b → minecraft:a）";
    // Removing the structure's file leaves the villages set pointing at it, and the set is the
    // file that gets named.
    QTest::newRow("unknown structure")
        << QStringList{"data/minecraft/worldgen/structure/village_plains.json"} << QStringList{""}
        << "structure_set/villages.json：引用了不存在的结构 minecraft:village_plains";
    // is_flat is rewritten without values so that it refers to nothing itself, and the missing tag
    // has to be reported for something else that uses it.
    QTest::newRow("unknown tag of a structure")
        << QStringList{tags + "has_structure/village_plains.json", tags + "is_flat.json"}
        << QStringList{"", "{\"values\": []}"} << "引用了不存在的群系标签 #minecraft:has_structure/village_plains";
    // A plain entry that names a missing tag is refused, unlike the optional #minecraft:not_here
    // that tinyLayout expects to be kept.
    QTest::newRow("unknown nested tag") << QStringList{tags + "is_flat.json"}
                                        << QStringList{"{\"values\": [\"#minecraft:is_steep\"]}"}
                                        << "is_flat.json：引用了不存在的群系标签 #minecraft:is_steep";
    // The copied village_plains tag already lists #minecraft:is_flat, so pointing is_flat back at
    // it closes the loop.
    QTest::newRow("tag cycle") << QStringList{tags + "is_flat.json"}
                               << QStringList{"{\"values\": [\"#minecraft:has_structure/village_plains\"]}"}
                               << "群系标签引用成环";
    QTest::newRow("broken JSON") << QStringList{noise} << QStringList{"{\"firstOctave\": "}
                                 << noise + "：不是有效的 JSON";
    // One bare number is a legal function file, so the parser has to accept it and still refuse
    // whatever follows it.
    QTest::newRow("two bare values") << QStringList{functions + "zero.json"} << QStringList{"1, 2"}
                                     << "zero.json：不是有效的 JSON";
    // The path is a folder here. Its absence has a message of its own, different from that of a
    // missing file in the next row.
    QTest::newRow("missing table") << QStringList{"data/minecraft/worldgen/structure_set"} << QStringList{""}
                                   << "data/minecraft/worldgen/structure_set：文件夹不存在";
    QTest::newRow("missing nether list") << QStringList{"reports/biome_parameters/minecraft/nether.json"}
                                         << QStringList{""} << "nether.json：文件不存在";
}

void WorldgenReaderTest::malformed()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, contents);
    QFETCH(QString, reason);

    TempGameDir dir;
    copyTiny(dir.path());
    for (int i = 0; i < files.size(); ++i) {
        // A row does not say whether its path is a file or a folder, so both removals are tried
        // and their results ignored. The one that does not fit leaves the path alone.
        if (contents.at(i).isEmpty()) {
            QFile::remove(dir.filePath(files.at(i)));
            QDir(dir.filePath(files.at(i))).removeRecursively();
        } else {
            dir.writeFile(files.at(i), contents.at(i).toUtf8());
        }
    }
    QString error;
    // Refusal means a null result together with a reason. The reason is matched as a part of the
    // text, so a row may leave out the start of the path.
    QVERIFY(!worldgen::loadData(dir.path(), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void WorldgenReaderTest::notALayout()
{
    TempGameDir dir;
    // A single report that belongs to neither layout: the folder is not empty, yet it must be
    // refused as a whole and not for one missing file.
    dir.writeFile(QStringLiteral("reports/blocks.json"), "{}");
    QString error;
    QVERIFY(!worldgen::loadData(dir.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("不是游戏数据生成器的输出")), qPrintable(error));
}

// Files of an output folder checked under small limits (3 files, 100 bytes
// each, 150 in all), and the piece of the reason expected (empty: accepted).
void WorldgenReaderTest::outputChecks_data()
{
    // An item is either a bare name, which gets a small default body, or "name=body". The link
    // column names a link to be made to the first file.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("reason");

    QTest::newRow("accepted") << QStringList{"a/b.json", "c.json"} << QString() << QString();
    QTest::newRow("bare value accepted") << QStringList{"zero.json=0.5"} << QString() << QString();
    // 120 bytes pass the limit of 100 for one file but stay under 150 in all, so only the limit
    // for a single file can refuse it.
    QTest::newRow("file too large") << QStringList{"big.json=" + QString(120, QLatin1Char('1'))} << QString()
                                    << "big.json：文件过大";
    QTest::newRow("too many files") << QStringList{"a.json", "b.json", "c.json", "d.json"} << QString()
                                    << "：文件超过 3 个";
    // Each file has 90 bytes and passes alone; together they have 180, over 150. The message must
    // name b.json, so the files have to be added up in name order: 90 after a.json, 180 after
    // b.json.
    QTest::newRow("too much in all") << QStringList{"a.json=" + QString(90, QLatin1Char('1')),
                                                    "b.json=" + QString(90, QLatin1Char('2'))}
                                     << QString() << "b.json：生成的文件合计超过";
    QTest::newRow("capital letters") << QStringList{"Noise.json"} << QString() << "Noise.json：文件名不合规";
    // The file is called "..json", which is not a step to the parent folder. Its leading dot makes
    // it hidden on Unix, so the walk has to include hidden files to see it.
    QTest::newRow("two dots") << QStringList{"a/..json"} << QString() << "a/..json：文件名不合规";
    QTest::newRow("blank in a name") << QStringList{"a b.json"} << QString() << "文件名不合规";
    // The link's target a.json is acceptable by itself, which leaves the link as the only reason
    // to refuse.
    QTest::newRow("link") << QStringList{"a.json"} << QStringLiteral("l.json") << "l.json：是链接";
    QTest::newRow("not JSON") << QStringList{"a.json={"} << QString() << "a.json：不是有效的 JSON";
}

void WorldgenReaderTest::outputChecks()
{
    QFETCH(QStringList, files);
    QFETCH(QString, link);
    QFETCH(QString, reason);

    TempGameDir dir;
    for (const QString& file : files) {
        // Splits at the first '=': "zero.json=0.5" gives 9, so the name is the first 9 characters
        // and the body is "0.5". Without '=' the result is -1 and the default body is used.
        const int split = file.indexOf(QLatin1Char('='));
        dir.writeFile(split < 0 ? file : file.left(split), split < 0 ? QByteArray("{\"a\": 1}") : file.mid(split + 1).toUtf8());
    }
    if (!link.isEmpty())
        QVERIFY(QFile::link(dir.filePath(files.first()), dir.filePath(link)));

    worldgen::OutputLimits limits;
    limits.files = 3;
    limits.fileBytes = 100;
    limits.totalBytes = 150;
    QVector<worldgen::OutputFile> listed;
    QString error;
    const bool ok = worldgen::checkOutput(dir.path(), limits, &listed, &error);
    if (reason.isEmpty()) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(listed.size(), files.size());
        // A SHA-1 digest has 20 bytes, which makes 40 hexadecimal digits.
        QCOMPARE(listed.first().sha1.size(), 40);
    } else {
        QVERIFY(!ok);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

void WorldgenReaderTest::releaseDataReadOnce()
{
    TempGameDir root;
    worldgen::setDataRoot(root.path());
    QCOMPARE(worldgen::releaseFolder(QStringLiteral("r1")), root.filePath(QStringLiteral("r1")));
    QString error;
    // The folder does not exist yet. This failure must not be remembered, because the same release
    // has to load once the files are copied in below.
    QVERIFY(!worldgen::releaseData(QStringLiteral("r1"), &error));
    QVERIFY2(error.contains(QStringLiteral("r1")), qPrintable(error));

    copyTiny(root.filePath(QStringLiteral("r1")));
    const worldgen::ReleaseDataPtr first = worldgen::releaseData(QStringLiteral("r1"), &error);
    QVERIFY2(first, qPrintable(error));
    // Compares the pointers, not the contents: the second call has to hand out the object that is
    // already loaded.
    QCOMPARE(worldgen::releaseData(QStringLiteral("r1")), first);
    worldgen::forgetReleaseData(QStringLiteral("r1"));
    const worldgen::ReleaseDataPtr again = worldgen::releaseData(QStringLiteral("r1"));
    QVERIFY(again);
    // After forgetting, a different object shows that the folder was read again.
    QVERIFY(again != first);
    // The root is shared by the whole process and the temporary folder goes away with this test,
    // so the setting must not outlive it.
    worldgen::setDataRoot(QString());
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(WorldgenReaderTest)
#include "tst_worldgen_reader.moc"

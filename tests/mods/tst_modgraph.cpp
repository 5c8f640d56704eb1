/*
 * Tests the mod graph from jar to screen: scanning jars for metadata, building nodes and edges
 * from the scanned mods, laying the nodes out in columns, and showing them in ModGraphDialog. The
 * first stages are tested through the modgraph functions with small inputs, mostly as data rows.
 * The dialog tests write jars into a temporary folder, open the dialog on it and drive its canvas
 * with buttons and synthetic events. All tests share one temporary directory, so folder names keep
 * them apart. Nodes are identified by their index throughout, which makes node order part of what
 * is checked.
 */
#include "mods/ModGraph.h"
#include "mods/ModGraphDialog.h"

#include "ArchiveBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QTextDocument>
#include <QWheelEvent>
#include <sys/stat.h>

namespace {

using Entries = QVector<QPair<QByteArray, QByteArray>>;

QByteArray jarBytes(const Entries& entries)
{
    // Entries are written in the order given, which lets a test put one metadata file ahead of
    // another in the archive.
    ZipBuilder zip;
    for (const auto& entry : entries)
        zip.deflated(entry.first, entry.second);
    return zip.bytes();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and the write accepted every byte. WriteOnly also truncates, so
    // a shorter jar leaves no tail of an older one.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray fabricJson(const QByteArray& id, const QByteArray& depends)
{
    // The arguments are pasted in without escaping: id must need no JSON escapes, and depends must
    // be a complete JSON value such as {"sodium":"*"}.
    return R"({"schemaVersion":1,"id":")" + id + R"(","name":")" + id + R"(","version":"1.0","depends":)" + depends +
           "}";
}

// "id@version" of each requirement, in order.
QStringList dependsText(const ScannedMod& mod)
{
    QStringList texts;
    for (const ModDependency& dependency : mod.depends)
        texts << dependency.id + "@" + dependency.version;
    return texts;
}

// Builds a scanned mod in memory, so graph tests need no jar. The id also serves as the name, and
// requirements carry no version.
ScannedMod mod(const QString& id, const QStringList& depends, const QStringList& provides = {})
{
    ScannedMod scanned;
    scanned.id = id;
    scanned.name = id;
    for (const QString& dependency : depends)
        scanned.depends << ModDependency{dependency, QString()};
    scanned.provides = provides;
    return scanned;
}

// "label:level" per node, a "!" marking a missing one.
QStringList nodesText(const ModGraph& graph)
{
    QStringList texts;
    for (const GraphNode& node : graph.nodes)
        texts << QStringLiteral("%1%2:%3").arg(node.missing ? "!" : "", node.label).arg(node.level);
    return texts;
}

// Each edge reads "from>to" with indices into graph.nodes, from the requiring mod to the required
// one: "0>2" means that node 0 needs node 2.
QStringList edgesText(const ModGraph& graph)
{
    QStringList texts;
    for (const GraphEdge& edge : graph.edges)
        texts << QStringLiteral("%1>%2").arg(edge.first).arg(edge.second);
    return texts;
}

// Delivers the event directly and synchronously, so its effect can be checked on the next line.
// button is the one that changed and buttons are those held down, so a drag move passes NoButton
// with LeftButton held.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Lets a list of scanned mods be a test data column; it must stand at global scope and before the
// addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(QList<ScannedMod>)

class ModGraphTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Creates the folder if needed and keeps what is already in it. Tests that count jars
    // therefore need a name of their own, while a repeated name such as "eight" is fine when the
    // same files are rewritten.
    QString modsDir(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Writes a folder of jars and opens the dialog on it, shown offscreen.
    std::unique_ptr<ModGraphDialog> openDialog(const QString& folder)
    {
        auto dialog = std::make_unique<ModGraphDialog>(folder, nullptr);
        dialog->show();
        // The tests read canvas sizes and the fitted zoom, so the window has to be up first. On a
        // timeout the result is null, which callers check before using the dialog.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

    QWidget* canvasOf(ModGraphDialog& dialog) { return dialog.findChild<QWidget*>(QStringLiteral("graphCanvas")); }

    // The folder of eight jars the dialog tests look at.
    QString eightJars()
    {
        // Two requirements name platform ids, fabricloader and minecraft, which get no node.
        // Architectury has no jar, so it becomes the one missing node, giving nine nodes for eight
        // jars.
        const QString dir = modsDir("eight");
        const QVector<QPair<QString, QByteArray>> jars = {
            {"fabric-api.jar", fabricJson("fabric-api", R"({"fabricloader":"*"})")},
            {"sodium.jar", fabricJson("sodium", R"({"fabric-api":"*","minecraft":"1.20.4"})")},
            {"iris.jar", fabricJson("iris", R"({"sodium":"*","fabric-api":"*"})")},
            {"lithium.jar", fabricJson("lithium", R"({"fabricloader":"*"})")},
            {"modmenu.jar", fabricJson("modmenu", R"({"fabric-api":"*"})")},
            {"rei.jar", fabricJson("rei", R"({"architectury":"*","cloth-config":"*"})")},
            {"cloth-config.jar", fabricJson("cloth-config", R"({"fabric-api":"*"})")},
            {"journeymap.jar", fabricJson("journeymap", R"({"fabric-api":"*","iris":"*"})")},
        };
        for (const auto& jar : jars)
            writeBytes(dir + "/" + jar.first, jarBytes({{"fabric.mod.json", jar.second}}));
        return dir;
    }

private slots:
    // Qt Test skips the test functions if this one fails, so none of them runs without a usable
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each jar is written as qmod-1.0.jar, so "qmod-1.0" in the expected columns is the fallback
    // taken from the file name. Only the .jar ending is cut; the dot in the version stays.
    void scansMetadata_data()
    {
        QTest::addColumn<QByteArray>("jar");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("depends");
        QTest::addColumn<QStringList>("authors");
        QTest::addColumn<QStringList>("provides");

        // Requirements come out in key order, not file order. An array of versions yields its
        // first entry, 1.20.4, and an object as version yields an empty one. Authors may be
        // strings or objects with a name; the number 7 is dropped.
        QTest::newRow("fabric") << jarBytes({{"fabric.mod.json", R"({"id":"sodium","name":"Sodium","version":"0.5.8",
                "authors":["JellySquid",{"name":"IMS"},7],
                "depends":{"minecraft":["1.20.4","1.20.5"],"fabricloader":">=0.15","fabric-api":{"x":1}}})"}})
                                << "sodium"
                                << "Sodium"
                                << "0.5.8" << QStringList{"fabric-api@", "fabricloader@>=0.15", "minecraft@1.20.4"}
                                << QStringList{"JellySquid", "IMS"} << QStringList();
        // A depends array gives no requirements here, while provides accepts both plain strings
        // and objects with an id. With no name in the metadata, the file name is shown, not the
        // id.
        QTest::newRow("quilt, depends as an array")
            << jarBytes({{"quilt.mod.json", R"({"schema_version":1,"quilt_loader":{"id":"qmod","version":"2.0",
                "depends":[{"id":"quilt_loader"},"qsl"],"provides":["qalias",{"id":"qalias2"}]}})"}})
            << "qmod"
            << "qmod-1.0"
            << "2.0" << QStringList() << QStringList() << QStringList{"qalias", "qalias2"};
        // The first [[mods]] table wins, so "second" must not replace "jei". Indentation and a
        // CRLF ending are tolerated, and the version placeholder is passed on unexpanded.
        QTest::newRow("mods.toml, quoted values")
            << jarBytes(
                   {{"META-INF/mods.toml", "modLoader=\"javafml\"\n[[mods]]\n  modId=\"jei\"\n"
                                           "  version=\"${file.jarVersion}\"\r\n  displayName=\"Just Enough Items\"\n"
                                           "[[mods]]\nmodId=\"second\"\ndisplayName=\"Second\"\n"}})
            << "jei"
            << "Just Enough Items"
            << "${file.jarVersion}" << QStringList() << QStringList() << QStringList();
        // The toml entry comes first in the archive, so this shows that priority goes by the kind
        // of metadata and not by archive order.
        QTest::newRow("fabric before mods.toml")
            << jarBytes({{"META-INF/mods.toml", "modId=\"forgeid\"\n"}, {"fabric.mod.json", R"({"id":"fabricid"})"}})
            << "fabricid"
            << "qmod-1.0"
            << "" << QStringList() << QStringList() << QStringList();
        // Unreadable JSON does not fall through to mods.toml: the id is the file name and not "x".
        QTest::newRow("broken json") << jarBytes({{"fabric.mod.json", R"({"id":"half", "depends":{"a":)"},
                                                  {"META-INF/mods.toml", "modId=\"x\"\n"}})
                                     << "qmod-1.0"
                                     << "qmod-1.0"
                                     << "" << QStringList() << QStringList() << QStringList();
        QTest::newRow("no metadata") << jarBytes({{"a/B.class", "\xca\xfe\xba\xbe"}}) << "qmod-1.0"
                                     << "qmod-1.0"
                                     << "" << QStringList() << QStringList() << QStringList();
        QTest::newRow("not a zip") << QByteArray("just text") << "qmod-1.0"
                                   << "qmod-1.0"
                                   << "" << QStringList() << QStringList() << QStringList();

        const QByteArray inner =
            jarBytes({{"fabric.mod.json", R"({"id":"fabric-api-base","provides":["fapi-alias"]})"}});
        // This jar sits two levels down, inside middle.jar. Its id must not appear in the result,
        // because bundled jars are followed for one level only.
        const QByteArray deeper = jarBytes({{"fabric.mod.json", R"({"id":"too-deep"})"}});
        const QByteArray middle =
            jarBytes({{"fabric.mod.json", R"({"id":"middle","jars":[{"file":"META-INF/jars/deeper.jar"}]})"},
                      {"META-INF/jars/deeper.jar", deeper}});
        // The mod's own provides come first, then for each bundled jar, in listed order, its id
        // and its provides. absent.jar is listed but not in the archive, and it is skipped without
        // ending the scan.
        QTest::newRow("provides and nested jars")
            << jarBytes({{"fabric.mod.json", R"({"id":"fabric-api","provides":["fabric"],"jars":[
                   {"file":"META-INF/jars/inner.jar"},{"file":"META-INF/jars/absent.jar"},{"file":"META-INF/jars/middle.jar"}]})"},
                         {"META-INF/jars/inner.jar", inner},
                         {"META-INF/jars/middle.jar", middle}})
            << "fabric-api"
            << "qmod-1.0"
            << "" << QStringList() << QStringList() << QStringList{"fabric", "fabric-api-base", "fapi-alias", "middle"};

        // A few KiB that would inflate to hundreds of MiB: metadata and bundled
        // jars are read within small limits, each bundled jar once.
        QTest::newRow("metadata past its limit")
            << jarBytes(
                   {{"fabric.mod.json", QByteArray(R"({"id":"padded",)").append(QByteArray(2 << 20, ' ')).append('}')}})
            << "qmod-1.0"
            << "qmod-1.0"
            << "" << QStringList() << QStringList() << QStringList();
        // 40 MiB of zero bytes deflate to very little, so the jar itself stays small. inner.jar is
        // listed after the large entries, and its ids are still expected: a refused entry must not
        // stop the ones behind it.
        const QByteArray bomb = QByteArray(40 << 20, '\0');
        QTest::newRow("bundled jars past the budget, one listed twice")
            << jarBytes({{"fabric.mod.json", R"({"id":"host","jars":[{"file":"META-INF/jars/a.jar"},
                   {"file":"META-INF/jars/a.jar"},{"file":"META-INF/jars/b.jar"},{"file":"META-INF/jars/inner.jar"}]})"},
                         {"META-INF/jars/a.jar", bomb},
                         {"META-INF/jars/b.jar", bomb},
                         {"META-INF/jars/inner.jar", inner}})
            << "host"
            << "qmod-1.0"
            << "" << QStringList() << QStringList() << QStringList{"fabric-api-base", "fapi-alias"};
    }

    void scansMetadata()
    {
        QFETCH(QByteArray, jar);
        // The same path is overwritten for each row. Its base name is what the fallback rows
        // expect, so renaming it breaks them.
        const QString path = modsDir("scan") + "/qmod-1.0.jar";
        QVERIFY(writeBytes(path, jar));
        const ScannedMod scanned = modgraph::scanJar(path);
        QCOMPARE(scanned.path, path);
        QTEST(scanned.id, "id");
        QTEST(scanned.name, "name");
        QTEST(scanned.version, "version");
        QTEST(dependsText(scanned), "depends");
        QTEST(scanned.authors, "authors");
        QTEST(scanned.provides, "provides");
    }

    void scansJarsOfTheFolderOnly()
    {
        const QString dir = modsDir("folder");
        // b.jar is written before a.jar to show that the result follows the file name and not the
        // order of creation.
        QVERIFY(writeBytes(dir + "/b.jar", jarBytes({{"fabric.mod.json", R"({"id":"bee"})"}})));
        // A jar that cannot be read is still listed, under its file name, so the result holds "a".
        QVERIFY(writeBytes(dir + "/a.jar", QByteArray("broken")));
        QVERIFY(writeBytes(dir + "/c.jar.disabled", jarBytes({{"fabric.mod.json", R"({"id":"off"})"}})));
        QVERIFY(writeBytes(dir + "/readme.txt", "text"));
        // A directory whose name ends in .jar must not be taken for a jar.
        QDir(dir).mkdir("d.jar");
        // Links to what never ends (a device) or never starts (a pipe nobody writes).
        QVERIFY(QFile::link("/dev/zero", dir + "/zero.jar"));
        const QString fifo = m_dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening a pipe for reading blocks until someone opens it for writing, so a scan that
        // followed this link would hang the test instead of failing it.
        QVERIFY(QFile::link(fifo, dir + "/pipe.jar"));
        QStringList ids;
        for (const ScannedMod& scanned : ModGraphDialog::scanMods(dir))
            ids << scanned.id;
        QCOMPARE(ids, (QStringList{"a", "bee"}));
        QVERIFY(ModGraphDialog::scanMods(m_dir.filePath("absent")).isEmpty());
    }

    void buildsTheGraph_data()
    {
        QTest::addColumn<QList<ScannedMod>>("mods");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("edges");

        // Both jars' requirements leave from node 1, because the id "a" resolves to the later jar.
        // The first jar stays at level 0 without edges, although it requires b itself.
        QTest::newRow("two jars of one id: edges start at the later one")
            << QList<ScannedMod>{mod("a", {"b"}), mod("a", {"c"}), mod("b", {}), mod("c", {})}
            << QStringList{"a:0", "a:1", "b:0", "c:0"} << QStringList{"1>2", "1>3"};
        // The edge 2>0 that closes the circle is kept but raises no level. So c stays at 1
        // although it requires a; b, which needs c, gets 2, and a gets 3.
        QTest::newRow("cycle") << QList<ScannedMod>{mod("a", {"b"}), mod("b", {"c"}), mod("c", {"a"})}
                               << QStringList{"a:3", "b:2", "c:1"} << QStringList{"0>1", "1>2", "2>0"};
        // A requirement on itself makes no edge, yet it still lifts the node to level 1.
        QTest::newRow("requires itself") << QList<ScannedMod>{mod("a", {"a"})} << QStringList{"a:1"} << QStringList();
        // Both mods share a single missing node. It is appended after the installed ones, so
        // installed mods keep the indices they had in the input.
        QTest::newRow("one missing id required by two")
            << QList<ScannedMod>{mod("x", {"lib"}), mod("y", {"lib"})} << QStringList{"x:1", "y:1", "!lib:0"}
            << QStringList{"0>2", "1>2"};
        // Hidden ids leave no trace: no node, no edge and no rise in level.
        QTest::newRow("platform ids are hidden")
            << QList<ScannedMod>{mod("a", {"minecraft", "fabricloader", "fabric-loader", "java", "quilt_loader",
                                           "quiltloader", "forge", "neoforge"})}
            << QStringList{"a:0"} << QStringList();
        // Ids are compared exactly. "Minecraft" with a capital is not the hidden platform id, and
        // cloth-config and cloth_config become two separate missing nodes.
        QTest::newRow("a missing library mod shows")
            << QList<ScannedMod>{mod("rei", {"cloth-config", "cloth_config", "Minecraft"})}
            << QStringList{"rei:1", "!cloth-config:0", "!cloth_config:0", "!Minecraft:0"}
            << QStringList{"0>1", "0>2", "0>3"};
        // The requirement on fabric-api-base leads to node 1, which provides it, and cloth_config
        // leads to node 2. Node 2 also claims the id fabric-api, but that must not draw the first
        // edge away from the mod that really has this id.
        QTest::newRow("provided and bundled ids count as installed")
            << QList<ScannedMod>{mod("a", {"fabric-api-base", "cloth_config"}),
                                 mod("fabric-api", {}, {"fabric-api-base"}),
                                 mod("cloth-config", {}, {"cloth_config", "fabric-api"})}
            << QStringList{"a:1", "fabric-api:0", "cloth-config:0"} << QStringList{"0>1", "0>2"};
    }

    void buildsTheGraph()
    {
        QFETCH(QList<ScannedMod>, mods);
        const ModGraph graph = modgraph::buildModGraph(mods);
        QTEST(nodesText(graph), "nodes");
        QTEST(edgesText(graph), "edges");
    }

    void nodeWidthIsClamped()
    {
        // 200 gives 226, which is 26 more than the argument. The same addition would give 36 for
        // 10 and 626 for 600, so those two are held at the bounds 176 and 320.
        QCOMPARE(modgraph::nodeWidthFor(10), 176.0);
        QCOMPARE(modgraph::nodeWidthFor(200), 226.0);
        QCOMPARE(modgraph::nodeWidthFor(600), 320.0);
    }

    // A cell is the node width plus 26, so 176 gives 202. The step is the spread over the canvas,
    // held between one cell and 300. The height is 52 for each row, and the top centres that
    // height plus 12 in the canvas.
    void laysOut_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("perLevel");
        QTest::addColumn<double>("nodeWidth");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");

        // One column, centred: (600 - (156 + 12)) / 2.
        QTest::newRow("one level") << 1 << 3 << 176.0 << QSizeF(800, 600) << 202 << 156 << 216;
        // The spread (3000 - 192) / 19 = 147 is below a cell: 20 columns a cell apart, wider than the canvas.
        QTest::newRow("20 levels stay side by side") << 20 << 1 << 176.0 << QSizeF(3000, 600) << 202 << 52 << 268;
        // The spread (1100 - 192) / 11 = 82 is below the cell of 202, so the columns run past the
        // canvas edge. The top is (360 - (104 + 12)) / 2 = 122.
        QTest::newRow("narrow canvas keeps its columns") << 12 << 2 << 176.0 << QSizeF(1100, 360) << 202 << 104 << 122;
        // (1500 - 192) / 5 = 261 lies within 202 … 300.
        QTest::newRow("spread over a wide canvas") << 6 << 1 << 176.0 << QSizeF(1500, 600) << 261 << 52 << 268;
        // (2000 - 192) / 2 = 904 is cut to 300, so that a few columns do not drift far apart.
        QTest::newRow("wide spread stops at 300") << 3 << 1 << 176.0 << QSizeF(2000, 600) << 300 << 52 << 268;
        // The cell 320 + 26 = 346 exceeds the upper bound of 300, and the cell wins; otherwise
        // neighbouring nodes would overlap.
        QTest::newRow("cells over 299 are the step") << 3 << 1 << 320.0 << QSizeF(2000, 600) << 346 << 52 << 268;
        // The top is centred only when more than 21 px are left over.
        QTest::newRow("21 px left over") << 1 << 1 << 176.0 << QSizeF(400, 85) << 202 << 52 << 10;
        // One row needs 52 + 12 = 64, so 86 leaves 22 and the top is 11. In the row above, 85
        // leaves 21 and the top stays at 10.
        QTest::newRow("22 px left over") << 1 << 1 << 176.0 << QSizeF(400, 86) << 202 << 52 << 11;
    }

    void laysOut()
    {
        QFETCH(int, levels);
        QFETCH(int, perLevel);
        QFETCH(double, nodeWidth);
        QFETCH(QSizeF, area);
        QVector<GraphNode> nodes;
        for (int level = 0; level < levels; ++level) {
            for (int i = 0; i < perLevel; ++i) {
                GraphNode node;
                // The label carries level and row, as in "n2-1". With single-digit rows, sorting
                // by label keeps the order of i, so the expected row can be read back from the
                // label.
                node.label = QStringLiteral("n%1-%2").arg(level).arg(i);
                node.level = level;
                nodes << node;
            }
        }
        // The layout writes x and y into the nodes passed in; the returned value holds the shared
        // measures.
        const GraphLayout layout = modgraph::layOutModGraph(nodes, nodeWidth, area);
        QCOMPARE(layout.columns, levels);
        QTEST(layout.step, "step");
        QTEST(layout.height, "height");
        QTEST(layout.top, "top");

        // Level l is column l, whatever the width: a requiring mod is always right of what it needs.
        for (const GraphNode& node : nodes) {
            const int row = node.label.section('-', 1).toInt();
            QCOMPARE(node.x, 16.0 + node.level * layout.step);
            // A column of three rows is 3 * 52 - 12 = 144 high, as the last row has no gap below
            // it. In a height of 156 that leaves 6 above, so with top 216 the rows start at 222,
            // 274 and 326.
            const int top = layout.top + (layout.height - (perLevel * 52 - 12)) / 2;
            QCOMPARE(node.y, double(top + row * 52));
        }
    }

    // Sorting may change the positions but not the vector: the checks index the nodes in their
    // original order, and edges refer to them by index.
    void sortsAColumnByLabel()
    {
        QVector<GraphNode> nodes(3);
        nodes[0].label = "zeta";
        nodes[1].label = "Alpha";
        nodes[2].label = "beta";
        modgraph::layOutModGraph(nodes, 176, QSizeF(800, 600));
        QVERIFY(nodes[1].y < nodes[2].y);
        QVERIFY(nodes[2].y < nodes[0].y);
    }

    void emptyFolder()
    {
        auto dialog = openDialog(modsDir("empty"));
        QVERIFY(dialog);
        QVERIFY(dialog->nodes().isEmpty());
        // With nothing to fit, the zoom stays at its neutral value.
        QCOMPARE(dialog->zoom(), 1.0);
        bool found = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            found = found || label->text() == "mods 目录里还没有模组。安装几个模组后再回来看依赖关系。";
        QVERIFY(found);
    }

    void dialogShowsTheFolder()
    {
        auto dialog = openDialog(eightJars());
        QVERIFY(dialog);
        QCOMPARE(dialog->nodes().size(), 9); // eight jars and the missing architectury
        int missing = 0;
        for (const GraphNode& node : dialog->nodes())
            missing += node.missing ? 1 : 0;
        // Only architectury has no jar. The platform ids named by the other jars must not be
        // counted as missing.
        QCOMPARE(missing, 1);
        bool found = false;
        const QString summary =
            QStringLiteral("共 8 个模组、%1 条依赖。红色节点 = 缺失的前置。").arg(dialog->edges().size());
        for (QLabel* label : dialog->findChildren<QLabel*>())
            found = found || label->text() == summary;
        QVERIFY(found);
        QVERIFY(!dialog->userAdjusted());
        // Opening fits the graph without counting as a user's change. The fit stops at 1.15, well
        // below the 3.0 that the buttons can reach.
        QVERIFY(dialog->zoom() >= 0.25 && dialog->zoom() <= 1.15);
    }

    void zoomButtonsKeepTheCentre()
    {
        auto dialog = openDialog(eightJars());
        QVERIFY(dialog);
        QWidget* canvas = canvasOf(*dialog);
        QVERIFY(canvas);
        // The integer division matches how QRect::center() rounds: a width of 800 gives 399. Half
        // a pixel of difference would break the 1e-6 comparisons below.
        const QPointF centre((canvas->width() - 1) / 2, (canvas->height() - 1) / 2);
        const double zoom = dialog->zoom();
        // A graph point g is drawn at g * zoom + pan, and this is the inverse. The point under the
        // centre must be the same before and after a zoom.
        const QPointF graphCentre = (centre - dialog->pan()) / zoom;

        dialog->findChild<QPushButton*>("graphZoomIn")->click();
        // The fitted zoom is at most 1.15, so one step gives at most 1.38 and the upper limit
        // cannot interfere.
        QVERIFY(qFuzzyCompare(dialog->zoom(), zoom * 1.2));
        QVERIFY(dialog->userAdjusted());
        const QPointF stillThere = (centre - dialog->pan()) / dialog->zoom();
        QVERIFY(qAbs(stillThere.x() - graphCentre.x()) < 1e-6 && qAbs(stillThere.y() - graphCentre.y()) < 1e-6);

        dialog->findChild<QPushButton*>("graphZoomOut")->click();
        QVERIFY(qFuzzyCompare(dialog->zoom(), zoom));
        // Zooming in and out again must restore the first pan, not only the first zoom, so no
        // drift builds up.
        QVERIFY(qAbs(dialog->pan().x() - (centre.x() - graphCentre.x() * zoom)) < 1e-6);
        QVERIFY(qAbs(dialog->pan().y() - (centre.y() - graphCentre.y() * zoom)) < 1e-6);

        // The zoom label follows.
        bool labelled = false;
        // Adding 0.5 before the cut rounds to the nearest percent: 0.876 is shown as 88%.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labelled = labelled || label->text() == QStringLiteral("%1%").arg(int(zoom * 100 + 0.5));
        QVERIFY(labelled);
    }

    void zoomStopsAtItsLimits()
    {
        // Sixty mods in one column: the fit bottoms out at the smallest zoom.
        const QString dir = modsDir("sixty");
        // Empty files are no valid archives but still count as mods, named after their files.
        // Without requirements they all share level 0, which makes the single tall column.
        for (int i = 0; i < 60; ++i)
            QVERIFY(writeBytes(QStringLiteral("%1/m%2.jar").arg(dir).arg(i), QByteArray()));
        auto dialog = openDialog(dir);
        QVERIFY(dialog);
        QCOMPARE(dialog->zoom(), 0.25);
        const QPointF pan = dialog->pan();
        // At the limit a click has to be a complete no-op: the pan stays, and the view is not
        // marked as adjusted, so it would still be refitted on a resize.
        dialog->findChild<QPushButton*>("graphZoomOut")->click();
        QCOMPARE(dialog->zoom(), 0.25);
        QCOMPARE(dialog->pan(), pan);
        QVERIFY(!dialog->userAdjusted());

        // From 0.25, thirteen steps of 1.2 give about 2.67 and the fourteenth would pass 3, so
        // sixteen clicks are sure to reach the limit.
        for (int i = 0; i < 16; ++i)
            dialog->findChild<QPushButton*>("graphZoomIn")->click();
        QCOMPARE(dialog->zoom(), 3.0);
        const QPointF top = dialog->pan();
        dialog->findChild<QPushButton*>("graphZoomIn")->click();
        QCOMPARE(dialog->zoom(), 3.0);
        QCOMPARE(dialog->pan(), top);
    }

    void wheelZoomsAtTheMouse_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<double>("factor");
        QTest::newRow("up zooms in") << QPoint(0, 120) << 1.15;
        QTest::newRow("down zooms out") << QPoint(0, -120) << 1 / 1.15;
        // Only a positive vertical angle zooms in. A sideways turn has a vertical angle of 0 and
        // therefore takes the zoom-out branch.
        QTest::newRow("sideways zooms out") << QPoint(120, 0) << 1 / 1.15;
    }

    void wheelZoomsAtTheMouse()
    {
        QFETCH(QPoint, angle);
        QFETCH(double, factor);
        auto dialog = openDialog(eightJars());
        QVERIFY(dialog);
        QWidget* canvas = canvasOf(*dialog);
        const double zoom = dialog->zoom();
        // The point lies away from the centre, so zooming about the centre, as the buttons do,
        // would fail the check below.
        const QPoint at(40, 50);
        const QPointF graphPoint = (QPointF(at) - dialog->pan()) / zoom;
        QWheelEvent wheel(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        QVERIFY(qFuzzyCompare(dialog->zoom(), zoom * factor));
        const QPointF after = (QPointF(at) - dialog->pan()) / dialog->zoom();
        QVERIFY(qAbs(after.x() - graphPoint.x()) < 1e-6 && qAbs(after.y() - graphPoint.y()) < 1e-6);
    }

    void panningSurvivesResizeUntilFit()
    {
        auto dialog = openDialog(eightJars());
        QVERIFY(dialog);
        QWidget* canvas = canvasOf(*dialog);
        const QPointF before = dialog->pan();
        sendMouse(canvas, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
        // Two moves show that the steps are not counted twice: (30, -10) and (20, 5) add up to
        // (50, -5). Adding the full distance from the press each time would give (80, -15).
        sendMouse(canvas, QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseMove, QPoint(150, 95), Qt::NoButton, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(150, 95), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(dialog->pan(), before + QPointF(50, -5));
        QVERIFY(dialog->userAdjusted());

        const double zoom = dialog->zoom();
        const QPointF panned = dialog->pan();
        const int width = canvas->width();
        dialog->resize(1200, 800);
        // The canvas gets its new size through the event loop, so the check is retried until it
        // arrives. Only then do the unchanged zoom and pan prove anything.
        QTRY_VERIFY(canvas->width() > width);
        QCOMPARE(dialog->zoom(), zoom);
        QCOMPARE(dialog->pan(), panned);

        // Fit hands control back to the dialog: it clears the adjusted mark, so the next resize
        // computes a new pan.
        dialog->findChild<QPushButton*>("graphFit")->click();
        QVERIFY(!dialog->userAdjusted());
        const QPointF fitted = dialog->pan();
        dialog->resize(1000, 700);
        QTRY_VERIFY(dialog->pan() != fitted);
        QVERIFY(!dialog->userAdjusted());
    }

    void hoverNamesTheNode()
    {
        const QString dir = modsDir("hover");
        QVERIFY(writeBytes(dir + "/a.jar",
                           jarBytes({{"fabric.mod.json", R"({"id":"tagged","name":"<b>Bold</b> & co"})"}})));
        auto dialog = openDialog(dir);
        QVERIFY(dialog);
        QWidget* canvas = canvasOf(*dialog);
        const GraphNode& node = dialog->nodes().first();
        const QPointF inGraph(node.x + 30, node.y + 20);
        // Turns a point inside the node into canvas pixels. The offset of 30 and 20 keeps it clear
        // of the node's edges, so rounding to whole pixels cannot move it outside.
        const QPoint at = (inGraph * dialog->zoom() + dialog->pan()).toPoint();

        sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        QCOMPARE(dialog->hoveredId(), QStringLiteral("tagged"));
        // What the tool tip shows is the label as written, not markup.
        QTextDocument shown;
        shown.setHtml(dialog->toolTip());
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Bold</b> & co\ntagged"));

        sendMouse(canvas, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
        QCOMPARE(dialog->hoveredId(), QString());
        // The node is hovered again first, because the move to the empty corner has already
        // cleared the id and the leave event would have nothing left to undo.
        sendMouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        QCOMPARE(dialog->hoveredId(), QString());
        QVERIFY(dialog->toolTip().isEmpty());
    }
};

// The dialog tests need widgets, so this main creates a full QApplication, unlike a GUI-less one.
QTEST_MAIN(ModGraphTest)
#include "tst_modgraph.moc"

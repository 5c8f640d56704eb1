#include "ArchiveBuilder.h"
#include "TempGameDir.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "mods/ModGraphDialog.h"
#include "mods/ModTranslateDialog.h"
#include "window/DropImport.h"
#include "window/ImportDialog.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTimer>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Drops onto the main window, synthesised as the window system would deliver them.
class DropImportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void localPathsKeepOnlyLocalFiles();
    void summaries_data();
    void summaries();
    void twoModsAndAShaderPackArePlaced();
    void webLinksAreRefused();
    void emptyGameDirRefusesTheDrop();
    void dragLeaveHidesTheHint();
    void toolsOpenByName();

private:
    static std::unique_ptr<QMimeData> mimeOf(const QList<QUrl>& urls);
    std::unique_ptr<MainWindow> makeWindow();
    // Closes the next modal box once it shows and hands back its texts.
    static void closeNextModalInto(QStringList* texts);

    Config m_saved;
};

void DropImportTest::initTestCase()
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
}

void DropImportTest::init()
{
    m_saved = Config::instance();
    Config::instance().animations = false;
    // The home page's news stays off: no test reaches the internet.
    Config::instance().showNews = false;
}

void DropImportTest::cleanup()
{
    Config::instance() = m_saved;
}

std::unique_ptr<QMimeData> DropImportTest::mimeOf(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

std::unique_ptr<MainWindow> DropImportTest::makeWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

void DropImportTest::closeNextModalInto(QStringList* texts)
{
    QTimer::singleShot(0, [texts] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return closeNextModalInto(texts);
        for (const QLabel* label : box->findChildren<QLabel*>())
            texts->append(label->text());
        box->close();
    });
}

void DropImportTest::localPathsKeepOnlyLocalFiles()
{
    const auto mime = mimeOf({QUrl::fromLocalFile(QStringLiteral("/tmp/a.jar")),
                              QUrl(QStringLiteral("https://example.org/b.jar")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/c.zip"))});
    QCOMPARE(dropImport::localPaths(mime.get()), QStringList({"/tmp/a.jar", "/tmp/c.zip"}));
    QCOMPARE(dropImport::localPaths(nullptr), QStringList());
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.jar"));
    QCOMPARE(dropImport::localPaths(&text), QStringList());
}

void DropImportTest::summaries_data()
{
    QTest::addColumn<int>("placed");
    QTest::addColumn<int>("manual");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("summary");

    QTest::newRow("all placed") << 3 << 0 << 0 << "放好了 3 个";
    QTest::newRow("a world to confirm") << 0 << 1 << 0 << "没自动导入，1 个需要你确认";
    QTest::newRow("all failed") << 0 << 0 << 2 << "没自动导入，2 个没成功";
    QTest::newRow("everything at once") << 1 << 2 << 3 << "放好了 1 个，2 个需要你确认，3 个没成功";
}

void DropImportTest::summaries()
{
    QFETCH(int, placed);
    QFETCH(int, manual);
    QFETCH(int, failed);
    QFETCH(QString, summary);
    ImportResult result;
    result.placed = placed;
    result.manual = manual;
    result.failed = failed;
    QCOMPARE(dropImport::summary(result), summary);
}

void DropImportTest::twoModsAndAShaderPackArePlaced()
{
    TempGameDir source;
    TempGameDir game;
    Config::instance().gameDir = game.path();
    const QString sodium = source.writeFile(QStringLiteral("sodium.jar"), ZipBuilder().stored("a.class", "x").bytes());
    const QString lithium = source.writeFile(QStringLiteral("lithium.jar"), ZipBuilder().stored("b.class", "y").bytes());
    const QString shader =
        source.writeFile(QStringLiteral("bsl.zip"), ZipBuilder().stored("shaders/final.fsh", "void main(){}").bytes());
    const auto mime = mimeOf({QUrl::fromLocalFile(sodium), QUrl::fromLocalFile(shader), QUrl::fromLocalFile(lithium)});

    auto window = makeWindow();
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    auto* hint = window->findChild<QLabel*>(QStringLiteral("dropHint"));
    QVERIFY(hint && hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("松开即可放进游戏  ·  共 3 个\n光影 ×1   模组 ×2"));

    QStringList notice;
    closeNextModalInto(&notice);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(!hint->isVisible());
    QVERIFY2(notice.contains(QStringLiteral("放好了 3 个")), qPrintable(notice.join('|')));
    QVERIFY(game.exists(QStringLiteral("mods/sodium.jar")));
    QVERIFY(game.exists(QStringLiteral("mods/lithium.jar")));
    QVERIFY(game.exists(QStringLiteral("shaderpacks/bsl.zip")));
}

void DropImportTest::webLinksAreRefused()
{
    const auto mime = mimeOf({QUrl(QStringLiteral("https://example.org/sodium.jar"))});
    auto window = makeWindow();
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!window->findChild<QLabel*>(QStringLiteral("dropHint")));
}

void DropImportTest::emptyGameDirRefusesTheDrop()
{
    TempGameDir source;
    Config::instance().gameDir.clear();
    const QString jar = source.writeFile(QStringLiteral("sodium.jar"), ZipBuilder().stored("a.class", "x").bytes());
    const auto mime = mimeOf({QUrl::fromLocalFile(jar)});
    auto window = makeWindow();

    QStringList notice;
    closeNextModalInto(&notice);
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY2(notice.contains(QStringLiteral("没自动导入，1 个没成功")), qPrintable(notice.join('|')));
    QVERIFY2(notice.join('\n').contains(noGameDirText()), qPrintable(notice.join('|')));
    QVERIFY(QFile::exists(jar));
}

void DropImportTest::dragLeaveHidesTheHint()
{
    TempGameDir source;
    const QString jar = source.writeFile(QStringLiteral("sodium.jar"), ZipBuilder().stored("a.class", "x").bytes());
    const auto mime = mimeOf({QUrl::fromLocalFile(jar)});
    auto window = makeWindow();
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    auto* hint = window->findChild<QLabel*>(QStringLiteral("dropHint"));
    QVERIFY(hint->isVisible());
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.get(), &leave);
    QVERIFY(!hint->isVisible());
}

void DropImportTest::toolsOpenByName()
{
    auto window = makeWindow();
    window->openTool(QStringLiteral("import"));
    QCOMPARE(window->findChildren<ImportDialog*>().size(), 1);
    // A name of the wrong case and an empty name open nothing.
    window->openTool(QStringLiteral("Import"));
    window->openTool(QString());
    QCOMPARE(window->findChildren<ImportDialog*>().size(), 1);
    // The dependency graph reads the game directory's mods folder at the time it opens.
    TempGameDir game;
    game.writeFile(QStringLiteral("mods/sodium.jar"), ZipBuilder().stored("fabric.mod.json", R"({"id":"sodium"})").bytes());
    Config::instance().gameDir = game.path();
    window->openTool(QStringLiteral("graph"));
    QCOMPARE(window->findChildren<ModGraphDialog*>().size(), 1);
    QCOMPARE(window->findChild<ModGraphDialog*>()->nodes().size(), 1);
    QCOMPARE(window->findChild<ModGraphDialog*>()->nodes().first().id, QStringLiteral("sodium"));
    // So does the translation tool.
    window->openTool(QStringLiteral("translate"));
    QCOMPARE(window->findChildren<ModTranslateDialog*>().size(), 1);
    auto* jars = window->findChild<ModTranslateDialog*>()->findChild<QListWidget*>(QStringLiteral("translateJars"));
    QCOMPARE(jars->count(), 1);
    QCOMPARE(jars->item(0)->text(), QStringLiteral("sodium.jar"));

    ImportDialog* dialog = window->findChild<ImportDialog*>();
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QSignalSpy destroyed(dialog, &QObject::destroyed);
    dialog->close();
    QVERIFY(destroyed.wait(2000));
}

QTEST_MAIN(DropImportTest)
#include "tst_dropimport.moc"

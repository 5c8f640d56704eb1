/*
 * Checks QuickHero through its Quick scene: a test builds a hero of its own without a parent,
 * drives it through setters, and reads the result back with prop() or from scene items found by
 * object name. The software backend is chosen before the first window exists. A message handler
 * gathers warnings in a shared list, because errors in a scene's bindings surface as messages and
 * would otherwise let the load test pass.
 */
#include "launch/QuickHero.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

QStringList g_warnings;

// Drops debug and info messages and keeps the rest. Nothing is passed on to the handler it
// replaces, so a warning shows up only where a test looks at the list.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

class QuickHeroTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must run before any QQuickWindow is created, since the backend cannot change afterwards;
        // the software one draws without a GPU.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        qInstallMessageHandler(collectWarnings);
    }

    void sceneLoadsWithItsDefaults()
    {
        // The list is shared by all tests, so messages from earlier ones have to go first.
        g_warnings.clear();
        QuickHero hero(nullptr);
        hero.resize(620, 220);
        hero.show();
        QVERIFY(hero.isLoaded());
        QCOMPARE(hero.prop("title").toString(), QStringLiteral("尚未安装"));
        QCOMPARE(hero.prop("loader").toString(), QStringLiteral("原版"));
        QCOMPARE(hero.prop("typeBadge").toString(), QStringLiteral("正式版"));
        QCOMPARE(hero.prop("typeColor").value<QColor>(), QColor("#1A73E8"));
        QCOMPARE(hero.prop("progressVisible").toBool(), false);
        QCOMPARE(hero.prop("watermarkVisible").toBool(), true);
        QCOMPARE(hero.prop("titleSize").toInt(), 30);
        // Warnings raised by deferred work arrive with the event loop, so one pass runs before the
        // list is judged.
        QCoreApplication::processEvents();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    }

    void titleSize_data()
    {
        // The rows sit on both sides of each step: 19 characters keep size 30, 20 to 26 give 25,
        // and 27 drops to 21.
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("size");
        QTest::newRow("19") << 19 << 30;
        QTest::newRow("20") << 20 << 25;
        QTest::newRow("26") << 26 << 25;
        QTest::newRow("27") << 27 << 21;
    }

    void titleSize()
    {
        QFETCH(int, length);
        QFETCH(int, size);
        QuickHero hero(nullptr);
        hero.setHero(QString(length, QLatin1Char('x')), QStringLiteral("FABRIC"), QColor("#7B3FC4"),
                     QStringLiteral("快照"), QColor("#B06000"), true);
        QCOMPARE(hero.prop("titleSize").toInt(), size);
    }

    void progressIsClamped_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("shown");
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        // NaN compares false with everything, so plain range checks can let it through; it has to
        // end as 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("inside") << 0.42 << 0.42;
    }

    void progressIsClamped()
    {
        QFETCH(double, given);
        QFETCH(double, shown);
        QuickHero hero(nullptr);
        hero.setInstall(QStringLiteral("正在下载 1.20.4"), true, given);
        QCOMPARE(hero.prop("progress").toDouble(), shown);
        QCOMPARE(hero.prop("installStatus").toString(), QStringLiteral("正在下载 1.20.4"));
        QCOMPARE(hero.prop("progressVisible").toBool(), true);
        // The second setter gets the same raw value and must leave the same clamped figure, for
        // example 1.0 for 1.7.
        hero.setProgress(given);
        QCOMPARE(hero.prop("progress").toDouble(), shown);
    }

    void memoryNoteIsRemembered()
    {
        QuickHero hero(nullptr);
        hero.setMemStatus(QStringLiteral("已释放 12.0 MB"));
        QCOMPARE(hero.memStatus(), QStringLiteral("已释放 12.0 MB"));
        QCOMPARE(hero.prop("memStatus").toString(), QStringLiteral("已释放 12.0 MB"));
    }

    void buttonsReachTheHost()
    {
        QuickHero hero(nullptr);
        QSignalSpy log(&hero, &QuickHero::logClicked);
        QSignalSpy mem(&hero, &QuickHero::memClicked);
        auto* logButton = hero.rootObject()->findChild<QObject*>(QStringLiteral("logButton"));
        auto* memButton = hero.rootObject()->findChild<QObject*>(QStringLiteral("memButton"));
        QVERIFY(logButton && memButton);
        // Emits the button's signal directly, without mouse events or a shown window. Checking
        // both spies after the first click shows that the log button does not also trigger
        // memClicked.
        QMetaObject::invokeMethod(logButton, "clicked");
        QCOMPARE(log.count(), 1);
        QCOMPARE(mem.count(), 0);
        QMetaObject::invokeMethod(memButton, "clicked");
        QCOMPARE(mem.count(), 1);
    }

    void titleIsPlainText()
    {
        QuickHero hero(nullptr);
        // The title holds markup on purpose: it must reach the headline unchanged and be drawn as
        // literal characters.
        hero.setHero(QStringLiteral("<b>1.20.4</b>"), QStringLiteral("原版"), QColor("#1D5BD6"),
                     QStringLiteral("正式版"), QColor("#1A73E8"), true);
        auto* headline = hero.rootObject()->findChild<QObject*>(QStringLiteral("headline"));
        QVERIFY(headline);
        QCOMPARE(headline->property("textFormat").toInt(), 0); // Text.PlainText
        QCOMPARE(headline->property("text").toString(), QStringLiteral("<b>1.20.4</b>"));
    }
};

QTEST_MAIN(QuickHeroTest)
#include "tst_quickhero.moc"

// The developer's widget map: which widgets get a line, the PROBE line of
// DOSK_HIT_TEST, and the file in the temporary folder.
#include "DevWindowFixture.h"

#include "window/HitMap.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A window with a named button, a two-line label, a text-less button that
// carries its navigation text, a named plain widget, an unnamed plain widget
// and a hidden label.
struct SampleWindow
{
    QWidget window;
    QPushButton* ok = new QPushButton(QStringLiteral("确定"));
    QLabel* label = new QLabel(QStringLiteral("第一行\n第二行"));
    QPushButton* nav = new QPushButton;
    QWidget* panel = new QWidget;
    QWidget* unnamed = new QWidget;
    QLabel* hidden = new QLabel(QStringLiteral("看不见"));

    SampleWindow()
    {
        ok->setObjectName(QStringLiteral("okButton"));
        nav->setProperty("navText", QStringLiteral("模组"));
        panel->setObjectName(QStringLiteral("panel"));
        panel->setMinimumSize(40, 20);
        unnamed->setMinimumSize(40, 20);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget : {static_cast<QWidget*>(ok), static_cast<QWidget*>(label), static_cast<QWidget*>(nav),
                                panel, unnamed, static_cast<QWidget*>(hidden)})
            layout->addWidget(widget);
        hidden->hide();
        window.move(30, 40);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the test window was not exposed");
    }

    static QString line(const QString& kind, const QString& name, const QString& text, QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(kind, name, text)
            .arg(at.x())
            .arg(at.y())
            .arg(widget->width())
            .arg(widget->height());
    }
};

QStringList lines(const QByteArray& map)
{
    return QString::fromUtf8(map).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class HitMapTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }

    void linesForButtonsLabelsAndNamedWidgets();
    void probe_data();
    void probe();
    void fileReplacesAPlantedLink();

private:
    QTemporaryDir m_temp;
};

void HitMapTest::linesForButtonsLabelsAndNamedWidgets()
{
    SampleWindow sample;
    const QStringList map = lines(hitmap::text(&sample.window, QByteArray()));
    QCOMPARE(map.size(), 4);
    QVERIFY(map.contains(SampleWindow::line("QPushButton", "okButton", QStringLiteral("确定"), sample.ok)));
    QVERIFY(map.contains(SampleWindow::line("QLabel", QString(), QStringLiteral("第一行"), sample.label)));
    QVERIFY(map.contains(SampleWindow::line("QPushButton", QString(), QStringLiteral("模组"), sample.nav)));
    QVERIFY(map.contains(SampleWindow::line("QWidget", "panel", QString(), sample.panel)));
}

void HitMapTest::probe_data()
{
    QTest::addColumn<QString>("format"); // %1, %2: the button's centre
    QTest::addColumn<bool>("probed");
    QTest::newRow("x,y") << "%1,%2" << true;
    QTest::newRow("empty parts dropped") << ",%1,,%2," << true;
    QTest::newRow("one part") << "%1" << false;
    QTest::newRow("three parts") << "%1,%2,3" << false;
    QTest::newRow("not numbers") << "a,b" << false;
}

void HitMapTest::probe()
{
    QFETCH(QString, format);
    QFETCH(bool, probed);
    SampleWindow sample;
    const QPoint centre = sample.ok->mapToGlobal(sample.ok->rect().center());
    const QByteArray value = format.arg(centre.x()).arg(centre.y()).toUtf8();
    const QStringList map = lines(hitmap::text(&sample.window, value));
    QCOMPARE(map.first().startsWith(QStringLiteral("PROBE|")), probed);
    if (probed)
        QCOMPARE(map.first(), QStringLiteral("PROBE|QPushButton|okButton|1|1"));
    // The map itself follows either way.
    QCOMPARE(map.size(), probed ? 5 : 4);
}

void HitMapTest::fileReplacesAPlantedLink()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    const QString mapPath = QDir::tempPath() + QStringLiteral("/dosk_hits.txt");
    QVERIFY(QFile::link(target, mapPath));

    DevWindowFixture fixture;
    auto window = DevWindowFixture::makeWindow();
    window->dumpHitMap();

    QVERIFY(!QFileInfo(mapPath).isSymLink());
    QFile map(mapPath);
    QVERIFY(map.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(map.readAll());
    QVERIFY2(text.contains(QStringLiteral("NavButton|tab0|启动|")), qPrintable(text.left(400)));
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me"));
}

QTEST_MAIN(HitMapTest)
#include "tst_hitmap.moc"

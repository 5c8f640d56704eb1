// The ore section dialog over version id 20 (1.16.5), whose rules are built in:
// the slice and zoom controls, one task at a time with stale results dropped,
// the click mapping and teleport commands, the legend and closing mid-task;
// then version 1201 waiting for its world data.

#include "KeptRelease.h"
#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/Card.h"
#include "kit/VokComboBox.h"
#include "seedmap/OreSectionDialog.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

constexpr quint64 Seed = 123456789;
constexpr int Mc = 20;
constexpr int Wait = 30000;

// Narrows the global pool to one thread and keeps it busy, so a section task
// stays queued (and its future running) until release().
class PoolHold
{
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_go.acquire(); });
    }
    ~PoolHold()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release()
    {
        if (!m_released)
            m_go.release();
        m_released = true;
    }

private:
    int m_threads;
    QSemaphore m_go;
    bool m_released = false;
};

// "started z" and "shown z" in the order the dialog reports them.
struct TaskLog
{
    QStringList lines;

    explicit TaskLog(OreSectionDialog& dialog)
    {
        QObject::connect(&dialog, &OreSectionDialog::renderStarted,
                         [this](int z) { lines << QStringLiteral("started %1").arg(z); });
        QObject::connect(&dialog, &OreSectionDialog::sectionShown,
                         [this](int z) { lines << QStringLiteral("shown %1").arg(z); });
    }
    // The last task started has been shown and no change waits for the debounce.
    bool settled(const OreSectionDialog& dialog) const
    {
        return !lines.isEmpty() && lines.last().startsWith(QLatin1String("shown")) &&
               !dialog.renderTimer()->isActive();
    }
};

void clickAt(QWidget* widget, const QPoint& at)
{
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

bool waitShown(OreSectionDialog& dialog, int z)
{
    QSignalSpy shown(&dialog, &OreSectionDialog::sectionShown);
    while (shown.wait(Wait)) {
        if (shown.last().at(0).toInt() == z)
            return true;
    }
    return false;
}

} // namespace

class OreSectionDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void openingSize_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QSize>("size");

        QTest::newRow("wide main window") << 1280 << QSize(900, 720);
        QTest::newRow("narrow main window") << 900 << QSize(900, 620);
    }

    void openingSize()
    {
        QFETCH(int, windowWidth);
        QFETCH(QSize, size);

        Config::instance().windowWidth = windowWidth;
        OreSectionDialog dialog(Seed, Mc, 0, 0, 0, nullptr);
        QCOMPARE(dialog.size(), size);
        QCOMPARE(dialog.minimumSize(), QSize(760, 620));
        QVERIFY(waitShown(dialog, 0));
        Config::instance().windowWidth = 1280;
    }

    void sliceBeyondTheSliderIsCut()
    {
        OreSectionDialog dialog(Seed, Mc, 0, 0, 5000, nullptr);
        QCOMPARE(dialog.zSlider()->value(), 4000);
        QCOMPARE(dialog.zoomBox()->currentText(), QStringLiteral("2×"));
        QVERIFY(waitShown(dialog, 5000));
        QVERIFY(dialog.statusLabel()->text().startsWith(
            QStringLiteral("种子 123456789（主世界）· 这一刀切在 Z=5000，横向从 X -320 到 320，每像素 1 格，共 ")));
        const SeedMap::SectionResult cut = SeedMap::renderSection(Seed, Mc, 0, -320, 5000, 640, 319, -64, 1, 1);
        QCOMPARE(dialog.imageLabel()->pixmap(Qt::ReturnByValue).size(), cut.image.size() * 2);

        dialog.zSlider()->setValue(-4000);
        QVERIFY(waitShown(dialog, -4000));
    }

    void quickMovesStartOneTask()
    {
        OreSectionDialog dialog(Seed, Mc, 0, 0, 0, nullptr);
        QVERIFY(waitShown(dialog, 0));
        TaskLog log(dialog);
        for (int z = 10; z <= 50; z += 10)
            dialog.zSlider()->setValue(z);
        QTRY_VERIFY_WITH_TIMEOUT(log.settled(dialog), Wait);
        QCOMPARE(log.lines, (QStringList{QStringLiteral("started 50"), QStringLiteral("shown 50")}));
    }

    void moveDuringATaskDropsItsResult()
    {
        std::unique_ptr<OreSectionDialog> dialog;
        std::unique_ptr<TaskLog> log;
        {
            PoolHold hold;
            dialog = std::make_unique<OreSectionDialog>(Seed, Mc, 0, 0, 0, nullptr);
            log = std::make_unique<TaskLog>(*dialog);
            QCOMPARE(dialog->imageLabel()->text(), QStringLiteral("正在生成这片地下剖面…"));
            QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("种子 123456789（主世界）· 正在算 Z=0 这一刀…"));
            dialog->zSlider()->setValue(100);
            // A click before the first picture copies nothing.
            QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
            clickAt(dialog->imageLabel(), QPoint(3, 3));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(log->settled(*dialog), Wait);
        QVERIFY2(!log->lines.contains(QStringLiteral("shown 0")), qPrintable(log->lines.join(", ")));
        QCOMPARE(log->lines.last(), QStringLiteral("shown 100"));
        QVERIFY(dialog->statusLabel()->text().contains(QStringLiteral("Z=100，")));
    }

    void clicksCopyTheBlockUnderThePointer_data()
    {
        QTest::addColumn<int>("dim");
        QTest::addColumn<int>("zoomIndex");
        QTest::addColumn<QPoint>("at");   // (−1, −1): the pixmap's bottom-right pixel
        QTest::addColumn<QPoint>("cell"); // (−1, −1): the picture's last column and row
        QTest::addColumn<QString>("form");

        const QString overworld = QStringLiteral("/tp @s %1 %2 %3");
        QTest::newRow("zoom 3 pixel (7, 7)") << 0 << 2 << QPoint(7, 7) << QPoint(2, 2) << overworld;
        QTest::newRow("bottom-right pixel") << 0 << 2 << QPoint(-1, -1) << QPoint(-1, -1) << overworld;
        QTest::newRow("zoom 1 beyond the picture") << 0 << 0 << QPoint(5000, 5000) << QPoint(-1, -1) << overworld;
        QTest::newRow("nether") << -1 << 1 << QPoint(1, 1) << QPoint(0, 0)
                                << QStringLiteral("/execute in minecraft:the_nether run tp @s %1 %2 %3");
        QTest::newRow("end") << 1 << 1 << QPoint(3, 2) << QPoint(1, 1)
                             << QStringLiteral("/execute in minecraft:the_end run tp @s %1 %2 %3");
    }

    void clicksCopyTheBlockUnderThePointer()
    {
        QFETCH(int, dim);
        QFETCH(int, zoomIndex);
        QFETCH(QPoint, at);
        QFETCH(QPoint, cell);
        QFETCH(QString, form);

        // The cut the dialog shows, for its top and size.
        const SeedMap::SectionResult cut = SeedMap::renderSection(Seed, Mc, dim, -320, 7, 640, 319, -64, 1, 1);
        OreSectionDialog dialog(Seed, Mc, dim, 0, 7, nullptr);
        QVERIFY(waitShown(dialog, 7));
        if (zoomIndex != dialog.zoomBox()->currentIndex()) {
            dialog.zoomBox()->setCurrentIndex(zoomIndex);
            QVERIFY(waitShown(dialog, 7));
        }
        const QSize pixmap = dialog.imageLabel()->pixmap(Qt::ReturnByValue).size();
        QCOMPARE(pixmap, cut.image.size() * (zoomIndex + 1));
        if (at == QPoint(-1, -1))
            at = QPoint(pixmap.width() - 1, pixmap.height() - 1);
        if (cell == QPoint(-1, -1))
            cell = QPoint(cut.image.width() - 1, cut.image.height() - 1);
        clickAt(dialog.imageLabel(), at);
        const QString command = form.arg(-320 + cell.x()).arg(cut.yTop - cell.y()).arg(7);
        QCOMPARE(QGuiApplication::clipboard()->text(), command);
        QCOMPARE(dialog.statusLabel()->text(),
                 QStringLiteral("已复制传送指令：%1\n粘到游戏里回车就能过去；这一刀固定在 Z=7，点别的格子换坐标。")
                     .arg(command));
    }

    void wheelStepsTheZoom()
    {
        OreSectionDialog dialog(Seed, Mc, 0, 0, 0, nullptr);
        QVERIFY(waitShown(dialog, 0));
        const QPoint at(10, 10);
        const auto wheel = [&dialog, &at](int delta) {
            QWheelEvent event(at, dialog.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&dialog, &event);
        };
        wheel(120);
        wheel(120);
        wheel(120);
        QCOMPARE(dialog.zoomBox()->currentIndex(), 3);
        wheel(-120);
        QCOMPARE(dialog.zoomBox()->currentIndex(), 2);
        QVERIFY(waitShown(dialog, 0));
        QCOMPARE(dialog.imageLabel()->pixmap(Qt::ReturnByValue).width(), 640 * 3);
    }

    void legendByDimension_data()
    {
        QTest::addColumn<int>("dim");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("end") << 1 << "矿石 / 矿脉剖面 · 末地" << QStringList{"末地石"};
        QTest::newRow("nether") << -1 << "矿石 / 矿脉剖面 · 下界"
                                << QStringList{"远古残骸", "下界金矿", "石英矿", "下界岩", "熔岩"};
        QTest::newRow("overworld before 1.18")
            << 0 << "矿石 / 矿脉剖面 · 主世界"
            << QStringList{"煤炭", "铁", "铜", "金", "红石", "青金石", "钻石", "绿宝石", "石头"};
    }

    void legendByDimension()
    {
        QFETCH(int, dim);
        QFETCH(QString, title);
        QFETCH(QStringList, names);

        OreSectionDialog dialog(Seed, Mc, dim, 0, 0, nullptr);
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY(labels.contains(title));
        QStringList shown;
        for (const QLabel* label : dialog.legendCard()->findChildren<QLabel*>()) {
            if (label->objectName() == QLatin1String("tiny"))
                shown << label->text();
        }
        QCOMPARE(shown, names);
        QVERIFY(waitShown(dialog, 0));
    }

    void closingDuringAHeldSectionAddsNothing()
    {
        const int windowsBefore = QApplication::topLevelWidgets().size();
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        {
            PoolHold hold;
            QPointer<OreSectionDialog> dialog = new OreSectionDialog(Seed, Mc, 0, 0, 0, nullptr);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->show();
            dialog->close();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), Wait);
        }
        // The held task has run (or stopped) and its result went nowhere.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    void firstSectionWaitsForTheData()
    {
        KEPT_RELEASE_OR_SKIP(data, QStringLiteral("1.21.4"));
        QTemporaryDir root;
        worldgen::setDataRoot(root.path());
        // The build the dialog asks for can fetch nothing here.
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:9"));
        QSignalSpy built(&WorldgenData::instance(), &WorldgenData::finished);

        OreSectionDialog dialog(Seed, 1201, 0, 0, 0, nullptr);
        QVERIFY(dialog.dataWait());
        QVERIFY(dialog.dataWait()->findChild<WorldgenDataPanel*>());
        QVERIFY(dialog.scrollArea()->isHidden());
        QSignalSpy started(&dialog, &OreSectionDialog::renderStarted);
        QVERIFY(built.wait(Wait * 2));
        QVERIFY(dialog.dataWait());
        dialog.zSlider()->setValue(30);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.renderTimer()->isActive(), Wait);
        QCOMPARE(started.count(), 0);

        // The release's data arrives: the first section is cut at the slider's slice.
        worldgen::keepReleaseData(QStringLiteral("1.21.4"), data);
        emit WorldgenData::instance().finished(QStringLiteral("1.21.4"), WorldgenOutcome());
        QVERIFY(!dialog.dataWait());
        QVERIFY(!dialog.scrollArea()->isHidden());
        QVERIFY(waitShown(dialog, 30));
        worldgen::setDataRoot(QString());
        Endpoints::reset();
    }
};

QTEST_MAIN(OreSectionDialogTest)
#include "tst_ore_section_dialog.moc"

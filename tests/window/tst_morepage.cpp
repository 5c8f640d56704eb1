#include "app/Config.h"
#include "app/Endpoints.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "seedmap/ToolsPage.h"
#include "window/MorePage.h"
#include "window/SettingsPage.h"
#include "window/TutorialPage.h"
#include "window/TutorialTopics.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QLabel>
#include <QListWidget>
#include <QRandomGenerator>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// Records every address handed to the system browser.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class MorePageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_gameDir;

    static QPushButton* toolEntry(const MorePage& page, const QString& text)
    {
        for (QPushButton* button : page.findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    static int checkedEntries(const MorePage& page)
    {
        int checked = 0;
        for (VokButton* entry : page.railButtons)
            checked += entry->isChecked() ? 1 : 0;
        return checked;
    }

private slots:
    void initTestCase() { Config::instance().gameDir = m_gameDir.path(); }

    void selectKeepsOneEntryChosen()
    {
        MorePage page;
        QCOMPARE(page.stack->currentIndex(), 0);
        QCOMPARE(checkedEntries(page), 1);
        QCOMPARE(page.railButtons.at(0)->kind(), int(VokButton::SegOn));
        // Clicks, repeated clicks and out-of-range entries, in a fixed pseudo-random order.
        QRandomGenerator random(7);
        int expected = 0;
        for (int step = 0; step < 60; ++step) {
            const int index = random.bounded(-1, 4);
            if (random.bounded(2) == 0 && index >= 0 && index < page.railButtons.size())
                page.railButtons.at(index)->click();
            else
                page.select(index);
            if (index >= 0 && index <= 2)
                expected = index;
            QCOMPARE(page.stack->currentIndex(), expected);
            QCOMPARE(checkedEntries(page), 1);
            QVERIFY(page.railButtons.at(expected)->isChecked());
            for (int j = 0; j < page.railButtons.size(); ++j)
                QCOMPARE(page.railButtons.at(j)->kind(), int(j == expected ? VokButton::SegOn : VokButton::Seg));
        }
        QCOMPARE(page.stack->widget(0), static_cast<QWidget*>(page.settings));
        QCOMPARE(page.stack->widget(1), static_cast<QWidget*>(page.seedMap));
        QCOMPARE(page.stack->widget(2), static_cast<QWidget*>(page.tutorial));
    }

    void startHooks_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<bool>("tutorial");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << false << false << 0;
        QTest::newRow("tutorial") << false << true << 2;
        QTest::newRow("seed map") << true << false << 1;
        QTest::newRow("both: tutorial last") << true << true << 2;
    }

    void startHooks()
    {
        QFETCH(bool, tools);
        QFETCH(bool, tutorial);
        QFETCH(int, shown);
        tools ? qputenv("DOSK_MORE_TOOLS", "1") : qunsetenv("DOSK_MORE_TOOLS");
        tutorial ? qputenv("DOSK_MORE_TUTORIAL", "1") : qunsetenv("DOSK_MORE_TUTORIAL");
        MorePage page;
        qunsetenv("DOSK_MORE_TOOLS");
        qunsetenv("DOSK_MORE_TUTORIAL");
        QCOMPARE(page.stack->currentIndex(), shown);
        QCOMPARE(checkedEntries(page), 1);
    }

    void everyEntryIsBuilt()
    {
        MorePage page;
        QVERIFY(page.railButtons.at(1)->isEnabled());
        QVERIFY(page.seedMap);
        // Every calculator is built: no entry waits for one, and no note says so.
        for (const char* tool : {"合成表查询", "格式化代码", "伤害计算", "皮革染色"}) {
            QPushButton* entry = toolEntry(page, QString::fromUtf8(tool));
            QVERIFY2(entry, tool);
            QVERIFY(entry->isEnabled());
        }
        for (QLabel* label : page.findChildren<QLabel*>()) {
            QVERIFY(label->text() != QStringLiteral("此版本尚未包含计算器"));
            QVERIFY(label->text() != QStringLiteral("此版本尚未包含种子地图"));
        }
    }

    void calculatorEntriesOpenNewWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("formatting codes") << "格式化代码"
                                          << "FormatCodeDialog";
        QTest::newRow("damage") << "伤害计算"
                                << "DamageDialog";
        QTest::newRow("leather dye") << "皮革染色"
                                     << "DyeDialog";
        QTest::newRow("recipes") << "合成表查询"
                                 << "CraftDialog";
    }

    void calculatorEntriesOpenNewWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialogClass);
        QWidget host;
        host.setGeometry(0, 0, 800, 600);
        MorePage page(&host);
        host.show();
        QPushButton* button = toolEntry(page, entry);
        QVERIFY(button && button->isEnabled());
        // Every click opens a further window of its own, placed over the main window (the
        // offscreen screen is smaller than the calculators, so the frame keeps them on it).
        button->click();
        button->click();
        QList<QWidget*> opened;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits(qPrintable(dialogClass)) && top->isVisible())
                opened << top;
        }
        QCOMPARE(opened.size(), 2);
        const QRect screen = host.screen()->availableGeometry();
        for (QWidget* tool : opened) {
            QVERIFY(!tool->parent());
            QVERIFY(tool->testAttribute(Qt::WA_DeleteOnClose));
            QVERIFY(tool->testAttribute(Qt::WA_Moved));
            QVERIFY(screen.contains(tool->frameGeometry().topLeft()));
        }
        QCOMPARE(opened.first()->pos(), opened.last()->pos());
        QSignalSpy destroyed(opened.first(), &QObject::destroyed);
        opened.first()->close();
        QVERIFY(destroyed.wait(2000));
        opened.last()->close();
    }

    void tutorialTint_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("tint");
        QTest::addColumn<QString>("darker");
        QTest::newRow("default") << "#1D5BD6"
                                 << "#dfe8f9" << QColor("#1D5BD6").darker(165).name();
        QTest::newRow("green") << "#4C9A24"
                               << "#e6f1e0" << QColor("#4C9A24").darker(165).name();
        QTest::newRow("purple") << "#8A4FD8"
                                << "#efe6fa" << QColor("#8A4FD8").darker(165).name();
    }

    void tutorialTint()
    {
        QFETCH(QString, accent);
        QFETCH(QString, tint);
        QFETCH(QString, darker);
        const QColor previous = theme::accent();
        theme::accentRef() = QColor(accent);
        TutorialPage page;
        theme::accentRef() = previous;
        const QString style = page.topics->styleSheet();
        QVERIFY2(style.contains(QStringLiteral("QListWidget::item:selected{background:%1;color:%2;").arg(tint, darker)),
                 qPrintable(style));
        QVERIFY(page.browser->toHtml().contains(darker));
    }

    void everyTopicRendersWithTheWikiLink()
    {
        Endpoints::setBase(QStringLiteral("wiki"), QStringLiteral("https://wiki.test"));
        TutorialPage page;
        const QVector<TutorialTopic>& topics = tutorialTopics();
        QCOMPARE(topics.size(), 7);
        QCOMPARE(page.topics->count(), 7);
        QCOMPARE(page.topics->currentRow(), 0);
        for (int row = 0; row < topics.size(); ++row) {
            const QByteArray body(topics.at(row).body);
            QVERIFY2(body.size() >= 600 && body.size() <= 1000, topics.at(row).title);
            QVERIFY(body.startsWith("<h2>"));
            QVERIFY(!body.contains("<a ") && !body.contains("<img") && !body.contains("style="));
            page.topics->setCurrentRow(row);
            const QString html = page.browser->toHtml();
            QVERIFY2(html.contains(QString::fromUtf8(topics.at(row).tag) + QStringLiteral(" · 中文 Minecraft Wiki")),
                     topics.at(row).title);
            QVERIFY(html.contains(QStringLiteral("https://wiki.test/w/%E6%95%99%E7%A8%8B")));
            QVERIFY(html.contains(QStringLiteral("中文 Minecraft Wiki · 教程")));
        }
        page.showTopic(-1);
        page.showTopic(7);
        QVERIFY(page.browser->toHtml().contains(QString::fromUtf8(topics.last().tag)));
        Endpoints::reset();
    }

    void onlyWebLinksOpen()
    {
        UrlSink sink;
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
        TutorialPage page;
        for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x/y", "relative/page",
                                 "https://zh.minecraft.wiki/w/%E6%95%99%E7%A8%8B", "http://example.test/"})
            emit page.browser->anchorClicked(QUrl(QLatin1String(link)));
        QCOMPARE(sink.opened,
                 (QList<QUrl>{QUrl("https://zh.minecraft.wiki/w/%E6%95%99%E7%A8%8B"), QUrl("http://example.test/")}));
        for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
};

QTEST_MAIN(MorePageTest)
#include "tst_morepage.moc"

#include "ModalBox.h"
#include "app/Config.h"
#include "kit/ToggleSwitch.h"
#include "window/FileEntries.h"
#include "window/FilesPage.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeBytes(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(int(size), 'x'));
}

// Moves a file's modification time seconds away from now: the list is newest first, and
// files written in one go may or may not share a timestamp.
void shiftTime(const QString& path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

QStringList nameCells(QTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << (table->item(row, 0) ? table->item(row, 0)->text() : QString());
    names.sort();
    return names;
}

// The row of the entry called name: its cell holds the name, maybe followed by a state note
// ("a.jar" must not find "a.jar.disabled").
int rowOf(QTableWidget* table, const QString& name)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        if (item && (item->text() == name || item->text().startsWith(name + QStringLiteral("   "))))
            return row;
    }
    return -1;
}

} // namespace

class FilesPageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_gameDir;
    QString gd(const QString& relative) const { return m_gameDir.path() + "/" + relative; }

private slots:
    void init()
    {
        Config::instance() = Config();
        Config::instance().gameDir = m_gameDir.path();
        QDir(m_gameDir.path()).removeRecursively();
        QDir().mkpath(m_gameDir.path());
    }

    void entryStates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "a.jar"
                               << "a.jar";
        QTest::newRow("disabled") << "a.jar.disabled"
                                  << "a.jar.disabled   （已禁用）";
        QTest::newRow("part") << "b.zip.part"
                              << "b.zip.part   （未完成）";
        QTest::newRow("download part") << "c.jar.odl-part"
                                       << "c.jar.odl-part   （未完成）";
        QTest::newRow("disabled wins") << "d.part.disabled"
                                       << "d.part.disabled   （已禁用）";
        QTest::newRow("case matters") << "e.JAR.DISABLED"
                                      << "e.JAR.DISABLED";
    }

    void entryStates()
    {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        QCOMPARE(files::nameCellText(name), cell);
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536 KiB") << qint64(1536) * 1024 << "1.5 MB";
        QTest::newRow("just below 1 GiB") << (qint64(1) << 30) - 1 << "1024.0 MB";
        QTest::newRow("3 GiB") << (qint64(3) << 30) << "3.00 GB";
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(files::sizeText(bytes), text);
    }

    void times()
    {
        const QDateTime now(QDate(2026, 12, 17), QTime(16, 0));
        QCOMPARE(files::timeText(QDateTime(QDate(2026, 3, 4), QTime(5, 6)), now), QStringLiteral("03-04 05:06"));
        QCOMPARE(files::timeText(QDateTime(QDate(2025, 12, 31), QTime(23, 59)), now), QStringLiteral("2025-12-31"));
    }

    void folderSizeCountsHiddenFiles()
    {
        writeBytes(gd("versions/1.21/1.21.jar"), 1000);
        writeBytes(gd("versions/1.21/.hidden"), 24);
        writeBytes(gd("versions/1.21/natives/deep/lib.so"), 100);
        QCOMPARE(files::folderSize(gd("versions/1.21")), qint64(1124));
    }

    void categoriesListTheirFolders()
    {
        writeBytes(gd("versions/1.21/1.21.jar"), 2048);
        writeBytes(gd("versions/stray.txt"), 1);
        writeBytes(gd("mods/a.jar"), 10);
        writeBytes(gd("mods/b.jar.disabled"), 10);
        writeBytes(gd("mods/c.jar.part"), 10);
        writeBytes(gd("mods/.hidden.jar"), 10);
        writeBytes(gd("mods/pack/inner.txt"), 10);
        writeBytes(gd("downloads/x.zip.part"), 10);
        shiftTime(gd("mods/a.jar"), 30); // newest, then b, c and the folder
        shiftTime(gd("mods/b.jar.disabled"), 20);
        shiftTime(gd("mods/c.jar.part"), 10);

        FilesPage page;
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("filesTable"));
        // Nothing is listed before the page is first shown.
        QCOMPARE(table->rowCount(), 0);
        page.show();
        QCOMPARE(nameCells(table), QStringList{"1.21"}); // folders only
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("filesSummary"))->text(), QStringLiteral("共 1 项 · 2.0 KB"));

        page.selectCategory(1);
        QCOMPARE(nameCells(table),
                 (QStringList{"a.jar", "b.jar.disabled   （已禁用）", "c.jar.part   （未完成）", "pack"}));
        auto switchOf = [table](const QString& name) {
            return table->cellWidget(rowOf(table, name), 3)->findChild<ToggleSwitch*>(QStringLiteral("fileToggle"));
        };
        QVERIFY(switchOf("a.jar")->isChecked());
        QVERIFY(!switchOf("b.jar.disabled")->isChecked());
        QVERIFY(switchOf("c.jar.part")->isChecked());
        QVERIFY(!switchOf("pack")); // folders have no switch
        QCOMPARE(table->item(rowOf(table, "b.jar.disabled"), 0)->foreground().color(), QColor("#77849B"));
        QCOMPARE(table->item(rowOf(table, "a.jar"), 0)->foreground().color(), QColor("#16202E"));

        page.selectCategory(4);
        QCOMPARE(page.categoryPath(4), gd("downloads"));
        QVERIFY(!table->cellWidget(rowOf(table, "x.zip.part"), 3)->findChild<ToggleSwitch*>());

        page.selectCategory(2);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("filesSummary"))->text(), QStringLiteral("目录不存在"));
        QCOMPARE(nameCells(table), QStringList{"这个目录还不存在，运行一次对应操作后会自动创建"});
        QDir().mkpath(gd("shaderpacks"));
        page.refresh();
        QCOMPARE(nameCells(table), QStringList{"这个分类下还没有文件"});
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("filesSummary"))->text(), QStringLiteral("共 0 项 · 0 B"));
    }

    void switchRenamesTheFile()
    {
        writeBytes(gd("mods/a.jar.disabled"), 10);
        FilesPage page;
        page.selectCategory(1);
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("filesTable"));
        auto* toggle = table->cellWidget(0, 3)->findChild<ToggleSwitch*>(QStringLiteral("fileToggle"));
        toggle->toggle();
        QVERIFY(QFileInfo::exists(gd("mods/a.jar")));
        QTRY_COMPARE(nameCells(table), QStringList{"a.jar"});
    }

    void failedSwitchGoesBack()
    {
        writeBytes(gd("mods/a.jar"), 10);
        writeBytes(gd("mods/a.jar.disabled"), 20); // the target name is taken
        FilesPage page;
        page.selectCategory(1);
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("filesTable"));
        auto* toggle = table->cellWidget(rowOf(table, "a.jar"), 3)->findChild<ToggleSwitch*>();
        QVERIFY(toggle->isChecked());
        QString boxText;
        answerNextBox(QStringLiteral("知道了"), &boxText);
        toggle->toggle();
        QVERIFY(toggle->isChecked());
        QVERIFY2(boxText.contains(QStringLiteral("改名失败")), qPrintable(boxText));
        QVERIFY(QFileInfo(gd("mods/a.jar")).size() == 10 && QFileInfo(gd("mods/a.jar.disabled")).size() == 20);
    }

    void deleteAsksFirst()
    {
        writeBytes(gd("versions/old/old.jar"), 10);
        writeBytes(gd("versions/old/sub/x"), 10);
        FilesPage page;
        page.refresh();
        auto* table = page.findChild<QTableWidget*>(QStringLiteral("filesTable"));
        auto* remove = table->cellWidget(0, 3)->findChild<QPushButton*>(QStringLiteral("rowDel"));

        QString boxText;
        answerNextBox(QStringLiteral("取消"), &boxText);
        remove->click();
        QVERIFY(boxText.contains(QStringLiteral("确定删除「old」？")));
        QVERIFY(QFileInfo::exists(gd("versions/old/old.jar")));

        answerNextBox(QStringLiteral("删除"));
        remove->click();
        QVERIFY(!QFileInfo::exists(gd("versions/old")));
        QTRY_COMPARE(nameCells(table), QStringList{"这个分类下还没有文件"});
    }

    void deleteRemovesALinkNotItsTarget()
    {
        writeBytes(gd("elsewhere/keep.txt"), 10);
        QDir().mkpath(gd("mods"));
        QVERIFY(QFile::link(gd("elsewhere"), gd("mods/linked")));
        QString reason;
        QVERIFY(files::deleteEntry(gd("mods"), gd("mods/linked"), &reason));
        QVERIFY(!QFileInfo(gd("mods/linked")).isSymLink());
        QVERIFY(QFileInfo::exists(gd("elsewhere/keep.txt")));
        // Nothing outside the category's folder is removed.
        QVERIFY(!files::deleteEntry(gd("mods"), gd("elsewhere/keep.txt"), &reason));
        QVERIFY(QFileInfo::exists(gd("elsewhere/keep.txt")));
    }
};

QTEST_MAIN(FilesPageTest)
#include "tst_filespage.moc"

/*
 * Checks that writing the fullscreen setting changes just that line of options.txt and keeps the
 * rest byte for byte. Each row gives the file before and after one call, and a missing file is
 * created.
 */
#include "launch/OptionsFile.h"

#include "TempGameDir.h"

#include <QtTest>

class TestOptionsFile : public QObject
{
    Q_OBJECT

private slots:
    void fullscreenLine_data();
    void fullscreenLine();
};

void TestOptionsFile::fullscreenLine_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("line replaced, final LF kept") << true << QByteArray("version:3465\nfullscreen:false\nlang:zh_cn\n")
                                                  << true << QByteArray("version:3465\nfullscreen:true\nlang:zh_cn\n");
    // An added line ends the way the file ended. With a final LF the new line gets one too;
    // without one, as in the next row, an LF goes in front of the new line and none after it.
    QTest::newRow("line appended, final LF kept") << true << QByteArray("version:3465\nlang:zh_cn\n") << false
                                                  << QByteArray("version:3465\nlang:zh_cn\nfullscreen:false\n");
    QTest::newRow("line appended, no final LF")
        << true << QByteArray("version:3465") << true << QByteArray("version:3465\nfullscreen:true");
    // The key has to match up to its colon, or fullscreenResolution would be overwritten too. The
    // replaced line keeps its CR.
    QTest::newRow("CR LF kept, other keys untouched")
        << true << QByteArray("fullscreen:true\r\nfullscreenResolution:x\r\n") << false
        << QByteArray("fullscreen:false\r\nfullscreenResolution:x\r\n");
    QTest::newRow("every fullscreen line") << true << QByteArray("fullscreen:true\nfullscreen:x\n") << false
                                           << QByteArray("fullscreen:false\nfullscreen:false\n");
    QTest::newRow("empty lines kept") << true << QByteArray("a:1\n\nb:2\n") << true
                                      << QByteArray("a:1\n\nb:2\nfullscreen:true\n");
    // With nothing before it, the new line needs no separating LF.
    QTest::newRow("empty file") << true << QByteArray() << true << QByteArray("fullscreen:true");
    QTest::newRow("missing file") << false << QByteArray() << false << QByteArray("fullscreen:false");
}

void TestOptionsFile::fullscreenLine()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(bool, fullscreen);
    QFETCH(QByteArray, after);

    TempGameDir game;
    if (exists)
        game.writeFile("options.txt", before);
    QVERIFY(writeFullscreenOption(game.filePath("options.txt"), fullscreen));
    QCOMPARE(game.readFile("options.txt"), after);
}

QTEST_GUILESS_MAIN(TestOptionsFile)
#include "tst_optionsfile.moc"

#include "gamedata/AssetStore.h"
#include "gamedata/DyeMixing.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using Dyes = QVector<int>;

class DyeMixingTest : public QObject
{
    Q_OBJECT

private slots:
    void tableRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colour");
        QTest::newRow("first") << 0 << "white"
                               << "白色"
                               << "#f9fffe";
        QTest::newRow("light grey before grey") << 1 << "light_gray"
                                                << "淡灰"
                                                << "#9d9d97";
        QTest::newRow("red") << 5 << "red"
                             << "红色"
                             << "#b02e26";
        QTest::newRow("lime") << 8 << "lime"
                              << "黄绿"
                              << "#80c71f";
        QTest::newRow("light blue") << 11 << "light_blue"
                                    << "淡蓝"
                                    << "#3ab3da";
        QTest::newRow("magenta before pink") << 14 << "magenta"
                                             << "品红"
                                             << "#c74ebd";
        QTest::newRow("last") << 15 << "pink"
                              << "粉色"
                              << "#f38baa";
    }

    void tableRows()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, colour);
        QCOMPARE(dyeTable().size(), 16);
        const DyeInfo& dye = dyeTable().at(index);
        QCOMPARE(dye.id, id);
        QCOMPARE(dye.name, name);
        QCOMPARE(dye.color.name(), colour);
        QCOMPARE(dye.color, dyeColor(id));
    }

    void mixing_data()
    {
        QTest::addColumn<Dyes>("dyes");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red alone is its own colour") << Dyes{5} << QColor(176, 46, 38);
        // Averages (215, 131, 49.5): the factor is 1 and 49.5 rounds up.
        QTest::newRow("red then yellow") << Dyes{5, 7} << QColor(215, 131, 50);
        QTest::newRow("yellow then red: order does not matter") << Dyes{7, 5} << QColor(215, 131, 50);
        // Averages (139, 142, 143.5) scaled by 144 / 143.5.
        QTest::newRow("white and black") << Dyes{0, 3} << QColor(139, 142, 144);
        QTest::newRow("nothing: undyed leather") << Dyes{} << QColor(0xA0, 0x65, 0x40);
    }

    void mixing()
    {
        QFETCH(Dyes, dyes);
        QFETCH(QColor, expected);
        QCOMPARE(mixDyeColors(dyes), expected);
    }

    void mixingNeverDarkensPastTheInputsNorOverflows()
    {
        for (const Dyes& dyes : dyeCombinations()) {
            const QColor mixed = mixDyeColors(dyes);
            int strongestSum = 0;
            for (int dye : dyes) {
                const QColor c = dyeTable().at(dye).color;
                strongestSum += qMax(c.red(), qMax(c.green(), c.blue()));
            }
            const int strongest = qMax(mixed.red(), qMax(mixed.green(), mixed.blue()));
            // The strongest channel is the mean of the dyes' strongest ones, up to rounding.
            QVERIFY2(qAbs(strongest - double(strongestSum) / dyes.size()) <= 0.5 + 1e-9, qPrintable(mixed.name()));
        }
    }

    void distance()
    {
        QVERIFY(qAbs(colorDistance(Qt::black, Qt::white) - 765 / 2.2) < 1e-9);
        QCOMPARE(QString::number(colorDistance(Qt::black, Qt::white), 'f', 1), QString("347.7"));
        QCOMPARE(colorDistance(QColor("#B02E26"), QColor("#B02E26")), 0.0);
        // Green weighs most: one step of green is farther than one of red or blue.
        QVERIFY(colorDistance(QColor(0, 1, 0), Qt::black) > colorDistance(QColor(0, 0, 1), Qt::black));
        QVERIFY(colorDistance(QColor(0, 0, 1), Qt::black) > colorDistance(QColor(1, 0, 0), Qt::black));
    }

    void combinationsInDepthFirstOrder()
    {
        const QVector<Dyes> all = dyeCombinations();
        QCOMPARE(all.size(), 696);
        QCOMPARE(all.at(0), Dyes{0});
        QCOMPARE(all.at(1), (Dyes{0, 1}));
        QCOMPARE(all.at(2), (Dyes{0, 1, 2}));
        QCOMPARE(all.at(15), (Dyes{0, 1, 15}));
        QCOMPARE(all.at(16), (Dyes{0, 2}));
        QCOMPARE(all.at(17), (Dyes{0, 2, 3}));
        QCOMPARE(all.last(), Dyes{15});
        QSet<QString> distinct;
        for (const Dyes& dyes : all) {
            QVERIFY(!dyes.isEmpty() && dyes.size() <= 3);
            QVERIFY(std::is_sorted(dyes.begin(), dyes.end()));
            QVERIFY(std::adjacent_find(dyes.begin(), dyes.end()) == dyes.end());
            QString key;
            for (int dye : dyes)
                key += QString::number(dye) + ',';
            distinct.insert(key);
        }
        QCOMPARE(distinct.size(), 696);
    }

    void searchRanksByDistance()
    {
        const QVector<DyeCombination> ranked = closestDyeCombinations(QColor("#F9FFFE"));
        QCOMPARE(ranked.size(), 696);
        QCOMPARE(ranked.first().dyes, Dyes{0});
        QCOMPARE(ranked.first().distance, 0.0);
        QCOMPARE(ranked.first().color, QColor("#F9FFFE"));
        for (int i = 1; i < ranked.size(); ++i)
            QVERIFY(ranked.at(i - 1).distance <= ranked.at(i).distance);
        const DyeCombination& some = ranked.at(100);
        QCOMPARE(some.color, mixDyeColors(some.dyes));
        QCOMPARE(some.distance, colorDistance(some.color, QColor("#F9FFFE")));
    }

    void searchTarget_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("target");
        QTest::newRow("hex") << "#B02E26" << QColor("#B02E26");
        QTest::newRow("blanks around") << "  #123456\t" << QColor("#123456");
        QTest::newRow("a colour word") << "red" << QColor(Qt::red);
        QTest::newRow("malformed") << "#12" << QColor("#F9FFFE");
        QTest::newRow("empty") << "" << QColor("#F9FFFE");
    }

    void searchTarget()
    {
        QFETCH(QString, text);
        QFETCH(QColor, target);
        QCOMPARE(dyeSearchTarget(text), target);
    }

    void tinting()
    {
        QImage source(3, 1, QImage::Format_ARGB32);
        source.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0));    // invisible, with colour bits
        source.setPixel(1, 0, qRgba(128, 128, 128, 255));     // grey
        source.setPixel(2, 0, qRgba(255, 255, 255, 128));     // half-transparent white
        const QColor undyed(0xA0, 0x65, 0x40);
        const QImage tinted = tintImage(source, undyed.valueF(), undyed.hsvHueF(), undyed.hsvSaturationF());
        QCOMPARE(tinted.size(), source.size());
        QCOMPARE(tinted.pixel(0, 0), source.pixel(0, 0));
        const QColor grey = tinted.pixelColor(1, 0);
        QCOMPARE(grey.alpha(), 255);
        QVERIFY(qAbs(grey.hsvHue() - undyed.hsvHue()) <= 2); // 8-bit channels round the hue
        // V = (L × 0.8 + 0.35) × value.
        const double expectedValue = (128 / 255.0 * 0.8 + 0.35) * undyed.valueF();
        QVERIFY(qAbs(grey.valueF() - expectedValue) < 1.0 / 255 + 1e-6);
        QCOMPARE(tinted.pixelColor(2, 0).alpha(), 128);
        // White at full value would exceed 1: capped.
        QCOMPARE(tintImage(source, 1.0, 0.1, 0.5).pixelColor(2, 0).value(), 255);

        // A grey colour has no hue: the picture takes hue 0.
        const QColor silver(0x9D, 0x9D, 0x9D);
        QCOMPARE(silver.hsvHueF(), -1.0);
        const QImage greyed = tintImage(source, silver.valueF(), silver.hsvHueF(), 0.5);
        QCOMPARE(greyed.pixelColor(1, 0).hsvHue(), 0);
        QVERIFY(greyed.pixelColor(1, 0).red() > greyed.pixelColor(1, 0).green());
    }
};

QTEST_GUILESS_MAIN(DyeMixingTest)
#include "tst_dyemixing.moc"

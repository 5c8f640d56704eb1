#include "program/ProgressThrottle.h"

#include <QtTest>

class TestProgressThrottle : public QObject
{
    Q_OBJECT

private slots:
    void passesEveryStepAndTheEnd_data();
    void passesEveryStepAndTheEnd();
    void tenthsPassOnceEach_data();
    void tenthsPassOnceEach();
};

using Reports = QList<qint64>;

void TestProgressThrottle::passesEveryStepAndTheEnd_data()
{
    const qint64 mib = 1024 * 1024;
    QTest::addColumn<qint64>("step");
    QTest::addColumn<qint64>("reference");
    QTest::addColumn<Reports>("values"); // the last one is the end of the transfer
    QTest::addColumn<Reports>("printed");

    // Install progress: 16 MiB steps measured from -1, so exactly 16 MiB already passes.
    QTest::newRow("install, small steps")
        << 16 * mib << qint64(-1) << Reports{4 * mib, 8 * mib, 16 * mib - 1, 16 * mib, 24 * mib, 32 * mib, 33 * mib, 40 * mib}
        << Reports{16 * mib, 33 * mib, 40 * mib};
    QTest::newRow("install, one small file") << 16 * mib << qint64(-1) << Reports{100} << Reports{100};
    // Java progress: 4 MiB steps from 0; a report of exactly 4 MiB does not pass.
    QTest::newRow("java") << 4 * mib << qint64(0) << Reports{4 * mib, 4 * mib + 1, 6 * mib, 9 * mib, 9 * mib + 5}
                          << Reports{4 * mib + 1, 9 * mib, 9 * mib + 5};
    // A repeated report at the end still ends the output.
    QTest::newRow("end without growth") << 4 * mib << qint64(0) << Reports{5 * mib, 5 * mib} << Reports{5 * mib, 5 * mib};
}

void TestProgressThrottle::passesEveryStepAndTheEnd()
{
    QFETCH(qint64, step);
    QFETCH(qint64, reference);
    QFETCH(Reports, values);
    QFETCH(Reports, printed);
    ProgressThrottle throttle(step, reference);
    Reports passed;
    for (int i = 0; i < values.size(); ++i) {
        if (throttle.pass(values.at(i), i == values.size() - 1))
            passed << values.at(i);
    }
    QCOMPARE(passed, printed);
}

QTEST_GUILESS_MAIN(TestProgressThrottle)
using Totals = QList<QPair<qint64, qint64>>;

void TestProgressThrottle::tenthsPassOnceEach_data()
{
    QTest::addColumn<Totals>("reports"); // done, total
    QTest::addColumn<QList<int>>("printed");

    QTest::newRow("first always, then per tenth")
        << Totals{{0, 1000}, {50, 1000}, {99, 1000}, {100, 1000}, {199, 1000}, {250, 1000}, {999, 1000}, {1000, 1000}}
        << QList<int>{0, 10, 25, 99, 100};
    QTest::newRow("unknown total stays at 0") << Totals{{10, 0}, {500, -1}, {500, 1000}} << QList<int>{0, 50};
    QTest::newRow("a jump over several tenths") << Totals{{1, 3}, {3, 3}} << QList<int>{33, 100};
}

void TestProgressThrottle::tenthsPassOnceEach()
{
    QFETCH(Totals, reports);
    QFETCH(QList<int>, printed);
    TenthProgress tenths;
    QList<int> got;
    for (const auto& report : reports) {
        if (tenths.pass(report.first, report.second))
            got << tenths.percent();
    }
    QCOMPARE(got, printed);
}

#include "tst_progressthrottle.moc"

// The namespace lab itself: routing through a masquerading router, and loss.
#include "NetLab.h"

#include <QProcess>
#include <QTest>

class NetLabTest : public QObject
{
    Q_OBJECT

private slots:
    void natAndLoss()
    {
        QString reason;
        if (!NetLab::available(&reason))
            QSKIP(qPrintable(reason));
        QStringList names;
        {
            NetLab lab;
            QString error;
            QVERIFY2(lab.createHomes(&error), qPrintable(error));
            names << lab.name("homeA") << lab.name("internet");

            // UDP from home A reaches the internet with the router's address as its source.
            QObject owner;
            QProcess* listener = lab.start(
                "internet", {"socat", "-T", "10", "-u", "UDP4-RECVFROM:7000", "SYSTEM:echo from=$SOCAT_PEERADDR"},
                &owner);
            QVERIFY(listener->waitForStarted());
            bool heard = false;
            for (int attempt = 0; attempt < 50 && !heard; ++attempt) {
                lab.exec("homeA", {"sh", "-c", "echo hi | socat -u - UDP4-SENDTO:100.64.1.1:7000"});
                heard = listener->waitForFinished(200);
            }
            QVERIFY(heard);
            QCOMPARE(QString::fromLocal8Bit(listener->readAllStandardOutput()).trimmed(),
                     QStringLiteral("from=100.64.1.2"));

            // Half of what arrives at router A from home A is dropped.
            QVERIFY2(lab.addLoss("routerA", "lan0", 50, &error), qPrintable(error));
            // Neighbour discovery and the like may already be counted: only the growth matters.
            const qint64 before = lab.dropped("routerA");
            QVERIFY(lab.exec("homeA", {"sh", "-c",
                                       "for i in $(seq 40); do echo x | socat -u - UDP4-SENDTO:100.64.1.1:7001; "
                                       "done"}));
            const qint64 dropped = lab.dropped("routerA") - before;
            qInfo("dropped %lld of 40", dropped);
            QVERIFY(dropped > 0);
        }
        // Everything the lab made is gone.
        QProcess list;
        list.start("ip", {"netns", "list"});
        QVERIFY(list.waitForFinished());
        const QString remaining = QString::fromLocal8Bit(list.readAll());
        for (const QString& name : names)
            QVERIFY2(!remaining.contains(name), qPrintable(remaining));
    }
};

QTEST_GUILESS_MAIN(NetLabTest)
#include "tst_netlab.moc"

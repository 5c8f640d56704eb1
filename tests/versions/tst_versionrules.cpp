#include "versions/VersionRules.h"

#include <QJsonDocument>
#include <QTest>

namespace {

HostPlatform windowsOn(const QString& arch)
{
    HostPlatform host = HostPlatform::forWindows();
    host.arch = arch;
    return host;
}

QJsonArray rules(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

class VersionRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void archNames_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x86_64") << "x86_64" << "x64";
        QTest::newRow("arm64") << "arm64" << "arm64";
        QTest::newRow("aarch64 upper case") << "AArch64" << "arm64";
        QTest::newRow("i386") << "i386" << "x86";
        QTest::newRow("x86") << "x86" << "x86";
        QTest::newRow("power64") << "power64" << "x64";
    }
    void archNames()
    {
        QFETCH(QString, cpu);
        QFETCH(QString, expected);
        QCOMPARE(archName(windowsOn(cpu)), expected);
    }

    void osNameFollowsTheHost()
    {
        QCOMPARE(osName(HostPlatform::forWindows()), QString("windows"));
        QCOMPARE(osName(HostPlatform::forLinux()), QString("linux"));
        QCOMPARE(osName(), HostPlatform::current().os);
    }

    void ruleLists_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<bool>("onWindows");
        QTest::addColumn<bool>("onLinux");

        QTest::newRow("empty list allows") << QByteArray("[]") << "x86_64" << true << true;
        QTest::newRow("plain allow") << QByteArray("[{\"action\":\"allow\"}]") << "x86_64" << true << true;
        QTest::newRow("only osx") << QByteArray("[{\"action\":\"allow\",\"os\":{\"name\":\"osx\"}}]") << "x86_64"
                                  << false << false;
        QTest::newRow("only linux") << QByteArray("[{\"action\":\"allow\",\"os\":{\"name\":\"linux\"}}]") << "x86_64"
                                    << false << true;
        QTest::newRow("allow then disallow windows")
            << QByteArray("[{\"action\":\"allow\"},{\"action\":\"disallow\",\"os\":{\"name\":\"windows\"}}]")
            << "x86_64" << false << true;
        QTest::newRow("disallow windows then allow")
            << QByteArray("[{\"action\":\"disallow\",\"os\":{\"name\":\"windows\"}},{\"action\":\"allow\"}]")
            << "x86_64" << true << true;
        QTest::newRow("os name is case-sensitive")
            << QByteArray("[{\"action\":\"allow\",\"os\":{\"name\":\"Windows\"}}]") << "x86_64" << false << false;
        QTest::newRow("x86 rule on 64-bit") << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"x86\"}}]")
                                            << "x86_64" << false << false;
        QTest::newRow("x86 rule on x86") << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"x86\"}}]") << "x86"
                                         << true << true;
        QTest::newRow("x86_64 rule on arm64")
            << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"x86_64\"}}]") << "arm64" << false << false;
        QTest::newRow("x64 rule on x64") << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"x64\"}}]")
                                         << "x86_64" << true << true;
        QTest::newRow("arm64 rule on x64") << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"arm64\"}}]")
                                           << "x86_64" << false << false;
        QTest::newRow("arm64 rule on arm64") << QByteArray("[{\"action\":\"allow\",\"os\":{\"arch\":\"arm64\"}}]")
                                             << "arm64" << true << true;
        QTest::newRow("unknown arch is ignored")
            << QByteArray("[{\"action\":\"allow\",\"os\":{\"name\":\"windows\",\"arch\":\"mips\"}}]") << "x86_64"
            << true << false;
        QTest::newRow("os with only version matches")
            << QByteArray("[{\"action\":\"allow\",\"os\":{\"version\":\"^10\\\\.\"}}]") << "x86_64" << true << true;
        QTest::newRow("a true feature never matches")
            << QByteArray("[{\"action\":\"allow\",\"features\":{\"is_demo_user\":true}}]") << "x86_64" << false
            << false;
        QTest::newRow("all features false match")
            << QByteArray("[{\"action\":\"allow\",\"features\":{\"is_demo_user\":false,\"x\":false}}]") << "x86_64"
            << true << true;
        QTest::newRow("feature rule cannot disallow")
            << QByteArray("[{\"action\":\"allow\"},{\"action\":\"disallow\",\"features\":{\"has_custom_resolution\":"
                          "true}}]")
            << "x86_64" << true << true;
        QTest::newRow("other action refuses") << QByteArray("[{\"action\":\"maybe\"}]") << "x86_64" << false << false;
    }
    void ruleLists()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, arch);
        QFETCH(bool, onWindows);
        QFETCH(bool, onLinux);
        HostPlatform linux = HostPlatform::forLinux();
        linux.arch = arch;
        QCOMPARE(rulesAllow(rules(json), windowsOn(arch)), onWindows);
        QCOMPARE(rulesAllow(rules(json), linux), onLinux);
    }
};

QTEST_GUILESS_MAIN(VersionRulesTest)
#include "tst_versionrules.moc"

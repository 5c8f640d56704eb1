// "--install-mod" end to end: the real program against the rig's mod service.
#include "GameRig.h"
#include "LauncherHome.h"

#include <QFileInfo>
#include <QtTest>

class TestModAction : public QObject
{
    Q_OBJECT

private slots:
    void installsTheModWithItsLibrary()
    {
        GameRig rig; // the mod service answers even when the fake game cannot be built
        LauncherHome home;
        QVERIFY(rig.writeEndpointsFile(home.endpointsFile()));
        const QHash<QString, QString> env{{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}};

        RunResult result = home.run({QStringLiteral("--install-mod"), GameRig::sampleModSlug()}, env);
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        QVERIFY2(result.out.contains(QStringLiteral("[模组] 正在解析依赖…\n")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("[模组] 正在下载 2 个文件\n")), qPrintable(result.out));
        QVERIFY2(result.out.endsWith(QStringLiteral("[模组结果] Rig Sample Mod：成功 2，失败 0\n")), qPrintable(result.out));
        for (const QString& name : GameRig::sampleModFiles())
            QVERIFY(QFileInfo(home.defaultGameDir() + QStringLiteral("/mods/") + name).isFile());

        result = home.run({QStringLiteral("--install-mod"), GameRig::sampleModSlug()}, env);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(QStringLiteral("[模组] 文件已是最新\n")), qPrintable(result.out));
        QVERIFY(result.out.endsWith(QStringLiteral("[模组结果] Rig Sample Mod：成功 0，失败 0\n")));

        result = home.run({QStringLiteral("--install-mod"), QStringLiteral("no-such-mod")}, env);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QStringLiteral("[模组] 找不到项目 no-such-mod\n[模组结果] no-such-mod：成功 0，失败 1\n"));
    }

    void installsTheSamplePack()
    {
        GameRig rig;
        LauncherHome home;
        QVERIFY(rig.writeEndpointsFile(home.endpointsFile()));
        const RunResult result = home.run({QStringLiteral("--install-mod"), GameRig::samplePackSlug()},
                                          {{QStringLiteral("DOSK_ENDPOINTS"), home.endpointsFile()}});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        QVERIFY2(result.out.contains(QStringLiteral("[模组] 正在解包整合包…\n[模组] 正在安装整合包：1 个文件\n")),
                 qPrintable(result.out));
        QVERIFY2(result.out.endsWith(QStringLiteral("[模组] 整合包已安装：需要 Minecraft 1.20.4 + Fabric 0.15.11\n")),
                 qPrintable(result.out));
        const QString gameDir = home.defaultGameDir();
        QVERIFY(QFileInfo(gameDir + QStringLiteral("/modpacks/rig-sample-pack-1.mrpack")).isFile());
        QVERIFY(QFileInfo(gameDir + QStringLiteral("/mods/") + GameRig::sampleModFiles().at(0)).isFile());
        QVERIFY(QFileInfo(gameDir + QStringLiteral("/config/rig-sample.txt")).isFile());
    }
};

QTEST_GUILESS_MAIN(TestModAction)
#include "tst_modaction.moc"

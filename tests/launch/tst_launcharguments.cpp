/*
 * Checks the way from a version's JSON and an account to the command line that starts the game.
 * launchPlaceholders() turns a LaunchContext and the JSON into a table of values;
 * buildCommandLine() filters the JSON's arguments, fills in that table and adds the launcher's own
 * options. Two fixtures cover the argument list of newer versions and the single string of older
 * ones. The host platform is passed in explicitly, so Linux and Windows results can be checked on
 * either system. Full lists are compared, so order counts as much as content.
 */
#include "launch/LaunchArguments.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// One rule that applies only on the named system; expand_data() combines it with a rule for all
// systems.
QJsonObject osRule(const QString& action, const QString& os)
{
    return QJsonObject{{"action", action}, {"os", QJsonObject{{"name", os}}}};
}

// The argument layout of 1.13 and later, trimmed to its kinds of items.
QJsonObject modernJson()
{
    // Holds each form an entry can take: a plain string, or an object with rules whose value is a
    // string or a list. modernCommandLine() expects three entries to be refused: the
    // OnOutOfMemoryError option, the agent and the @ file. The library path and the class path are
    // also options that the builder sets itself.
    const QJsonArray jvm{
        QJsonObject{{"rules", QJsonArray{osRule("allow", "osx")}}, {"value", QJsonArray{"-XstartOnFirstThread"}}},
        QJsonObject{{"rules", QJsonArray{osRule("allow", "linux")}}, {"value", "-Dos.name=Linux"}},
        QJsonObject{
            {"rules", QJsonArray{osRule("allow", "windows")}},
            {"value", "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"}},
        "-Djava.library.path=${natives_directory}",
        "-Djna.tmpdir=${natives_directory}",
        "-Dminecraft.launcher.brand=${launcher_name}",
        "-Dminecraft.launcher.version=${launcher_version}",
        "-XX:OnOutOfMemoryError=rm -rf ~",
        "-javaagent:/tmp/agent.jar",
        "@/tmp/more-options",
        "-cp",
        "${classpath}",
    };
    // The last two entries depend on features, not on the system. Neither is granted in these
    // tests, so --demo stays out and the window size comes from the settings alone.
    const QJsonArray game{
        "--username",
        "${auth_player_name}",
        "--version",
        "${version_name}",
        "--gameDir",
        "${game_directory}",
        "--assetsDir",
        "${assets_root}",
        "--assetIndex",
        "${assets_index_name}",
        "--uuid",
        "${auth_uuid}",
        "--accessToken",
        "${auth_access_token}",
        "--clientId",
        "${clientid}",
        "--xuid",
        "${auth_xuid}",
        "--userType",
        "${user_type}",
        "--versionType",
        "${version_type}",
        QJsonObject{
            {"rules", QJsonArray{QJsonObject{{"action", "allow"}, {"features", QJsonObject{{"is_demo_user", true}}}}}},
            {"value", "--demo"}},
        QJsonObject{{"rules", QJsonArray{QJsonObject{{"action", "allow"},
                                                     {"features", QJsonObject{{"has_custom_resolution", true}}}}}},
                    {"value", QJsonArray{"--width", "${resolution_width}", "--height", "${resolution_height}"}}},
    };
    // The value of "assets" is a marker: if it turned up as the index name, the id inside
    // "assetIndex" would have lost its priority.
    return QJsonObject{{"id", "1.20.4"},
                       {"mainClass", "net.minecraft.client.main.Main"},
                       {"assetIndex", QJsonObject{{"id", "12"}}},
                       {"assets", "ignored"},
                       {"type", "release"},
                       {"arguments", QJsonObject{{"jvm", jvm}, {"game", game}}},
                       {"_jar", "1.20.4"}};
}

QJsonObject legacyJson()
{
    // All arguments are in one string. The double space after the player name must not produce an
    // empty argument, and ${unknown_key} has no value and must survive as it is. There is no
    // "assetIndex" and no "type", so the index name comes from "assets" and the version type falls
    // back to "release".
    return QJsonObject{{"id", "1.12.2"},
                       {"mainClass", "net.minecraft.client.main.Main"},
                       {"assets", "1.12"},
                       {"minecraftArguments", "--username ${auth_player_name}  --version ${version_name} --gameDir "
                                              "${game_directory} --assetsDir ${assets_root} --assetIndex "
                                              "${assets_index_name} --uuid ${auth_uuid} --accessToken "
                                              "${auth_access_token} --userType ${user_type} --versionType "
                                              "${version_type} --tweakClass ${unknown_key}"}};
}

LaunchContext context(const QString& versionId, const Account& account)
{
    // Only the version and the account vary; paths and uuid are fixed so that expected values can
    // be written out. The uuid does not depend on the account. Tests that need Windows change the
    // host afterwards.
    LaunchContext c;
    c.versionId = versionId;
    c.gameDir = QStringLiteral("/home/p/.minecraft");
    c.nativesDir = c.gameDir + QStringLiteral("/versions/") + versionId + QStringLiteral("/natives");
    c.classpath =
        QStringList{c.gameDir + QStringLiteral("/libraries/a.jar"), c.gameDir + QStringLiteral("/versions/x/x.jar")};
    c.account = account;
    c.uuid = QStringLiteral("0123456789abcdef0123456789abcdef");
    c.host = HostPlatform::forLinux();
    return c;
}

// Sets just the name. Without a token the placeholders are those of an offline player.
Account offlineAccount()
{
    Account account;
    account.name = QStringLiteral("Steve");
    return account;
}

Account signedInAccount()
{
    Account account;
    account.name = QStringLiteral("Alex");
    // Both this flag and a token are needed to count as signed in; either one alone gives the
    // offline values, as the rows of placeholders_data() show.
    account.offline = false;
    account.accessToken = QStringLiteral("eyJ.secret-token.sig");
    account.xuid = QStringLiteral("2535400000000000");
    return account;
}

} // namespace

class TestLaunchArguments : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data();
    void placeholders();
    void placeholderTableOfAVersion();
    void substitution();
    void expand_data();
    void expand();
    void modernCommandLine();
    void legacyCommandLine();
    void windowSize_data();
    void windowSize();
    void secretsAreMasked();
};

// A token is passed on only for an account that is not offline and has one. Otherwise token and
// xuid both become "0" and the user type "legacy", even if the account still holds old values. A
// signed-in account without an xuid keeps its token, and only the xuid becomes "0".
void TestLaunchArguments::placeholders_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("accessToken");
    QTest::addColumn<QString>("xuid");
    QTest::addColumn<QString>("expectedToken");
    QTest::addColumn<QString>("expectedXuid");
    QTest::addColumn<QString>("userType");

    const QString token = QStringLiteral("eyJ.secret-token.sig");
    const QString xuid = QStringLiteral("2535400000000000");
    const QString zero = QStringLiteral("0");
    QTest::newRow("offline") << true << QString() << QString() << zero << zero << QStringLiteral("legacy");
    QTest::newRow("signed in") << false << token << xuid << token << xuid << QStringLiteral("msa");
    QTest::newRow("signed in without xuid") << false << token << QString() << token << zero << QStringLiteral("msa");
    QTest::newRow("microsoft account without token")
        << false << QString() << xuid << zero << zero << QStringLiteral("legacy");
    QTest::newRow("offline account holding a token")
        << true << token << xuid << zero << zero << QStringLiteral("legacy");
}

void TestLaunchArguments::placeholders()
{
    QFETCH(bool, offline);
    QFETCH(QString, accessToken);
    QFETCH(QString, xuid);
    QFETCH(QString, expectedToken);
    QFETCH(QString, expectedXuid);
    QFETCH(QString, userType);

    Account account;
    account.name = QStringLiteral("Alex");
    account.offline = offline;
    account.accessToken = accessToken;
    account.xuid = xuid;
    const QHash<QString, QString> values = launchPlaceholders(context(QStringLiteral("1.20.4"), account), modernJson());
    QCOMPARE(values.value("auth_player_name"), QStringLiteral("Alex"));
    QCOMPARE(values.value("auth_access_token"), expectedToken);
    // An older name for the same token, so both have to follow the same rule.
    QCOMPARE(values.value("auth_session"), expectedToken);
    QCOMPARE(values.value("auth_xuid"), expectedXuid);
    QCOMPARE(values.value("user_type"), userType);
}

void TestLaunchArguments::placeholderTableOfAVersion()
{
    const QString gd = QStringLiteral("/home/p/.minecraft");
    // Compared as a whole, so an added, lost or renamed key fails the test. The context names no
    // window size; 1280 and 720 are the defaults.
    const QHash<QString, QString> expected{
        {"auth_player_name", "Steve"},
        {"auth_uuid", "0123456789abcdef0123456789abcdef"},
        {"auth_access_token", "0"},
        {"auth_session", "0"},
        {"clientid", "dosklauncher"},
        {"auth_xuid", "0"},
        {"user_type", "legacy"},
        {"user_properties", "{}"},
        {"version_name", "1.12.2"},
        {"version_type", "release"},
        {"game_directory", gd},
        {"game_assets", gd + "/assets/virtual/legacy"},
        {"assets_root", gd + "/assets"},
        {"assets_index_name", "1.12"},
        {"natives_directory", gd + "/versions/1.12.2/natives"},
        {"launcher_name", "Varn Launcher"},
        {"launcher_version", "1.0.0"},
        {"classpath", gd + "/libraries/a.jar:" + gd + "/versions/x/x.jar"},
        {"classpath_separator", ":"},
        {"library_directory", gd + "/libraries"},
        {"resolution_width", "1280"},
        {"resolution_height", "720"},
    };
    QCOMPARE(launchPlaceholders(context(QStringLiteral("1.12.2"), offlineAccount()), legacyJson()), expected);

    // "assetIndex" wins over "assets"; a Windows host joins the class path with ";".
    LaunchContext windows = context(QStringLiteral("1.20.4"), offlineAccount());
    // The host is changed before the table is built, because the class path is joined at that
    // point. Only the separator changes; the slashes inside the paths stay.
    windows.host = HostPlatform::forWindows();
    const QHash<QString, QString> values = launchPlaceholders(windows, modernJson());
    QCOMPARE(values.value("assets_index_name"), QStringLiteral("12"));
    QCOMPARE(values.value("classpath"), gd + "/libraries/a.jar;" + gd + "/versions/x/x.jar");
}

void TestLaunchArguments::substitution()
{
    // Each occurrence is replaced, not just the first. Names are case-sensitive, so ${A} stays
    // although "a" is known, and an unknown name stays as written. A name without both the dollar
    // sign and the braces is ordinary text.
    const QHash<QString, QString> values{{"a", "1"}, {"b", "${a}"}};
    QCOMPARE(substitutePlaceholders("${a}-${a}-${A}-${missing}-{a}-$a", values),
             QStringLiteral("1-1-${A}-${missing}-{a}-$a"));
    QCOMPARE(substitutePlaceholders("plain", values), QStringLiteral("plain"));
}

void TestLaunchArguments::expand_data()
{
    QTest::addColumn<QJsonArray>("args");
    QTest::addColumn<bool>("windowsHost");
    QTest::addColumn<QStringList>("expected");

    // With several rules the last one that matches decides: "not-windows" is allowed for all and
    // then disallowed for Windows. An object without rules applies everywhere, while a rule that
    // asks for a feature fails, so "--demo" appears on neither host.
    const QJsonArray mixed{
        "--a",
        "${v}",
        QJsonObject{{"rules", QJsonArray{osRule("allow", "linux")}}, {"value", "linux-only"}},
        QJsonObject{{"rules", QJsonArray{osRule("allow", "windows")}}, {"value", QJsonArray{"win-1", "${v}"}}},
        QJsonObject{{"rules", QJsonArray{QJsonObject{{"action", "allow"}}, osRule("disallow", "windows")}},
                    {"value", "not-windows"}},
        QJsonObject{
            {"rules", QJsonArray{QJsonObject{{"action", "allow"}, {"features", QJsonObject{{"is_demo_user", true}}}}}},
            {"value", "--demo"}},
        QJsonObject{{"value", QJsonArray{"no-rules", 5}}},
        QJsonObject{{"value", 5}},
        QJsonObject(),
        42,
        QJsonValue(),
    };
    // The last entries are malformed on purpose: the two values of 5, the empty object, 42 and
    // null. Together they leave a single empty string and do not stop the expansion.
    QTest::newRow("linux host") << mixed << false
                                << QStringList{"--a", "V", "linux-only", "not-windows", "no-rules", ""};
    // A list value gives one argument for each string in it, and placeholders inside the list are
    // filled in too: "win-1", then "V".
    QTest::newRow("windows host") << mixed << true << QStringList{"--a", "V", "win-1", "V", "no-rules", ""};
    QTest::newRow("empty") << QJsonArray() << false << QStringList();
}

void TestLaunchArguments::expand()
{
    QFETCH(QJsonArray, args);
    QFETCH(bool, windowsHost);
    QFETCH(QStringList, expected);

    // The list starts with an entry to show that results are appended and the caller's earlier
    // arguments are kept.
    QStringList out{"kept"};
    expandArguments(args, {{"v", "V"}}, &out, windowsHost ? HostPlatform::forWindows() : HostPlatform::forLinux());
    QCOMPARE(out, QStringList{"kept"} + expected);
}

void TestLaunchArguments::modernCommandLine()
{
    const LaunchContext c = context(QStringLiteral("1.20.4"), signedInAccount());
    const QHash<QString, QString> values = launchPlaceholders(c, modernJson());
    CommandLineSettings settings;
    settings.minMemory = 512;
    settings.maxMemory = 4096;
    // Leading, trailing and repeated spaces must not turn into empty arguments: this gives exactly
    // -Dextra=1 and -Dmore=2.
    settings.extraJvmArgs = QStringLiteral("  -Dextra=1   -Dmore=2 ");
    settings.extraGameArgs = QStringLiteral("--quickPlaySingleplayer  world");
    settings.windowWidth = 1280;
    settings.windowHeight = 720;

    const GameCommandLine line = buildCommandLine(modernJson(), values, settings, HostPlatform::forLinux());
    const QString gd = c.gameDir;
    const QString natives = c.nativesDir;
    // The order is memory, the launcher's fixed options, the options from the JSON, library paths,
    // class path, the user's JVM options, main class, game arguments, the user's game arguments
    // and the window size. JVM options have to stand before the main class, since Java hands
    // everything after it to the game. The JSON's own library path and class path entries are not
    // repeated: each appears once, at the builder's place. Of the three system rules only the
    // Linux one remains.
    const QStringList expected{
        "-Xms512M",
        "-Xmx4096M",
        "-Dfile.encoding=UTF-8",
        "-Dlog4j2.formatMsgNoLookups=true",
        "-XX:+UseG1GC",
        "-XX:MaxGCPauseMillis=50",
        "-XX:+ParallelRefProcEnabled",
        "-XX:-OmitStackTraceInFastThrow",
        "-Dos.name=Linux",
        "-Djna.tmpdir=" + natives,
        "-Dminecraft.launcher.brand=Varn Launcher",
        "-Dminecraft.launcher.version=1.0.0",
        "-Djava.library.path=" + natives,
        "-Dorg.lwjgl.librarypath=" + natives,
        "-cp",
        c.classpath.join(":"),
        "-Dextra=1",
        "-Dmore=2",
        "net.minecraft.client.main.Main",
        "--username",
        "Alex",
        "--version",
        "1.20.4",
        "--gameDir",
        gd,
        "--assetsDir",
        gd + "/assets",
        "--assetIndex",
        "12",
        "--uuid",
        "0123456789abcdef0123456789abcdef",
        "--accessToken",
        "eyJ.secret-token.sig",
        "--clientId",
        "dosklauncher",
        "--xuid",
        "2535400000000000",
        "--userType",
        "msa",
        "--versionType",
        "release",
        "--quickPlaySingleplayer",
        "world",
        "--width",
        "1280",
        "--height",
        "720",
    };
    QCOMPARE(line.arguments(), expected);
    // Refused entries are reported in the order of the JSON with their text unchanged, and none of
    // them is in the list above.
    QCOMPARE(line.dropped,
             (QStringList{"-XX:OnOutOfMemoryError=rm -rf ~", "-javaagent:/tmp/agent.jar", "@/tmp/more-options"}));
}

void TestLaunchArguments::legacyCommandLine()
{
    const LaunchContext c = context(QStringLiteral("1.12.2"), offlineAccount());
    // No window size and no extra arguments are set, so the line ends with the last argument from
    // the JSON.
    CommandLineSettings settings;
    settings.minMemory = 256;
    settings.maxMemory = 2048;
    const GameCommandLine line =
        buildCommandLine(legacyJson(), launchPlaceholders(c, legacyJson()), settings, HostPlatform::forLinux());
    const QString gd = c.gameDir;
    // The old format brings no JVM options, so the ones here all come from the launcher. The
    // unknown placeholder reaches the game unchanged, and the double space in the source string
    // left no gap.
    const QStringList expected{
        "-Xms256M",
        "-Xmx2048M",
        "-Dfile.encoding=UTF-8",
        "-Dlog4j2.formatMsgNoLookups=true",
        "-XX:+UseG1GC",
        "-XX:MaxGCPauseMillis=50",
        "-XX:+ParallelRefProcEnabled",
        "-XX:-OmitStackTraceInFastThrow",
        "-Djava.library.path=" + c.nativesDir,
        "-Dorg.lwjgl.librarypath=" + c.nativesDir,
        "-cp",
        c.classpath.join(":"),
        "net.minecraft.client.main.Main",
        "--username",
        "Steve",
        "--version",
        "1.12.2",
        "--gameDir",
        gd,
        "--assetsDir",
        gd + "/assets",
        "--assetIndex",
        "1.12",
        "--uuid",
        "0123456789abcdef0123456789abcdef",
        "--accessToken",
        "0",
        "--userType",
        "legacy",
        "--versionType",
        "release",
        "--tweakClass",
        "${unknown_key}",
    };
    QCOMPARE(line.arguments(), expected);
    // Nothing in the old string is on the list of refused options.
    QVERIFY(line.dropped.isEmpty());
}

// The size is added only if both numbers are above zero and the user's own arguments ask for
// neither fullscreen nor a width. The option must match as a whole word: "--widthx" does not count
// as "--width", so the size is still added.
void TestLaunchArguments::windowSize_data()
{
    QTest::addColumn<QString>("extraGameArgs");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("sizeAdded");
    QTest::newRow("size set") << QString() << 1280 << 720 << true;
    QTest::newRow("fullscreen asked for") << QStringLiteral("--fullscreen") << 1280 << 720 << false;
    QTest::newRow("width given") << QStringLiteral("--width 800 --height 600") << 1280 << 720 << false;
    QTest::newRow("width as part of a word") << QStringLiteral("--widthx") << 1280 << 720 << true;
    QTest::newRow("no width") << QString() << 0 << 720 << false;
    QTest::newRow("no height") << QString() << 1280 << 0 << false;
}

void TestLaunchArguments::windowSize()
{
    QFETCH(QString, extraGameArgs);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, sizeAdded);

    CommandLineSettings settings;
    settings.extraGameArgs = extraGameArgs;
    settings.windowWidth = width;
    settings.windowHeight = height;
    // The empty table leaves the placeholders unfilled, which does not matter here because only
    // the end of the game arguments is examined.
    const GameCommandLine line = buildCommandLine(legacyJson(), {}, settings, HostPlatform::forLinux());
    const QStringList size{"--width", QString::number(width), "--height", QString::number(height)};
    // Looks at the last four arguments. For "--width 800 --height 600" these are the user's own
    // values, which differ from 1280 and 720, so the comparison is false as expected.
    QCOMPARE(line.game.mid(line.game.size() - 4) == size, sizeAdded);
}

void TestLaunchArguments::secretsAreMasked()
{
    // Each occurrence is masked, also inside a longer word: the "tok" in "token" leaves "***en".
    QCOMPARE(maskSecret("token tok tok", "tok"), QStringLiteral("***en *** ***"));
    // An empty secret must leave the text alone. QString::replace() with an empty search text
    // would insert the mask between all characters.
    QCOMPARE(maskSecret("--accessToken 0", QString()), QStringLiteral("--accessToken 0"));
    // A secret of blanks is ignored as well; otherwise the gap between the words would be masked.
    QCOMPARE(maskSecret("a  b", "  "), QStringLiteral("a  b"));
}

// Only strings and JSON are handled, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestLaunchArguments)
#include "tst_launcharguments.moc"

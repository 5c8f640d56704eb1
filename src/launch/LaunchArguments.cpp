/*
 * Builds the game's command line from a resolved version JSON. launchPlaceholders turns a
 * LaunchContext into a hash of values, and buildCommandLine passes that hash through the version's
 * argument lists, so it needs the hash filled first. The version's JVM options are filtered on the
 * way, while the memory limits, library path and class path come from the launcher. maskSecret
 * stands apart and works on finished text.
 */
#include "launch/LaunchArguments.h"

#include "versions/VersionRules.h"

namespace {

// Compared as prefixes because the value follows in the same item, as in "-XX:OnError=command" or
// "-agentlib:name". "@" stands for the JVM's argument files, "@file".
const char* const kUnsafeJvmPrefixes[] = {
    "-XX:OnOutOfMemoryError", "-XX:OnError", "-javaagent", "-agentpath", "-agentlib", "@"};

// A JVM option that runs a command, loads an agent or reads more options from a file.
bool isUnsafeJvmOption(const QString& item)
{
    for (const char* prefix : kUnsafeJvmPrefixes) {
        if (item.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// Only spaces separate words, and a quote is an ordinary character, so no word can contain a
// space. Runs of spaces leave no empty words, and blank text gives an empty list.
QStringList wordsOf(const QString& text)
{
    return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The version's own JVM options, without its class path and library path and
// without anything that could run a program.
QStringList versionJvmOptions(const QJsonObject& json, const QHash<QString, QString>& placeholders,
                              const HostPlatform& host, QStringList* dropped)
{
    // Expanded before the filter, so each option is judged in the form the JVM would receive, with
    // its placeholders filled and its rules applied.
    QStringList expanded;
    expandArguments(json.value(QStringLiteral("arguments")).toObject().value(QStringLiteral("jvm")).toArray(),
                    placeholders, &expanded, host);
    QStringList options;
    for (int i = 0; i < expanded.size(); ++i) {
        const QString& item = expanded.at(i);
        // The class path is two items, so the extra step also skips the value: "-cp", "a.jar",
        // "-Dx=1" leaves only "-Dx=1". buildCommandLine adds its own "-cp" later.
        if (item == QLatin1String("-cp") || item == QLatin1String("-classpath")) {
            ++i;
        } else if (item.startsWith(QLatin1String("-Djava.library.path"))) {
            // Left out silently, not reported as dropped: buildCommandLine sets this property
            // itself from natives_directory.
            continue;
        } else if (isUnsafeJvmOption(item)) {
            dropped->append(item);
        } else {
            options << item;
        }
    }
    return options;
}

// Handles both layouts of the version JSON: the "arguments.game" array, and the single
// "minecraftArguments" string. The presence of "game" decides, so even an empty array keeps the
// string from being read.
QStringList versionGameArguments(const QJsonObject& json, const QHash<QString, QString>& placeholders,
                                 const HostPlatform& host)
{
    QStringList game;
    const QJsonObject arguments = json.value(QStringLiteral("arguments")).toObject();
    if (arguments.contains(QStringLiteral("game"))) {
        expandArguments(arguments.value(QStringLiteral("game")).toArray(), placeholders, &game, host);
        return game;
    }
    // Split first, substituted afterwards: a value with spaces, such as a game directory "/home/my
    // games", stays one argument. The other order would tear it apart.
    for (const QString& word : wordsOf(json.value(QStringLiteral("minecraftArguments")).toString()))
        game << substitutePlaceholders(word, placeholders);
    return game;
}

} // namespace

bool isSignedIn(const Account& account)
{
    // An offline account that still holds a token does not count, so launchPlaceholders gives the
    // game "0" in its place.
    return !account.offline && !account.accessToken.isEmpty();
}

// The keys are the bare names inside "${...}"; substitutePlaceholders adds the wrapping. A key
// missing here leaves its placeholder unchanged in the game's arguments.
QHash<QString, QString> launchPlaceholders(const LaunchContext& context, const QJsonObject& json)
{
    const bool signedIn = isSignedIn(context.account);
    // One decision feeds the token, the xuid and user_type, so they cannot contradict each other:
    // without a sign-in they become "0", "0" and "legacy".
    const QString token = signedIn ? context.account.accessToken : QStringLiteral("0");
    const QString separator = context.host.classpathSeparator;
    // Prefers "assetIndex.id" and falls back to the plain "assets" string; with neither the name
    // is empty.
    const QString assetIndex = json.value(QStringLiteral("assetIndex"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString(json.value(QStringLiteral("assets")).toString());

    QHash<QString, QString> values;
    values.insert(QStringLiteral("auth_player_name"), context.account.name);
    values.insert(QStringLiteral("auth_uuid"), context.uuid);
    values.insert(QStringLiteral("auth_access_token"), token);
    values.insert(QStringLiteral("auth_session"), token);
    values.insert(QStringLiteral("clientid"), QStringLiteral("dosklauncher"));
    values.insert(QStringLiteral("auth_xuid"),
                  signedIn && !context.account.xuid.isEmpty() ? context.account.xuid : QStringLiteral("0"));
    values.insert(QStringLiteral("user_type"), signedIn ? QStringLiteral("msa") : QStringLiteral("legacy"));
    values.insert(QStringLiteral("user_properties"), QStringLiteral("{}"));
    values.insert(QStringLiteral("version_name"), context.versionId);
    values.insert(QStringLiteral("version_type"),
                  json.value(QStringLiteral("type")).toString(QStringLiteral("release")));
    values.insert(QStringLiteral("game_directory"), context.gameDir);
    values.insert(QStringLiteral("game_assets"), context.gameDir + QStringLiteral("/assets/virtual/legacy"));
    values.insert(QStringLiteral("assets_root"), context.gameDir + QStringLiteral("/assets"));
    values.insert(QStringLiteral("assets_index_name"), assetIndex);
    values.insert(QStringLiteral("natives_directory"), context.nativesDir);
    values.insert(QStringLiteral("launcher_name"), QStringLiteral("Varn Launcher"));
    values.insert(QStringLiteral("launcher_version"), QStringLiteral("1.0.0"));
    // Joined with the separator of the context's host, the same one handed out as
    // classpath_separator, so paths that a version composes itself match.
    values.insert(QStringLiteral("classpath"), context.classpath.join(separator));
    values.insert(QStringLiteral("classpath_separator"), separator);
    values.insert(QStringLiteral("library_directory"), context.gameDir + QStringLiteral("/libraries"));
    // Fixed values: the window size from the settings does not pass through here but is appended
    // by buildCommandLine as "--width" and "--height".
    values.insert(QStringLiteral("resolution_width"), QStringLiteral("1280"));
    values.insert(QStringLiteral("resolution_height"), QStringLiteral("720"));
    return values;
}

QString substitutePlaceholders(QString text, const QHash<QString, QString>& placeholders)
{
    // Most arguments carry no placeholder, and this spares them a pass over the whole hash.
    if (!text.contains(QLatin1String("${")))
        return text;
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        text.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
    return text;
}

void expandArguments(const QJsonArray& args, const QHash<QString, QString>& placeholders, QStringList* out,
                     const HostPlatform& host)
{
    for (const QJsonValue& arg : args) {
        if (arg.isString()) {
            out->append(substitutePlaceholders(arg.toString(), placeholders));
            continue;
        }
        const QJsonObject object = arg.toObject();
        // toObject gives an empty object for anything that is not one, so numbers, nulls and
        // nested arrays are skipped here too.
        if (object.isEmpty())
            continue;
        const QJsonValue rules = object.value(QStringLiteral("rules"));
        // An entry without a rules array applies to every host.
        if (rules.isArray() && !rulesAllow(rules.toArray(), host))
            continue;
        const QJsonValue value = object.value(QStringLiteral("value"));
        if (value.isString()) {
            out->append(substitutePlaceholders(value.toString(), placeholders));
        } else if (value.isArray()) {
            // Each item becomes an argument of its own, so "--width" and "${resolution_width}" in
            // one array yield two.
            for (const QJsonValue& item : value.toArray())
                out->append(substitutePlaceholders(item.toString(), placeholders));
        }
    }
}

GameCommandLine buildCommandLine(const QJsonObject& json, const QHash<QString, QString>& placeholders,
                                 const CommandLineSettings& settings, const HostPlatform& host)
{
    GameCommandLine line;
    const QString natives = placeholders.value(QStringLiteral("natives_directory"));
    line.jvm << QStringLiteral("-Xms%1M").arg(settings.minMemory) << QStringLiteral("-Xmx%1M").arg(settings.maxMemory);
    line.jvm << QStringLiteral("-Dfile.encoding=UTF-8") << QStringLiteral("-Dlog4j2.formatMsgNoLookups=true")
             << QStringLiteral("-XX:+UseG1GC") << QStringLiteral("-XX:MaxGCPauseMillis=50")
             << QStringLiteral("-XX:+ParallelRefProcEnabled") << QStringLiteral("-XX:-OmitStackTraceInFastThrow");
    // Filtered options are collected in line.dropped, and the command line is still built without
    // them.
    line.jvm << versionJvmOptions(json, placeholders, host, &line.dropped);
    line.jvm << QStringLiteral("-Djava.library.path=") + natives
             << QStringLiteral("-Dorg.lwjgl.librarypath=") + natives;
    line.jvm << QStringLiteral("-cp") << placeholders.value(QStringLiteral("classpath"));
    // The user's options follow all the others because the JVM lets the last of a repeated flag
    // win: "-Xmx8G" here overrides the "-Xmx" above. They must still precede the main class, after
    // which the JVM passes everything to the game.
    line.jvm << wordsOf(settings.extraJvmArgs);

    line.mainClass = json.value(QStringLiteral("mainClass")).toString();

    line.game = versionGameArguments(json, placeholders, host);
    line.game << wordsOf(settings.extraGameArgs);
    // Checked after the extra game arguments were added, so a size or fullscreen wish from the
    // version or the user suppresses the configured window size. Only whole items equal to these
    // names count.
    const bool sizeGiven =
        line.game.contains(QStringLiteral("--width")) || line.game.contains(QStringLiteral("--fullscreen"));
    if (settings.windowWidth > 0 && settings.windowHeight > 0 && !sizeGiven) {
        line.game << QStringLiteral("--width") << QString::number(settings.windowWidth) << QStringLiteral("--height")
                  << QString::number(settings.windowHeight);
    }
    return line;
}

QString maskSecret(QString text, const QString& secret)
{
    // An empty search string would match at every position and a single space at every gap between
    // words, which would ruin the text. The trim serves this test only; the secret is searched for
    // exactly as given.
    if (!secret.trimmed().isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

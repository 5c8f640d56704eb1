#include "app/Endpoints.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

#include <cstdio>

namespace {

// Built-in public addresses, one per service.
const QHash<QString, QString>& builtIn()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("gameMeta"), QStringLiteral("https://piston-meta.mojang.com")},
        {QStringLiteral("gameData"), QStringLiteral("https://piston-data.mojang.com")},
        {QStringLiteral("gameLauncherMeta"), QStringLiteral("https://launchermeta.mojang.com")},
        {QStringLiteral("gameAssets"), QStringLiteral("https://resources.download.minecraft.net")},
        {QStringLiteral("gameLibraries"), QStringLiteral("https://libraries.minecraft.net")},
        {QStringLiteral("gameNews"), QStringLiteral("https://launchercontent.mojang.com")},
        {QStringLiteral("gameSite"), QStringLiteral("https://www.minecraft.net")},
        {QStringLiteral("bmclapi"), QStringLiteral("https://bmclapi2.bangbang93.com")},
        {QStringLiteral("fabricMeta"), QStringLiteral("https://meta.fabricmc.net")},
        {QStringLiteral("fabricMaven"), QStringLiteral("https://maven.fabricmc.net")},
        {QStringLiteral("quiltMeta"), QStringLiteral("https://meta.quiltmc.org")},
        {QStringLiteral("quiltMaven"), QStringLiteral("https://maven.quiltmc.org")},
        {QStringLiteral("legacyFabricMeta"), QStringLiteral("https://meta.legacyfabric.net")},
        {QStringLiteral("legacyFabricMaven"), QStringLiteral("https://maven.legacyfabric.net")},
        {QStringLiteral("forgeMaven"), QStringLiteral("https://maven.minecraftforge.net")},
        {QStringLiteral("neoforgeMaven"), QStringLiteral("https://maven.neoforged.net")},
        {QStringLiteral("liteloader"), QStringLiteral("https://dl.liteloader.com")},
        {QStringLiteral("modrinthApi"), QStringLiteral("https://api.modrinth.com")},
        {QStringLiteral("modrinthCdn"), QStringLiteral("https://cdn.modrinth.com")},
        {QStringLiteral("msLogin"), QStringLiteral("https://login.microsoftonline.com")},
        // Microsoft's short-link page where a device code is typed in.
        {QStringLiteral("msDeviceLink"), QStringLiteral("https://www.microsoft.com/link")},
        {QStringLiteral("xboxUserAuth"), QStringLiteral("https://user.auth.xboxlive.com")},
        {QStringLiteral("xboxXsts"), QStringLiteral("https://xsts.auth.xboxlive.com")},
        {QStringLiteral("mcServices"), QStringLiteral("https://api.minecraftservices.com")},
        // Where a player or the launcher's builder registers the application whose client id signs in.
        {QStringLiteral("entraPortal"), QStringLiteral("https://entra.microsoft.com")},
        {QStringLiteral("adoptium"), QStringLiteral("https://api.adoptium.net")},
        {QStringLiteral("zulu"), QStringLiteral("https://api.azul.com")},
        {QStringLiteral("liberica"), QStringLiteral("https://api.bell-sw.com")},
        {QStringLiteral("corretto"), QStringLiteral("https://corretto.aws")},
        // Copies of the Adoptium release tree, and download proxies for GitHub release files.
        {QStringLiteral("adoptiumMirror1"), QStringLiteral("https://mirrors.tuna.tsinghua.edu.cn/Adoptium")},
        {QStringLiteral("adoptiumMirror2"), QStringLiteral("https://mirrors.bfsu.edu.cn/Adoptium")},
        {QStringLiteral("adoptiumMirror3"), QStringLiteral("https://mirrors.nju.edu.cn/Adoptium")},
        {QStringLiteral("adoptiumMirror4"), QStringLiteral("https://mirrors.cernet.edu.cn/Adoptium")},
        {QStringLiteral("githubProxy1"), QStringLiteral("https://ghfast.top")},
        {QStringLiteral("githubProxy2"), QStringLiteral("https://gh-proxy.com")},
        {QStringLiteral("githubProxy3"), QStringLiteral("https://ghproxy.net")},
        {QStringLiteral("github"), QStringLiteral("https://github.com")},
        {QStringLiteral("githubApi"), QStringLiteral("https://api.github.com")},
        // The GitHub account whose Terracotta releases the online-play page installs.
        {QStringLiteral("terracottaRelease"), QStringLiteral("https://github.com/burningtnt")},
        // The same account's releases as metadata (each asset with its SHA-256 digest).
        {QStringLiteral("terracottaReleaseApi"), QStringLiteral("https://api.github.com/repos/burningtnt")},
        {QStringLiteral("googleTranslate"), QStringLiteral("https://translate.googleapis.com")},
        {QStringLiteral("edgeTranslateAuth"), QStringLiteral("https://edge.microsoft.com")},
        {QStringLiteral("edgeTranslate"), QStringLiteral("https://api-edge.cognitive.microsofttranslator.com")},
        {QStringLiteral("myMemory"), QStringLiteral("https://api.mymemory.translated.net")},
        // Chat-completions providers: API hosts, then the pages where a player creates a key.
        {QStringLiteral("openai"), QStringLiteral("https://api.openai.com")},
        {QStringLiteral("gemini"), QStringLiteral("https://generativelanguage.googleapis.com")},
        {QStringLiteral("deepseek"), QStringLiteral("https://api.deepseek.com")},
        {QStringLiteral("moonshot"), QStringLiteral("https://api.moonshot.cn")},
        {QStringLiteral("glm"), QStringLiteral("https://open.bigmodel.cn")},
        {QStringLiteral("qwen"), QStringLiteral("https://dashscope.aliyuncs.com")},
        {QStringLiteral("openaiConsole"), QStringLiteral("https://platform.openai.com")},
        {QStringLiteral("geminiConsole"), QStringLiteral("https://aistudio.google.com")},
        {QStringLiteral("deepseekConsole"), QStringLiteral("https://platform.deepseek.com")},
        {QStringLiteral("moonshotConsole"), QStringLiteral("https://platform.moonshot.cn")},
        {QStringLiteral("glmConsole"), QStringLiteral("https://open.bigmodel.cn")},
        {QStringLiteral("qwenConsole"), QStringLiteral("https://bailian.console.aliyun.com")},
        {QStringLiteral("signalServer"), QStringLiteral("https://ntfy.sh")},
        // Pages the settings page's about card links to.
        {QStringLiteral("projectHome"), QStringLiteral("https://github.com/VarnLauncher/VarnLauncher")},
        {QStringLiteral("developerHome"), QStringLiteral("https://github.com/VarnLauncher")},
        // The community wiki whose tutorial page the tutorial page links to.
        {QStringLiteral("wiki"), QStringLiteral("https://zh.minecraft.wiki")},
        // Public STUN servers (host:port, no scheme), tried in this order.
        {QStringLiteral("stun1"), QStringLiteral("stun.miwifi.com:3478")},
        {QStringLiteral("stun2"), QStringLiteral("stun.chat.bilibili.com:3478")},
        {QStringLiteral("stun3"), QStringLiteral("stun.cloudflare.com:3478")},
        {QStringLiteral("stun4"), QStringLiteral("stun.l.google.com:19302")},
        {QStringLiteral("stun5"), QStringLiteral("stun.nextcloud.com:3478")},
        // Where the UPnP search goes (address:port): the SSDP multicast group of the home network.
        {QStringLiteral("upnpSsdp"), QStringLiteral("239.255.255.250:1900")},
    };
    return table;
}

struct Table
{
    QMutex mutex;
    bool loaded = false;
    QHash<QString, QString> values;
};

Table& table()
{
    static Table t;
    return t;
}

QString trimmedBase(QString value)
{
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

// Reads the DOSK_ENDPOINTS file once; a malformed file is reported once and ignored.
void loadLocked(Table& t)
{
    if (t.loaded)
        return;
    t.loaded = true;
    t.values = builtIn();
    const QString path = qEnvironmentVariable("DOSK_ENDPOINTS");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "[endpoints] cannot read %s, using built-in addresses\n", qPrintable(path));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        std::fprintf(stderr, "[endpoints] %s is not a JSON object, using built-in addresses\n", qPrintable(path));
        return;
    }
    const QJsonObject overrides = doc.object();
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isString())
            t.values.insert(it.key(), trimmedBase(it.value().toString()));
    }
}

} // namespace

namespace Endpoints {

QString base(const QString& key)
{
    Table& t = table();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
    return t.values.value(key);
}

QString url(const QString& key, const QString& path)
{
    return base(key) + path;
}

void setBase(const QString& key, const QString& value)
{
    Table& t = table();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
    t.values.insert(key, trimmedBase(value));
}

void setAllBases(const QString& value)
{
    Table& t = table();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
    const QString base = trimmedBase(value);
    for (auto it = t.values.begin(); it != t.values.end(); ++it)
        it.value() = base;
}

void reset()
{
    Table& t = table();
    QMutexLocker lock(&t.mutex);
    t.loaded = false;
    loadLocked(t);
}

QStringList keys()
{
    Table& t = table();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
    QStringList list = t.values.keys();
    list.sort();
    return list;
}

} // namespace Endpoints

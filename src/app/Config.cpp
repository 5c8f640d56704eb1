#include "app/Config.h"

#include "app/Endpoints.h"
#include "app/FileCheck.h"
#include "app/OfflineUuid.h"
#include "app/SecretStore.h"
#include "app/UserFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Readers of one key: a missing key or a value of another JSON type gives the default.
QString readString(const QJsonObject& o, const QString& key, const QString& fallback = QString())
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

bool readBool(const QJsonObject& o, const QString& key, bool fallback)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

// Only whole numbers within the range of int count; "32" or 3.5 give the default.
int readInt(const QJsonObject& o, const QString& key, int fallback)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return fallback;
    return int(d);
}

// A JSON number truncated toward zero; 0 when missing or not a number.
qint64 readInt64(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return 0;
    const double d = std::trunc(v.toDouble());
    constexpr double limit = 9.2e18; // inside the range of qint64
    return qint64(qBound(-limit, d, limit));
}

// Decimal text of an unsigned 64-bit number; 0 for anything else (including a JSON number).
quint64 readSeed(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return 0;
    const QString text = v.toString();
    if (text.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const quint64 seed = text.toULongLong(&ok, 10);
    return ok ? seed : 0;
}

int clampOrReset(int value, int low, int high, int reset)
{
    return value < low || value > high ? reset : value;
}

// The scalar keys of config.json and the members they fill; load and save
// both walk these tables. The secret aiKey and currentAccount are handled apart.
const struct {
    const char* key;
    QString Config::*member;
} stringKeys[] = {
    {"gameDir", &Config::gameDir},
    {"javaPath", &Config::javaPath},
    {"playerName", &Config::playerName},
    {"lastVersion", &Config::lastVersion},
    {"lastLoader", &Config::lastLoader},
    {"fabricLoader", &Config::fabricLoader},
    {"aiBase", &Config::aiBase},
    {"aiEndpoint", &Config::aiEndpoint},
    {"aiModel", &Config::aiModel},
    {"accentColor", &Config::accentColor},
    {"tabPosition", &Config::tabPosition},
    {"backgroundImage", &Config::backgroundImage},
    {"renderer", &Config::renderer},
    {"signalServer", &Config::signalServer},
    {"msClientId", &Config::msClientId},
    {"downloadDir", &Config::downloadDir},
    {"lanBackend", &Config::lanBackend},
    {"extraJvmArgs", &Config::extraJvmArgs},
    {"extraGameArgs", &Config::extraGameArgs},
};

const struct {
    const char* key;
    bool Config::*member;
} boolKeys[] = {
    {"useBmclapi", &Config::useBmclapi},
    {"closeOnLaunch", &Config::closeOnLaunch},
    {"autoJava", &Config::autoJava},
    {"simplifiedUi", &Config::simplifiedUi},
    {"animations", &Config::animations},
    {"shadows", &Config::shadows},
    {"splashAnim", &Config::splashAnim},
    {"showNews", &Config::showNews},
    {"newsTranslate", &Config::newsTranslate},
    {"aiTranslate", &Config::aiTranslate},
    {"navBlur", &Config::navBlur},
    {"debugMode", &Config::debugMode},
    {"fullscreen", &Config::fullscreen},
};

const struct {
    const char* key;
    int Config::*member;
} intKeys[] = {
    {"minMemory", &Config::minMemory},
    {"maxMemory", &Config::maxMemory},
    {"threads", &Config::threads},
    {"aiBackend", &Config::aiBackend},
    {"freeEngine", &Config::freeEngine},
    {"backgroundDim", &Config::backgroundDim},
    {"windowWidth", &Config::windowWidth},
    {"windowHeight", &Config::windowHeight},
};

// What save writes for member: the value kept from before the run while the
// member still holds the value the run set, else the member itself.
template <typename T>
T valueToSave(const Config& config, T Config::*member, const QList<Config::RunValue<T>>& runValues)
{
    for (const Config::RunValue<T>& held : runValues) {
        if (held.member == member && config.*member == held.run)
            return held.kept;
    }
    return config.*member;
}

// Sets member for the run, keeping its first value before any run value.
template <typename T>
void holdForRun(Config& config, T Config::*member, const T& value, QList<Config::RunValue<T>>& runValues)
{
    for (Config::RunValue<T>& held : runValues) {
        if (held.member == member) {
            held.run = value;
            config.*member = value;
            return;
        }
    }
    runValues.append(Config::RunValue<T>{member, config.*member, value});
    config.*member = value;
}

// Keeps a damaged settings file aside so the accounts in it survive the next save.
void setAsideDamaged(const QString& path)
{
    const QString base = path + QStringLiteral(".bad-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) && n < 100; ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    QFile::rename(path, target);
}

} // namespace

Config& Config::instance()
{
    static Config config;
    return config;
}

Config::Config()
    : aiEndpoint(Endpoints::url(QStringLiteral("openai"), QStringLiteral("/v1/chat/completions")))
    , signalServer(Endpoints::base(QStringLiteral("signalServer")))
{
}

void Config::load()
{
    load(configPath());
}

void Config::load(const QString& path)
{
    m_runStrings.clear();
    m_runInts.clear();
    gameDir = defaultGameDir();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    file.close();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    QJsonObject o;
    if (parseError.error == QJsonParseError::NoError && doc.isObject())
        o = doc.object();
    else
        setAsideDamaged(path);

    Config defaults;
    defaults.gameDir = gameDir;
    for (const auto& k : stringKeys)
        this->*k.member = readString(o, QLatin1String(k.key), defaults.*k.member);
    for (const auto& k : boolKeys)
        this->*k.member = readBool(o, QLatin1String(k.key), defaults.*k.member);
    for (const auto& k : intKeys)
        this->*k.member = readInt(o, QLatin1String(k.key), defaults.*k.member);
    backgroundDim = qBound(0, backgroundDim, 100);

    const SecretStore secrets(QFileInfo(path).absolutePath());
    aiKey = secrets.unprotect(readString(o, QStringLiteral("aiKey")));

    mapMarks.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("mapMarks")).toArray()) {
        const QJsonObject m = v.toObject();
        MapMark mark;
        mark.name = readString(m, QStringLiteral("name"));
        mark.x = readInt(m, QStringLiteral("x"), 0);
        mark.z = readInt(m, QStringLiteral("z"), 0);
        mark.dim = readInt(m, QStringLiteral("dim"), 0);
        mark.seed = readSeed(m, QStringLiteral("seed"));
        mark.done = readBool(m, QStringLiteral("done"), false);
        mark.note = readString(m, QStringLiteral("note"));
        if (!mark.name.trimmed().isEmpty())
            mapMarks.append(mark);
    }

    accounts.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = v.toObject();
        Account account;
        account.name = readString(a, QStringLiteral("name"));
        account.uuid = readString(a, QStringLiteral("uuid"));
        account.skin = readString(a, QStringLiteral("skin"));
        account.offline = readBool(a, QStringLiteral("offline"), true);
        account.accessToken = secrets.unprotect(readString(a, QStringLiteral("accessToken")));
        account.refreshToken = secrets.unprotect(readString(a, QStringLiteral("refreshToken")));
        account.xuid = readString(a, QStringLiteral("xuid"));
        account.expiresAt = readInt64(a, QStringLiteral("expiresAt"));
        if (!account.name.trimmed().isEmpty())
            accounts.append(account);
    }

    currentAccountIndex = readInt(o, QStringLiteral("currentAccount"), 0);
    validate();
}

void Config::validate()
{
    ensureAccount();
    playerName = accounts.at(currentAccountIndex).name;
    // Every game path is built on gameDir: a blank one would put them at the
    // file-system root, a relative one below whatever folder the launcher runs in.
    if (gameDir.trimmed().isEmpty() || QDir::isRelativePath(gameDir))
        gameDir = defaultGameDir();
    threads = qBound(1, threads, 128);
    maxMemory = qBound(512, maxMemory, 65536);
    minMemory = qBound(256, minMemory, maxMemory);
    aiBackend = clampOrReset(aiBackend, 0, 6, 0);
    freeEngine = clampOrReset(freeEngine, 0, 3, 0);
    windowWidth = clampOrReset(windowWidth, 640, 7680, 1280);
    windowHeight = clampOrReset(windowHeight, 480, 4320, 720);
    backgroundDim = qBound(0, backgroundDim, 100);
    if (tabPosition != QLatin1String("left"))
        tabPosition = QStringLiteral("top");
    if (playerName.isEmpty())
        playerName = QStringLiteral("Steve");
}

bool Config::save()
{
    return save(configPath());
}

bool Config::save(const QString& path, QString* error)
{
    playerName = currentAccount().name;

    const QString folder = QFileInfo(path).absolutePath();
    ensureDir(folder);
    const SecretStore secrets(folder);
    QString reason;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    QJsonArray accountArray;
    for (const Account& account : qAsConst(accounts)) {
        QString accessToken;
        QString refreshToken;
        if (!secrets.protect(account.accessToken, &accessToken, &reason) ||
            !secrets.protect(account.refreshToken, &refreshToken, &reason))
            return fail(reason);
        accountArray.append(QJsonObject{
            {QStringLiteral("name"), account.name},
            {QStringLiteral("uuid"), account.uuid},
            {QStringLiteral("skin"), account.skin},
            {QStringLiteral("offline"), account.offline},
            {QStringLiteral("accessToken"), accessToken},
            {QStringLiteral("refreshToken"), refreshToken},
            {QStringLiteral("xuid"), account.xuid},
            {QStringLiteral("expiresAt"), account.expiresAt},
        });
    }
    QString storedAiKey;
    if (!secrets.protect(aiKey, &storedAiKey, &reason))
        return fail(reason);

    QJsonArray markArray;
    for (const MapMark& mark : qAsConst(mapMarks)) {
        markArray.append(QJsonObject{
            {QStringLiteral("name"), mark.name},
            {QStringLiteral("x"), mark.x},
            {QStringLiteral("z"), mark.z},
            {QStringLiteral("dim"), mark.dim},
            {QStringLiteral("seed"), QString::number(mark.seed)},
            {QStringLiteral("done"), mark.done},
            {QStringLiteral("note"), mark.note},
        });
    }

    QJsonObject root;
    for (const auto& k : stringKeys)
        root.insert(QLatin1String(k.key), valueToSave(*this, k.member, m_runStrings));
    for (const auto& k : boolKeys)
        root.insert(QLatin1String(k.key), this->*k.member);
    for (const auto& k : intKeys)
        root.insert(QLatin1String(k.key), valueToSave(*this, k.member, m_runInts));
    root.insert(QStringLiteral("aiKey"), storedAiKey);
    root.insert(QStringLiteral("accounts"), accountArray);
    root.insert(QStringLiteral("currentAccount"), currentAccountIndex);
    root.insert(QStringLiteral("mapMarks"), markArray);

    // Temporary file, flush, rename: an interrupted save never leaves a truncated file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly))
        return fail(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return fail(QStringLiteral("无法写入 %1: %2").arg(path, file.errorString()));
    return true;
}

void Config::setForRun(QString Config::*member, const QString& value)
{
    holdForRun(*this, member, value, m_runStrings);
}

void Config::setForRun(int Config::*member, int value)
{
    holdForRun(*this, member, value, m_runInts);
}

void Config::ensureAccount()
{
    if (accounts.isEmpty()) {
        Account account;
        account.name = playerName.trimmed();
        if (account.name.isEmpty())
            account.name = QStringLiteral("Steve");
        accounts.append(account);
    }
    if (currentAccountIndex < 0 || currentAccountIndex >= accounts.size())
        currentAccountIndex = 0;
    Account& current = accounts[currentAccountIndex];
    if (current.name.trimmed().isEmpty())
        current.name = QStringLiteral("Steve");
}

Account& Config::currentAccount()
{
    ensureAccount();
    return accounts[currentAccountIndex];
}

QString Config::currentUuid()
{
    const Account& account = currentAccount();
    const QString uuid = account.uuid.trimmed();
    return uuid.isEmpty() ? offlineUuid(account.name) : uuid;
}

QString configPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/config");
    ensureDir(folder);
    const QString path = folder + QStringLiteral("/config.json");
    if (!QFileInfo::exists(path))
        migrateFormerConfig(folder);
    return path;
}

QString gameDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/data");
}

QString defaultGameDir()
{
    return QDir::homePath() + QStringLiteral("/.minecraft");
}

bool migrateFormerConfig(const QString& folder)
{
    const QString target = folder + QStringLiteral("/config.json");
    const QString formerNames[] = {QStringLiteral("DoskLauncher"), QStringLiteral("VokLauncher")};
    // The folder itself, then up to three parents; the nearest level wins, and
    // within a level the older name comes first.
    QDir level(QDir::cleanPath(QDir(folder).absolutePath()));
    for (int depth = 0; depth <= 3; ++depth) {
        for (const QString& name : formerNames) {
            const QString candidates[] = {level.filePath(name + QStringLiteral("/config.json")),
                                          level.filePath(name + QLatin1Char('/') + name + QStringLiteral("/config.json"))};
            for (const QString& candidate : candidates) {
                // Another user's file or a link could plant accounts and settings here.
                if (!isPrivateUserFile(candidate) || !QFile::copy(candidate, target))
                    continue;
                QFile::setPermissions(target, ownerOnly);
                return true;
            }
        }
        if (level.isRoot() || !level.cdUp())
            break;
    }
    return false;
}

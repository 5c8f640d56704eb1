#pragma once

#include <QList>
#include <QString>

// One player. Microsoft sign-in fills the tokens, xuid and expiry; offline
// accounts leave them empty and 0.
struct Account
{
    QString name;         // player name passed to the game
    QString uuid;         // 32 hex digits, dashed or not; empty offline: derived from the name
    QString skin;         // path of the skin picture; empty: default skin
    bool offline = true;  // false for a Microsoft account
    QString accessToken;  // game-services access token (stored protected)
    QString refreshToken; // Microsoft refresh token (stored protected)
    QString xuid;         // Xbox user id
    qint64 expiresAt = 0; // expiry of accessToken, ms since the Unix epoch; 0 when unknown
};

// One seed-map mark.
struct MapMark
{
    QString name;
    int x = 0;
    int z = 0;
    int dim = 0;
    quint64 seed = 0; // stored as decimal text so all 64 bits survive JSON
    bool done = false;
    QString note;
};

// The process-wide settings and account store: one public member per key of
// "config.json". Read once at start-up (load), rewritten whole after every
// change (save). Only the GUI thread writes members or saves; code that starts
// background work copies the values it needs before it starts.
class Config
{
public:
    // The process-wide store, created with the defaults on first use (it does not read the file).
    static Config& instance();

    // A store with the defaults; tests construct their own.
    Config();

    // Sets gameDir to defaultGameDir, then reads configPath() and validates.
    void load();
    // The same from a given file (its folder also holds the secret key).
    void load(const QString& path);

    // Puts playerName in line with the current account and rewrites configPath()
    // atomically (mode 0600, secrets protected). False when nothing was written;
    // the previous file then stays as it was.
    bool save();
    bool save(const QString& path, QString* error = nullptr);

    // At least one account, a valid current index, a non-blank current name.
    void ensureAccount();
    // The current account, changeable in place; valid until accounts changes.
    Account& currentAccount();
    // The current account's uuid trimmed, or the offline UUID of its name when empty.
    QString currentUuid();

    // For this run only (a developer mode's override): sets member to value and keeps
    // what it held before; save goes on writing that earlier value while member still
    // holds the run's value, so config.json keeps the player's own setting.
    void setForRun(QString Config::*member, const QString& value);
    void setForRun(int Config::*member, int value);

    // One member set for the run: the value it had and the value the run gave it.
    template <typename T>
    struct RunValue
    {
        T Config::*member;
        T kept;
        T run;
    };

    QString gameDir;
    QString javaPath;
    int minMemory = 512;
    int maxMemory = 4096;
    int threads = 32;
    bool useBmclapi = true;
    bool closeOnLaunch = false;
    QString playerName = QStringLiteral("Steve");
    QList<Account> accounts;
    int currentAccountIndex = 0; // key "currentAccount"
    QString lastVersion;
    QString lastLoader;
    QString fabricLoader;
    bool autoJava = true;
    bool simplifiedUi = true;
    bool animations = true;
    bool shadows = true;
    bool splashAnim = true;
    bool showNews = true;
    bool newsTranslate = false;
    int aiBackend = 0;
    int freeEngine = 0;
    QString aiBase;
    bool aiTranslate = false;
    QString aiEndpoint;
    QString aiModel = QStringLiteral("gpt-4o-mini");
    QString aiKey; // stored protected
    QString accentColor = QStringLiteral("#1D5BD6");
    QString tabPosition = QStringLiteral("top");
    bool navBlur = true;
    QString backgroundImage;
    int backgroundDim = 55;
    QString renderer = QStringLiteral("auto");
    QString signalServer;
    QString msClientId;
    QString downloadDir;
    bool debugMode = false;
    QString lanBackend = QStringLiteral("builtin");
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    QString extraJvmArgs;
    QString extraGameArgs;
    QList<MapMark> mapMarks;

private:
    void validate();

    QList<RunValue<QString>> m_runStrings;
    QList<RunValue<int>> m_runInts;
};

// Absolute path of "config.json" in the configuration folder (or "config"
// beside the program when the platform has none). Creates the folder and,
// while the file is missing, takes over the file of a former product name.
QString configPath();

// The launcher's own data folder for files it makes on this machine:
// AppLocalDataLocation + "/data" (not created here).
QString gameDataDir();

// The user's home folder followed by "/.minecraft".
QString defaultGameDir();

// First-run migration into folder: looks for "config.json" of the former
// product names near folder (see Config.cpp) and copies the nearest trusted
// one to folder + "/config.json". True when a file was copied.
bool migrateFormerConfig(const QString& folder);

#pragma once

#include "app/Config.h"
#include "app/HostPlatform.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

// What a launch knows when it fills the placeholders of the version JSON.
struct LaunchContext
{
    QString versionId;
    QString gameDir;
    QString nativesDir;
    QStringList classpath;
    Account account;
    QString uuid; // the account's uuid, or its offline UUID
    HostPlatform host = HostPlatform::current();
};

// The settings that shape the command line around the version's own arguments.
struct CommandLineSettings
{
    int minMemory = 0;
    int maxMemory = 0;
    QString extraJvmArgs;
    QString extraGameArgs;
    int windowWidth = 0;
    int windowHeight = 0;
};

// The game's command line: JVM options, main class, game arguments.
struct GameCommandLine
{
    QStringList jvm;
    QString mainClass;
    QStringList game;
    // Options of the version JSON that could run a program or load an agent; left out.
    QStringList dropped;

    QStringList arguments() const { return jvm + QStringList{mainClass} + game; }
};

// True when an account may use its access token: signed in, not offline.
bool isSignedIn(const Account& account);

// The "${name}" values of one launch.
QHash<QString, QString> launchPlaceholders(const LaunchContext& context, const QJsonObject& json);

// Replaces every "${key}" of the hash in text; unknown placeholders stay as they are.
QString substitutePlaceholders(QString text, const QHash<QString, QString>& placeholders);

// Appends a version JSON argument array to out: strings, and objects whose
// rules admit the host with a string or string-array "value".
void expandArguments(const QJsonArray& args, const QHash<QString, QString>& placeholders, QStringList* out,
                     const HostPlatform& host = HostPlatform::current());

// The whole command line for a resolved version JSON.
GameCommandLine buildCommandLine(const QJsonObject& json, const QHash<QString, QString>& placeholders,
                                 const CommandLineSettings& settings,
                                 const HostPlatform& host = HostPlatform::current());

// The text with every occurrence of secret replaced by "***" (a blank secret changes nothing).
QString maskSecret(QString text, const QString& secret);

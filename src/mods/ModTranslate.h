#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class Config;

// The settings a mod translation run works with. The dialog copies them on the GUI thread when
// a run starts, and again for the worker before each batch, so the worker never reads Config.
struct ModTranslateSettings
{
    bool aiTranslate = false;
    int aiBackend = 0;
    int freeEngine = 0;
    QString aiEndpoint;
    QString aiModel;
    QString aiKey;
    QString gameDir;

    static ModTranslateSettings from(const Config& config);
};

// The log line that names the translation mode of settings.
QString modTranslateModeText(const ModTranslateSettings& settings);

// One run of the worker: what it reads, copied when the run starts.
struct ModTranslateJob
{
    QString modsDir;
    QStringList jars; // file names inside modsDir, in list order
    ModTranslateSettings settings;
    // Set by the GUI thread when the run must stop; a fresh flag for every run.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

// One thing the worker tells the dialog.
struct ModTranslateReport
{
    enum Kind { Log, Progress, Finished };
    enum Tone { NoToast, Success, Warning, Failure };

    Kind kind = Log;
    QString text; // Log: the line; Finished: the toast text (with tone)
    int value = 0; // Progress: the bar's value
    // Finished only:
    Tone tone = NoToast;
    bool fillProgress = false; // the bar goes to its maximum
    QString packPath;          // the written pack, when there is one
};

// Where the worker's reports go; called on the worker's thread.
using ModTranslateSink = std::function<void(const ModTranslateReport&)>;
// The settings in force now, asked for at each batch boundary; called on the worker's thread.
using ModTranslateSettingsSource = std::function<ModTranslateSettings()>;

// The worker: reads the English language file of each jar, translates it by the job's mode and
// writes one resource pack into the game directory's "resourcepacks" folder. Blocking. Ends with
// exactly one Finished report; a cancelled run writes nothing.
void translateAndPack(const ModTranslateJob& job, const ModTranslateSink& report,
                      const ModTranslateSettingsSource& currentSettings);

// The system prompt of every chat-completions batch.
QString modTranslatePrompt();

// A model's answer without the code fence (and its language tag) some models wrap it in.
QString stripCodeFence(const QString& reply);

// True when both texts carry the same format placeholders (%s, %d, %1$s, %%, {0} …), counted
// with their repeats and in any order.
bool samePlaceholders(const QString& original, const QString& translation);

// The one check a machine translation passes before it reaches the pack, whichever
// service made it: not empty, and with the original's placeholders (samePlaceholders).
// A mangled "% s", "％d" or "% 1 $ s" would crash or garble the game's text.
bool isUsableTranslation(const QString& original, const QString& translation);

// True for a mod id that is safe as a folder name inside the pack: [a-z0-9_.-]+, not "." or "..".
bool isSafeModId(const QString& id);

// The path of a new pack in folder for the time now: "VarnLauncher-汉化-MMdd-hhmm.zip", with
// "-2", "-3" … before ".zip" when that name is taken.
QString newPackPath(const QString& folder, const QDateTime& now);

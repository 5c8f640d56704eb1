#include "mods/ModTranslate.h"

#include "app/Config.h"
#include "app/Zip.h"
#include "mods/ChatTranslate.h"
#include "mods/FreeTranslators.h"
#include "mods/LlmProvider.h"
#include "mods/ModGlossary.h"
#include "mods/TranslationService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kFreeBatchSize = 8;
constexpr int kChatBatchSize = 50;
constexpr int kChatTimeoutMs = 60000;
// The largest language file read from a jar; real ones stay well below 1 MiB.
constexpr qint64 kLangFileLimit = qint64(16) << 20;

const QString kFence = QStringLiteral("```");

int clampedBackend(int backend)
{
    return qMin(backend, llmProviderCount() - 1);
}

// Every placeholder of text, sorted, so two lists compare as multisets.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("%(?:\\d+\\$)?[-#+0,(]*\\d*(?:\\.\\d+)?[bBhHsScCdoxXeEfgGaAn%]|\\{\\d+\\}"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    std::sort(found.begin(), found.end());
    return found;
}

// The entry of the first English language file in the jar's directory order, or empty.
QString englishLangEntry(const QString& jarPath)
{
    const QStringList entries = listZipEntries(jarPath);
    for (const QString& name : entries) {
        if (name.startsWith(QLatin1String("assets/")) && name.endsWith(QLatin1String("/lang/en_us.json")))
            return name;
    }
    return QString();
}

class PackWorker
{
public:
    PackWorker(const ModTranslateJob& job, const ModTranslateSink& report, const ModTranslateSettingsSource& settings)
        : m_job(job), m_report(report), m_currentSettings(settings)
    {
    }

    void run()
    {
        ZipEntries pack;
        pack.append({QStringLiteral("pack.mcmeta"), packMeta()});
        int packed = 0;
        int skipped = 0;
        for (int i = 0; i < m_job.jars.size(); ++i) {
            if (stopRequested())
                return;
            progress(i);
            const QString& jar = m_job.jars.at(i);
            QString skipReason;
            QString modId;
            QJsonObject english;
            if (!readEnglish(jar, &modId, &english, &skipReason)) {
                log(skipReason);
                ++skipped;
                continue;
            }
            QJsonObject chinese;
            if (!translateFile(english, &chinese))
                return;
            pack.append({QStringLiteral("assets/%1/lang/zh_cn.json").arg(modId),
                         QJsonDocument(chinese).toJson(QJsonDocument::Indented)});
            log(QStringLiteral("已翻译 %1（%2 条）").arg(jar).arg(english.size()));
            ++packed;
        }

        if (packed == 0) {
            log(QStringLiteral("没有可打包的内容（跳过 %1 个）").arg(skipped));
            finish(ModTranslateReport::Warning, QStringLiteral("这些模组里没有找到语言文件"), false);
            return;
        }
        // A close during the last jar still stops the run: nothing is written after it.
        if (stopRequested())
            return;
        // A pack of nothing but English would pass a failure off as a success.
        if (m_translated == 0) {
            log(QStringLiteral("没有一条翻译成功（共 %1 条），未生成资源包").arg(m_entries));
            finish(ModTranslateReport::Failure, QStringLiteral("翻译失败：没有一条翻译成功"), true);
            return;
        }
        write(pack, packed);
    }

private:
    static QByteArray packMeta()
    {
        const QJsonObject pack{{QStringLiteral("pack_format"), 15},
                               {QStringLiteral("description"), QStringLiteral("Varn Launcher 模组汉化")}};
        return QJsonDocument(QJsonObject{{QStringLiteral("pack"), pack}}).toJson(QJsonDocument::Indented);
    }

    bool readEnglish(const QString& jar, QString* modId, QJsonObject* english, QString* skipReason) const
    {
        const QString path = QDir(m_job.modsDir).filePath(jar);
        const QString entry = englishLangEntry(path);
        if (entry.isEmpty()) {
            *skipReason = QStringLiteral("跳过 %1：没有 en_us.json").arg(jar);
            return false;
        }
        // The id names a folder of the pack: one from a hostile jar must not reach outside "assets".
        *modId = entry.section(QLatin1Char('/'), 1, 1);
        if (!isSafeModId(*modId)) {
            *skipReason = QStringLiteral("跳过 %1：模组 id 不合法").arg(jar);
            return false;
        }
        QByteArray bytes;
        QString error;
        if (!readZipEntry(path, entry, &bytes, kLangFileLimit, &error)) {
            *skipReason = QStringLiteral("跳过 %1：%2").arg(jar, error);
            return false;
        }
        *english = QJsonDocument::fromJson(bytes).object();
        if (english->isEmpty()) {
            *skipReason = QStringLiteral("跳过 %1：语言文件为空").arg(jar);
            return false;
        }
        return true;
    }

    // False when the run was cancelled between two batches.
    bool translateFile(const QJsonObject& english, QJsonObject* chinese)
    {
        const QStringList keys = english.keys();
        m_entries += keys.size();
        if (!m_job.settings.aiTranslate) {
            for (const QString& key : keys) {
                const QString original = english.value(key).toString();
                const QString translated = glossaryTranslate(original);
                if (translated != original)
                    ++m_translated;
                chinese->insert(key, translated);
            }
            return true;
        }
        const bool freeMode = clampedBackend(m_job.settings.aiBackend) < 1;
        const int batchSize = freeMode ? kFreeBatchSize : kChatBatchSize;
        for (int first = 0; first < keys.size(); first += batchSize) {
            if (stopRequested())
                return false;
            const int end = qMin(first + batchSize, int(keys.size()));
            // Changes made on the settings page meanwhile count from this batch on.
            const ModTranslateSettings settings = m_currentSettings();
            const int backend = clampedBackend(settings.aiBackend);
            if (backend < 1)
                translateFree(english, keys, first, end, settings.freeEngine, chinese);
            else
                translateChat(english, keys, first, end, settings, llmProvider(backend), chinese);
        }
        return true;
    }

    void translateFree(const QJsonObject& english, const QStringList& keys, int first, int end, int engine,
                       QJsonObject* chinese)
    {
        int failed = 0;
        int mangled = 0;
        QString firstError;
        for (int i = first; i < end; ++i) {
            const QString original = english.value(keys.at(i)).toString();
            QString error;
            const QString translated = translate(original, QStringLiteral("zh-CN"), engine, &error);
            if (translated.isEmpty() && !original.trimmed().isEmpty()) {
                ++failed;
                if (firstError.isEmpty())
                    firstError = error;
            }
            const bool usable = isUsableTranslation(original, translated);
            if (!translated.isEmpty() && !usable)
                ++mangled;
            if (usable)
                ++m_translated;
            chinese->insert(keys.at(i), usable ? translated : original);
        }
        if (failed > 0)
            log(QStringLiteral("  免费翻译失败 %1 条（%2），保留英文").arg(failed).arg(firstError));
        if (mangled > 0)
            log(QStringLiteral("  %1 条译文的占位符与原文不符，保留英文").arg(mangled));
    }

    void translateChat(const QJsonObject& english, const QStringList& keys, int first, int end,
                       const ModTranslateSettings& settings, const LlmProvider& provider, QJsonObject* chinese)
    {
        // Members are named by the key's position in the whole file, so a model never sees (or
        // mangles) the keys themselves.
        QJsonObject batch;
        for (int i = first; i < end; ++i)
            batch.insert(QString::number(i), english.value(keys.at(i)).toString());
        const QString endpoint = settings.aiEndpoint.trimmed().isEmpty() ? provider.endpoint
                                                                         : settings.aiEndpoint.trimmed();
        const QString model = settings.aiModel.trimmed().isEmpty() ? provider.defaultModel
                                                                   : settings.aiModel.trimmed();
        QString error;
        const QString reply = stripCodeFence(chatTranslate(endpoint, model, settings.aiKey, modTranslatePrompt(),
                                                           QString::fromUtf8(QJsonDocument(batch).toJson(
                                                               QJsonDocument::Compact)),
                                                           &error, kChatTimeoutMs));
        if (reply.isEmpty()) {
            // The service's text is already free of the key.
            log(QStringLiteral("  AI 失败（%1），回退到术语表")
                    .arg(error.isEmpty() ? QStringLiteral("服务没有返回内容") : error));
            for (int i = first; i < end; ++i)
                chinese->insert(keys.at(i), glossaryTranslate(english.value(keys.at(i)).toString()));
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
        if (!document.isObject())
            log(QStringLiteral("  AI 回复不是 JSON 对象，回退到术语表"));
        const QJsonObject answer = document.object();
        int mangled = 0;
        for (int i = first; i < end; ++i) {
            const QString original = english.value(keys.at(i)).toString();
            const QJsonValue member = answer.value(QString::number(i));
            const QString text = member.toString();
            const bool usable = member.isString() && isUsableTranslation(original, text);
            if (member.isString() && !text.isEmpty() && !usable)
                ++mangled;
            if (usable)
                ++m_translated;
            chinese->insert(keys.at(i), usable ? text : glossaryTranslate(original));
        }
        if (mangled > 0)
            log(QStringLiteral("  %1 条译文的占位符与原文不符，回退到术语表").arg(mangled));
    }

    void write(const ZipEntries& pack, int packed)
    {
        const QString gameDir = m_job.settings.gameDir;
        if (gameDir.trimmed().isEmpty()) {
            failWrite(QStringLiteral("游戏目录还没设置"));
            return;
        }
        const QString folder = QDir(gameDir).filePath(QStringLiteral("resourcepacks"));
        QDir().mkpath(folder);
        // Two runs of one minute must not pick the same free name.
        static QMutex naming;
        QMutexLocker lock(&naming);
        const QString path = newPackPath(folder, QDateTime::currentDateTime());
        QString error;
        if (!writeZip(path, pack, &error)) {
            lock.unlock();
            failWrite(error);
            return;
        }
        lock.unlock();
        const QString counts =
            QStringLiteral("%1 个模组，已翻译 %2/%3 条").arg(packed).arg(m_translated).arg(m_entries);
        log(QStringLiteral("已生成 %1（%2）").arg(QFileInfo(path).fileName(), counts));
        finish(ModTranslateReport::Success, QStringLiteral("汉化资源包已生成：") + counts, true, path);
    }

    void failWrite(const QString& error)
    {
        log(QStringLiteral("打包失败：") + error);
        finish(ModTranslateReport::Failure, QStringLiteral("资源包写入失败"), true);
    }

    bool stopRequested()
    {
        if (!m_job.cancelled->load())
            return false;
        log(QStringLiteral("已取消"));
        finish(ModTranslateReport::NoToast, QString(), false);
        return true;
    }

    void log(const QString& line) const
    {
        ModTranslateReport report;
        report.kind = ModTranslateReport::Log;
        report.text = line;
        m_report(report);
    }

    void progress(int value) const
    {
        ModTranslateReport report;
        report.kind = ModTranslateReport::Progress;
        report.value = value;
        m_report(report);
    }

    void finish(ModTranslateReport::Tone tone, const QString& toast, bool fillProgress,
                const QString& packPath = QString()) const
    {
        ModTranslateReport report;
        report.kind = ModTranslateReport::Finished;
        report.tone = tone;
        report.text = toast;
        report.fillProgress = fillProgress;
        report.packPath = packPath;
        m_report(report);
    }

    const ModTranslateJob& m_job;
    const ModTranslateSink& m_report;
    const ModTranslateSettingsSource& m_currentSettings;
    int m_entries = 0;    // entries of every packed language file
    int m_translated = 0; // of them, translated (not left in English or handed to the fallback)
};

} // namespace

ModTranslateSettings ModTranslateSettings::from(const Config& config)
{
    ModTranslateSettings settings;
    settings.aiTranslate = config.aiTranslate;
    settings.aiBackend = config.aiBackend;
    settings.freeEngine = config.freeEngine;
    settings.aiEndpoint = config.aiEndpoint;
    settings.aiModel = config.aiModel;
    settings.aiKey = config.aiKey;
    settings.gameDir = config.gameDir;
    return settings;
}

QString modTranslateModeText(const ModTranslateSettings& settings)
{
    if (!settings.aiTranslate)
        return QStringLiteral("翻译模式：内置术语表（可在设置里开启模组智能汉化）");
    const int backend = clampedBackend(settings.aiBackend);
    if (backend < 1)
        return QStringLiteral("翻译模式：自带免费（") + freeEngineName(settings.freeEngine) + QStringLiteral("）");
    return QStringLiteral("翻译模式：") + llmProvider(backend).name + QStringLiteral("（") + settings.aiModel +
           QStringLiteral("）");
}

void translateAndPack(const ModTranslateJob& job, const ModTranslateSink& report,
                      const ModTranslateSettingsSource& currentSettings)
{
    PackWorker(job, report, currentSettings).run();
}

QString modTranslatePrompt()
{
    return QStringLiteral("你是 Minecraft 模组本地化译者。把用户给的 JSON 对象的每个值翻译成简体中文，"
                          "保留专有名词（模组名、物品 ID）与占位符（%s、%d、{0}）。"
                          "只输出一个 JSON 对象，键与输入完全一致，不要 markdown 代码块。");
}

QString stripCodeFence(const QString& reply)
{
    QString text = reply.trimmed();
    if (text.startsWith(kFence)) {
        const int lineEnd = text.indexOf(QLatin1Char('\n'), 1);
        if (lineEnd > 0) {
            text.remove(0, lineEnd + 1);
            if (text.endsWith(kFence))
                text.chop(kFence.size());
        }
    }
    return text.trimmed();
}

bool samePlaceholders(const QString& original, const QString& translation)
{
    return placeholders(original) == placeholders(translation);
}

bool isUsableTranslation(const QString& original, const QString& translation)
{
    return !translation.isEmpty() && samePlaceholders(original, translation);
}

bool isSafeModId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z0-9_.-]+\\z"));
    return id != QLatin1String(".") && id != QLatin1String("..") && pattern.match(id).hasMatch();
}

QString newPackPath(const QString& folder, const QDateTime& now)
{
    const QString stem = QStringLiteral("VarnLauncher-汉化-") + now.toString(QStringLiteral("MMdd-hhmm"));
    const QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".zip"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.zip").arg(stem).arg(n));
    return path;
}

#include "launch/GameLauncher.h"

#include "app/Config.h"
#include "app/GameVersion.h"
#include "launch/Classpath.h"
#include "launch/GameProcess.h"
#include "launch/HomeTexts.h"
#include "launch/LaunchArguments.h"
#include "launch/NativeLibraries.h"
#include "launch/OptionsFile.h"
#include "versions/JavaDetection.h"
#include "versions/JavaManager.h"
#include "versions/VersionManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

const int kLogTailLines = 400;
const int kFlushBytes = 65536;
const int kStartTimeoutMs = 8000;

// Output lines that appear once the game window exists.
bool showsGameWindow(const QString& line)
{
    static const char* const markers[] = {"Backend library: LWJGL", "Setting user", "Backend library: OpenGL",
                                          "[Render thread"};
    for (const char* marker : markers) {
        if (line.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

LaunchServices LaunchServices::standard()
{
    LaunchServices services;
    services.resolvedJson = [](const QString& versionId) { return VersionManager::instance().resolvedJson(versionId); };
    services.libraries = [](const QJsonObject& json) { return VersionManager::instance().libraries(json); };
    services.probeJava = [](const QString& path) { return ::probeJava(path); };
    services.findJava = [](int requiredMajor) { return ::findJava(requiredMajor); };
    services.downloadJava = [](int requiredMajor) {
        return JavaManager::instance().downloadBlocking(requiredMajor, QStringLiteral("jre"), QStringLiteral("auto"));
    };
    services.managedRuntimeDir = [] { return JavaManager::runtimeDir(); };
    return services;
}

GameLauncher& GameLauncher::instance()
{
    static GameLauncher launcher;
    return launcher;
}

GameLauncher::GameLauncher()
{
    qRegisterMetaType<CrashAnalysis>("CrashAnalysis");
}

GameLauncher::~GameLauncher()
{
    // A running game outlives the launcher: QProcess would kill it on
    // destruction, so the process object is deliberately let go.
    if (isRunning()) {
        m_process->disconnect(this);
        m_process->setParent(nullptr);
        m_process = nullptr;
    }
}

bool GameLauncher::launch(const QString& versionId, QString* error)
{
    // A nested event loop (the Java download) can call back in here.
    if (m_preparing)
        return fail(error, QStringLiteral("正在准备启动…"));
    m_preparing = true;
    m_cancelRequested = false;
    const bool ok = prepareAndStart(versionId, error);
    m_preparing = false;
    return ok;
}

void GameLauncher::cancelPreparation()
{
    if (m_preparing)
        m_cancelRequested = true;
}

bool GameLauncher::prepareAndStart(const QString& versionId, QString* error)
{
    if (isRunning())
        return fail(error, QStringLiteral("游戏已在运行中"));

    const QJsonObject json = m_services.resolvedJson(versionId);
    if (json.isEmpty())
        return fail(error, QStringLiteral("版本 ") + versionId + QStringLiteral(" 未安装或 JSON 损坏"));
    const QString jarId = json.value(QStringLiteral("_jar")).toString(versionId);
    beginRun(versionId, jarId);

    Config& config = Config::instance();
    const QString gameDir = config.gameDir;
    const QString nativesDir = gameDir + QStringLiteral("/versions/") + versionId + QStringLiteral("/natives");
    const QString clientJar =
        gameDir + QStringLiteral("/versions/") + jarId + QLatin1Char('/') + jarId + QStringLiteral(".jar");
    if (!QFileInfo::exists(clientJar))
        return fail(error, QStringLiteral("缺少客户端 jar：") + clientJar);

    QElapsedTimer preparation;
    preparation.start();

    const QList<LibraryEntry> libraries = m_services.libraries(json);
    const Classpath classpath(gameDir, versionId);
    QStringList entries = classpath.cached();
    if (entries.isEmpty()) {
        entries = classpath.build(clientJar, libraries);
        classpath.store(entries);
    }

    LaunchContext context;
    context.versionId = versionId;
    context.gameDir = gameDir;
    context.nativesDir = nativesDir;
    context.classpath = entries;
    context.account = config.currentAccount();
    context.uuid = config.currentUuid();
    context.host = m_host;
    m_secret = isSignedIn(context.account) ? context.account.accessToken : QString();
    const QHash<QString, QString> placeholders = launchPlaceholders(context, json);

    CommandLineSettings settings;
    settings.minMemory = config.minMemory;
    settings.maxMemory = config.maxMemory;
    settings.extraJvmArgs = config.extraJvmArgs;
    settings.extraGameArgs = config.extraGameArgs;
    settings.windowWidth = config.windowWidth;
    settings.windowHeight = config.windowHeight;
    const GameCommandLine commandLine = buildCommandLine(json, placeholders, settings, m_host);
    for (const QString& dropped : commandLine.dropped)
        log(QStringLiteral("[警告] 已忽略版本 JSON 中可执行外部程序的 JVM 参数：%1").arg(dropped));
    if (commandLine.mainClass.isEmpty())
        return fail(error, QStringLiteral("版本 JSON 缺少 mainClass"));

    JavaRuntime java;
    if (!chooseJava(json, versionId, &java, error))
        return false;
    m_javaPath = java.path;
    emit prepared(java.path, java.major, versionId);

    QStringList incomplete;
    for (const LibraryEntry& library : libraries) {
        if (library.native || library.size <= 0)
            continue;
        const QFileInfo file(gameDir + QStringLiteral("/libraries/") + library.path);
        if (!file.isFile() || file.size() != library.size)
            incomplete << file.fileName();
    }
    if (!incomplete.isEmpty()) {
        return fail(
            error, QStringLiteral("有 %1 个运行库文件不完整（例：%2）。请重新下载该版本，或删除 libraries 目录后重装。")
                       .arg(incomplete.size())
                       .arg(incomplete.first()));
    }

    const QString nativesProblem = prepareNatives(libraries, gameDir, nativesDir, m_host);
    if (!nativesProblem.isEmpty())
        return fail(error, nativesProblem);
    log(QStringLiteral("[启动器] 准备耗时 %1 ms（classpath %2 项，natives 已就绪）")
            .arg(preparation.elapsed())
            .arg(entries.size()));

    logModsAndRenderer(gameDir, versionId);
    if (config.renderer != QLatin1String("auto") || config.fullscreen)
        writeFullscreenOption(gameDir + QStringLiteral("/options.txt"), config.fullscreen);

    log(QStringLiteral("[启动器] 版本: %1    内存: %2MB    线程: %3")
            .arg(versionId)
            .arg(config.maxMemory)
            .arg(config.threads));
    log(QStringLiteral("[启动器] JVM: ") + java.path);

    if (m_cancelRequested)
        return fail(error, QStringLiteral("启动已取消"));
    return startProcess(java.path, commandLine.arguments(), gameDir, error);
}

bool GameLauncher::chooseJava(const QJsonObject& json, const QString& versionId, JavaRuntime* java, QString* error)
{
    const int declared =
        json.value(QStringLiteral("javaVersion")).toObject().value(QStringLiteral("majorVersion")).toInt();
    const int required = declared > 0 ? declared : requiredJavaMajor(versionId);

    QString configured = Config::instance().javaPath;
    // Runtimes the launcher manages are chosen anew on every launch.
    if (configured.startsWith(m_services.managedRuntimeDir() + QLatin1Char('/')))
        configured.clear();
    if (!configured.isEmpty() && QFileInfo::exists(configured)) {
        const JavaRuntime probed = m_services.probeJava(configured);
        if (!probed.isValid()) {
            *java = JavaRuntime{configured, required, QString()};
            return true;
        }
        if (probed.major >= required) {
            *java = JavaRuntime{configured, probed.major, probed.version};
            return true;
        }
        log(QStringLiteral("[警告] 设置中的 Java %1 低于此版本需要的 Java %2，改为自动选择：%3")
                .arg(probed.major)
                .arg(required)
                .arg(configured));
    }

    *java = m_services.findJava(required);
    if (!java->isValid()) {
        log(QStringLiteral("[启动器] 未找到 Java %1，尝试自动下载…").arg(required));
        const QString downloaded = m_services.downloadJava(required);
        if (m_cancelRequested)
            return fail(error, QStringLiteral("启动已取消"));
        *java = downloaded.isEmpty() ? m_services.findJava(required) : JavaRuntime{downloaded, required, QString()};
    }
    if (!java->isValid())
        return fail(error,
                    QStringLiteral("未找到可用的 Java（需要 Java %1）。请在设置中下载或指定 Java 路径").arg(required));
    log(QStringLiteral("[启动器] 使用 Java %1: %2").arg(java->major).arg(java->path));
    return true;
}

void GameLauncher::logModsAndRenderer(const QString& gameDir, const QString& versionId)
{
    const home::ModFiles mods = home::modFilesIn(gameDir);
    const QStringList& enabled = mods.enabled;
    const int disabled = mods.disabled;
    const QString loader = loaderDisplayName(versionId);
    log(QStringLiteral("[启动器] 模组：%1 个启用%2　·　加载器：%3")
            .arg(enabled.size())
            .arg(disabled >= 1 ? QStringLiteral("，%1 个已禁用").arg(disabled) : QString())
            .arg(loader.isEmpty() ? QStringLiteral("无（原版不读取 mods）") : loader));

    bool vulkanMod = false;
    for (const QString& name : enabled)
        vulkanMod = vulkanMod || name.toLower().contains(QLatin1String("vulkanmod"));
    const QString renderer = Config::instance().renderer;
    if (renderer == QLatin1String("vulkan") && !vulkanMod)
        log(QStringLiteral("[启动器] 已选择 Vulkan 后端，但 mods 里没有 VulkanMod —— 游戏仍会使用 OpenGL"));
    else if (renderer == QLatin1String("vulkan"))
        log(QStringLiteral("[启动器] 检测到 VulkanMod，游戏将使用 Vulkan 渲染"));
    else if (renderer == QLatin1String("opengl") && vulkanMod)
        log(QStringLiteral("[启动器] 检测到 VulkanMod，如需 OpenGL 请禁用该模组"));
    else if (vulkanMod)
        log(QStringLiteral("[启动器] 检测到 VulkanMod，自动使用 Vulkan 渲染"));
}

bool GameLauncher::startProgram(const QString& versionId, const QString& program, const QStringList& arguments,
                                const QString& gameDir, QString* error)
{
    if (isRunning()) {
        if (error)
            *error = QStringLiteral("游戏已在运行中");
        return false;
    }
    beginRun(versionId, versionId);
    m_javaPath = program;
    return startProcess(program, arguments, gameDir, error);
}

bool GameLauncher::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void GameLauncher::stop()
{
    if (!isRunning())
        return;
    m_stopRequested = true;
    m_process->terminate();
    const quint64 run = m_runSerial;
    QTimer::singleShot(m_killDelayMs, Qt::CoarseTimer, this, [this, run] {
        // Only the run that was asked to stop: a new game may have started meanwhile.
        if (run == m_runSerial && isRunning())
            m_process->kill();
    });
}

void GameLauncher::beginRun(const QString& versionId, const QString& jarId)
{
    ++m_runSerial;
    m_versionId = versionId;
    m_jarId = jarId;
    m_launchTime = QDateTime::currentDateTime();
    m_stopRequested = false;
    m_windowReadySent = false;
    m_logTail.clear();
    m_pendingOutput.clear();
    m_secret.clear();
}

bool GameLauncher::startProcess(const QString& program, const QStringList& arguments, const QString& gameDir,
                                QString* error)
{
    if (!m_process) {
        m_process = new GameProcess(this);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_process, &QProcess::readyRead, this, &GameLauncher::onReadyRead);
        connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this](int exitCode) { onProcessFinished(exitCode); });
        connect(m_process, &QProcess::errorOccurred, this,
                [this](QProcess::ProcessError error) { onProcessError(error); });
    }
    m_gameDir = gameDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (m_host.isWindows())
        environment.insert(QStringLiteral("APPDATA"), gameDir);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setWorkingDirectory(gameDir);
    m_process->setProcessEnvironment(environment);
    m_process->start(QIODevice::ReadWrite);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        if (error)
            *error = QStringLiteral("Java 进程启动失败：") + m_process->errorString();
        return false;
    }
    log(QStringLiteral("[启动器] 游戏已启动"));
    emit started();
    return true;
}

void GameLauncher::onReadyRead()
{
    if (!m_process)
        return;
    m_pendingOutput += m_process->readAll();
    int start = 0;
    for (int lf = m_pendingOutput.indexOf('\n'); lf >= 0; lf = m_pendingOutput.indexOf('\n', start)) {
        takeLine(m_pendingOutput.mid(start, lf - start));
        start = lf + 1;
    }
    m_pendingOutput.remove(0, start);
    if (m_pendingOutput.size() > kFlushBytes) {
        // A runaway line without a line feed goes out as it is rather than growing without end.
        log(QString::fromUtf8(m_pendingOutput));
        m_pendingOutput.clear();
    }
}

void GameLauncher::takeLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = maskSecret(QString::fromUtf8(line), m_secret);
    m_logTail.append(text);
    while (m_logTail.size() > kLogTailLines)
        m_logTail.removeFirst();
    if (!m_windowReadySent && showsGameWindow(text)) {
        m_windowReadySent = true;
        emit windowReady();
    }
    emit logLine(text);
}

void GameLauncher::onProcessFinished(int exitCode)
{
    onReadyRead();
    // The last words of a game often lack a line feed; they belong to this run.
    if (!m_pendingOutput.isEmpty()) {
        takeLine(m_pendingOutput);
        m_pendingOutput.clear();
    }
    log(QStringLiteral("[启动器] 游戏进程已退出（代码 %1）").arg(exitCode));
    const CrashAnalysis analysis =
        analyzeCrash(m_gameDir, m_versionId, m_launchTime, exitCode, m_javaPath, m_logTail, m_host);
    if (!m_stopRequested && analysis.crashed && (exitCode != 0 || !analysis.reportPath.isEmpty())) {
        log(QStringLiteral("[启动器] 检测到异常退出：%1").arg(analysis.title));
        emit crashed(analysis);
    }
    emit exited(exitCode);
}

void GameLauncher::onProcessError(int error)
{
    log(QStringLiteral("[启动器] 进程错误：%1").arg(error));
    // A failed start is the only error after which no finish follows; every
    // other error comes from a live process whose finish reports the end.
    if (error == QProcess::FailedToStart)
        emit exited(-1);
}

void GameLauncher::log(const QString& line)
{
    emit logLine(maskSecret(line, m_secret));
}

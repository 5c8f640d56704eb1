#include "launch/GameLauncher.h"

#include "launch/GameProcess.h"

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

} // namespace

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
        emit logLine(QString::fromUtf8(m_pendingOutput));
        m_pendingOutput.clear();
    }
}

void GameLauncher::takeLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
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
    emit logLine(line);
}

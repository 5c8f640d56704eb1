/*
 * Launches the helper program, learns its control port from a file and then talks to it over HTTP.
 * start() prepares a private folder, launches the process and starts the port timer;
 * pollPortFile() takes the port, stops that timer and starts the state timer, whose answers pass
 * through applyState() into m_state. Commands leave through request(), which sends nothing while
 * m_controlPort is 0. Process exit, stop() and shutDown() meet in detach(), which ends polling and
 * forgets the port.
 */
#include "online/TerracottaControl.h"

#include "online/PrivateFile.h"
#include "online/TerracottaRelease.h"
#include "online/TerracottaState.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// At the default 160 ms between reads this gives the program about 14.4 s to write its port.
constexpr int kMaxPortReads = 90;
constexpr qint64 kMaxPortFileBytes = 4096;

// Percent-encoding keeps characters such as "&", "=" or a space inside their own parameter: "a&b"
// is sent as "a%26b".
QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value.trimmed()));
}

} // namespace

// Only sets the timers up; start() and pollPortFile() set them going, so nothing is polled before
// a program runs.
TerracottaControl::TerracottaControl(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network), m_stateTimer(new QTimer(this)), m_portTimer(new QTimer(this))
{
    m_stateTimer->setInterval(600);
    m_portTimer->setInterval(160);
    connect(m_stateTimer, &QTimer::timeout, this, &TerracottaControl::pollState);
    connect(m_portTimer, &QTimer::timeout, this, &TerracottaControl::pollPortFile);
}

TerracottaControl::~TerracottaControl()
{
    // The process object goes with this object and ends a program still running;
    // its exit must not come back into a half-destroyed object.
    if (m_process)
        m_process->disconnect(this);
}

void TerracottaControl::setStateInterval(int ms)
{
    m_stateTimer->setInterval(ms);
}

void TerracottaControl::setPortInterval(int ms)
{
    m_portTimer->setInterval(ms);
}

bool TerracottaControl::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void TerracottaControl::start(const QString& exePath)
{
    if (isRunning())
        return;
    // Everything learned from an earlier program goes first. A kept m_lastIndex of 40, for
    // example, would make applyState() drop the new program's answers until their index reached
    // 40.
    m_controlPort = 0;
    m_lastIndex = -1;
    m_lastState.clear();
    m_state = QJsonObject();
    m_portTicks = 0;

    // A fresh folder of the user's own for every start: nobody else can plant or read the port file.
    m_portDir = std::make_unique<QTemporaryDir>();
    // An empty path marks a folder that could not be made; the launch below is then skipped.
    m_portFile = m_portDir->isValid() ? m_portDir->filePath(QStringLiteral("terracotta-port.json")) : QString();

    // Deletion waits for the event loop because start() can be reached from a slot of changed(),
    // which onExited() emits while the old process is still delivering its own signal.
    if (m_process)
        m_process->deleteLater();
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(exePath);
    process->setArguments({QStringLiteral("--duvu"), m_portFile});
    process->setWorkingDirectory(QFileInfo(exePath).absolutePath());
    // The handlers capture this process rather than read m_process, so that late output or a late
    // exit is still tied to the program it came from.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readOutput(process, false); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { readOutput(process, true); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int exitCode) { onExited(process, exitCode); });

    emit logLine(QStringLiteral("正在启动陶瓦 %1 …").arg(terracotta::version()));
    if (m_portFile.isEmpty()) {
        emit logLine(QStringLiteral("陶瓦启动失败：无法创建临时目录"));
    } else {
        process->start(QIODevice::ReadWrite);
        // Blocks the calling thread until the program is up, 4000 ms at most by default. The port
        // timer runs only after a confirmed start.
        if (process->waitForStarted(m_startWaitMs))
            m_portTimer->start();
        else
            emit logLine(QStringLiteral("陶瓦启动失败：") + process->errorString());
    }
    emit changed();
}

void TerracottaControl::pollPortFile()
{
    // Counted before reading: ticks 1 to 90 read the file and tick 91 gives up. The process itself
    // is left running.
    if (++m_portTicks > kMaxPortReads) {
        m_portTimer->stop();
        emit logLine(QStringLiteral("等待陶瓦控制端口超时，请检查程序是否被杀毒软件拦截"));
        return;
    }
    QByteArray content;
    // The program may not have written the file yet, so a failed or empty read leaves the timer
    // running and the next tick tries again. The same goes for content that yields no port.
    if (!privatefile::read(m_portFile, kMaxPortFileBytes, &content) || content.isEmpty())
        return;
    const int port = terracotta::parsePortFile(content);
    if (port == 0)
        return;
    m_portTimer->stop();
    m_controlPort = port;
    emit logLine(QStringLiteral("陶瓦控制端口 %1 已就绪").arg(port));
    m_stateTimer->start();
    // Asks at once instead of waiting a whole interval for the first state.
    pollState();
    emit changed();
}

QNetworkReply* TerracottaControl::get(const QString& pathAndQuery)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_controlPort).arg(pathAndQuery)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VarnLauncher"));
    // A cached answer would show an old state, so each request must reach the program itself.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return m_network->get(request);
}

void TerracottaControl::pollState()
{
    // One question at a time: a program that hangs on "/state" gets no pile of requests.
    if (m_controlPort < 1 || m_stateReply)
        return;
    QNetworkReply* reply = get(QStringLiteral("/state"));
    m_stateReply = reply;
    // The reply is the timer's context object, so the time-out lapses when the reply is deleted.
    // An abort makes the reply finish with an error, which runs the handler below and lets the
    // next poll ask again.
    QTimer::singleShot(m_stateTimeoutMs, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_stateReply == reply)
            m_stateReply = nullptr;
        // A failed poll keeps the last state; the process exit, not a missed answer, is what
        // clears it.
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (!answer.isEmpty())
            applyState(answer);
    });
}

// Keeps m_lastIndex from falling while answers come in. After index 5, an answer with 4 is
// dropped, one with 5 still replaces m_state, and one with 6 raises the mark. An answer without an
// index counts as -1 and is accepted without moving the mark.
void TerracottaControl::applyState(const QJsonObject& answer)
{
    const int index = answer.value(QStringLiteral("index")).toInt(-1);
    const QString state = answer.value(QStringLiteral("state")).toString();
    if (index >= 0 && index < m_lastIndex)
        return; // an answer older than one already applied
    m_state = answer;
    // Polls repeat the same state many times, so a line is logged only when the state word differs
    // from the last one.
    if (state != m_lastState) {
        m_lastState = state;
        const QString line = terracotta::stateLogLine(state, answer.value(QStringLiteral("type")).toInt(-1));
        if (!line.isEmpty())
            emit logLine(line);
    }
    if (index > m_lastIndex)
        m_lastIndex = index;
    emit changed();
}

// The answer is not looked at: a command's effect shows up through the next state polls. The reply
// deletes itself when finished.
void TerracottaControl::request(const QString& pathAndQuery)
{
    if (m_controlPort < 1)
        return;
    QNetworkReply* reply = get(pathAndQuery);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void TerracottaControl::host(const QString& playerName)
{
    const QString name = playerName.trimmed();
    // A blank name leaves the parameter out altogether instead of sending an empty one.
    request(QStringLiteral("/state/scanning") +
            (name.isEmpty() ? QString() : QStringLiteral("?player=") + queryValue(name)));
    emit logLine(QStringLiteral("已请求创建房间，等待游戏局域网端口…"));
}

void TerracottaControl::join(const QString& roomCode, const QString& playerName)
{
    const QString code = roomCode.trimmed();
    const QString name = playerName.trimmed();
    request(QStringLiteral("/state/guesting?room=") + queryValue(code) +
            (name.isEmpty() ? QString() : QStringLiteral("&player=") + queryValue(name)));
    emit logLine(QStringLiteral("正在加入房间 ") + code + QStringLiteral(" …"));
}

void TerracottaControl::reset()
{
    request(QStringLiteral("/state/ide"));
    // With both marks cleared, the next answer is accepted even if its index is lower than before,
    // and its state is logged even if the word is unchanged.
    m_lastState.clear();
    m_lastIndex = -1;
}

QString TerracottaControl::difficulty() const
{
    return m_state.value(QStringLiteral("difficulty")).toString();
}

void TerracottaControl::stop()
{
    if (!isRunning()) {
        detach();
        emit changed();
        return;
    }
    request(QStringLiteral("/panic?peaceful=true"));
    // The delay leaves the program time to act on the request. The guarded pointer turns null if
    // the process object is deleted meanwhile, and shutDown() checks for that.
    QTimer::singleShot(m_stopGraceMs, this, [this, process = QPointer<QProcess>(m_process)] { shutDown(process); });
}

void TerracottaControl::shutDown(QPointer<QProcess> process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->terminate();
        // This wait can deliver the exit signal, so onExited() may already have called detach();
        // calling it again below does no harm.
        if (!process->waitForFinished(m_terminateWaitMs))
            process->kill();
    }
    detach();
    m_state = QJsonObject();
    emit changed();
}

void TerracottaControl::readOutput(QProcess* process, bool standardError)
{
    QByteArray bytes = standardError ? process->readAllStandardError() : process->readAllStandardOutput();
    // Text from the first zero byte of a chunk onwards is dropped.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Trimming each piece again removes the carriage returns of Windows line ends: "a\r\n\r\nb"
    // logs "a" and "b", and the blank line between them vanishes.
    const QStringList pieces = QString::fromUtf8(bytes).trimmed().split(QLatin1Char('\n'));
    for (const QString& piece : pieces) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            emit logLine(QStringLiteral("[陶瓦] ") + line);
    }
}

void TerracottaControl::onExited(QProcess* process, int exitCode)
{
    if (process != m_process)
        return; // an earlier program, replaced by a newer start
    emit logLine(QStringLiteral("陶瓦进程已退出（code %1）").arg(exitCode));
    // The port poll stops too: a port file found now would lead to a dead program.
    detach();
    m_state = QJsonObject();
    emit changed();
}

void TerracottaControl::detach()
{
    m_stateTimer->stop();
    m_portTimer->stop();
    m_controlPort = 0;
    if (m_stateReply) {
        // Order matters: abort() emits finished at once, and the handler must not run in the
        // middle of this clean-up. Once disconnected, that handler no longer deletes the reply, so
        // it is done here.
        m_stateReply->disconnect(this);
        m_stateReply->abort();
        m_stateReply->deleteLater();
        m_stateReply = nullptr;
    }
    // Deletes the folder together with the port file; m_portFile keeps the old path until the next
    // start.
    m_portDir.reset();
}

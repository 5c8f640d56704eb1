#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;
class QTemporaryDir;
class QTimer;

// Runs the installed Terracotta program and talks to it: learns its control
// port from the port file it writes, mirrors its state by polling "/state",
// and sends the host, join, reset and shut-down commands, all on 127.0.0.1.
class TerracottaControl : public QObject
{
    Q_OBJECT
public:
    explicit TerracottaControl(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~TerracottaControl() override;
    Q_DISABLE_COPY(TerracottaControl)

    void setStateInterval(int ms);
    void setPortInterval(int ms);
    void setStateTimeout(int ms) { m_stateTimeoutMs = ms; }
    void setStopGrace(int ms) { m_stopGraceMs = ms; }
    void setTerminateWait(int ms) { m_terminateWaitMs = ms; }

    // Starts the program at exePath in its own folder (callers have checked it); nothing while one runs.
    void start(const QString& exePath);
    void stop();
    bool isRunning() const;

    void host(const QString& playerName);
    void join(const QString& roomCode, const QString& playerName);
    void reset();

    int controlPort() const { return m_controlPort; }
    const QJsonObject& state() const { return m_state; }
    QString difficulty() const;
    // The port file of the latest start; empty before the first start.
    QString portFile() const { return m_portFile; }

signals:
    void changed();
    void logLine(const QString& line);

private:
    void pollPortFile();
    void pollState();
    void applyState(const QJsonObject& answer);
    void request(const QString& pathAndQuery);
    QNetworkReply* get(const QString& pathAndQuery);
    void shutDown(QPointer<QProcess> process);
    void readOutput(QProcess* process, bool standardError);
    void onExited(QProcess* process, int exitCode);
    // Stops both polls, forgets the port and drops a pending state request.
    void detach();

    QNetworkAccessManager* m_network;
    QProcess* m_process = nullptr;
    QTimer* m_stateTimer;
    QTimer* m_portTimer;
    std::unique_ptr<QTemporaryDir> m_portDir;
    QString m_portFile;
    int m_portTicks = 0;
    int m_controlPort = 0;
    int m_lastIndex = -1;
    QString m_lastState;
    QJsonObject m_state;
    QPointer<QNetworkReply> m_stateReply;

    int m_stateTimeoutMs = 2000;
    int m_startWaitMs = 4000;
    int m_stopGraceMs = 1400;
    int m_terminateWaitMs = 1200;
};

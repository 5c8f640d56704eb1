#pragma once

#include "online/Stun.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

// A real STUN server for tests: Debian's coturn in STUN-only mode.
struct LocalCoturn
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("turnserver")).isEmpty(); }

    // turnserver's command line for STUN only on address:port, files kept in folder.
    static QStringList arguments(const QString& address, quint16 port, const QString& folder)
    {
        return {"-n",        "--stun-only", "--no-cli",  "--no-tls",   "--no-dtls",
                "-L",        address,       "-p",        QString::number(port),
                "--log-file", "stdout",     "--pidfile", folder + "/turn.pid", "--userdb",
                folder + "/turndb"};
    }

    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }

    ~LocalCoturn()
    {
        process.kill();
        process.waitForFinished();
    }

    // Starts on 127.0.0.1 at a free port and waits until it answers a binding request. The
    // port is free only when probed: another test running at the same time may take it (UDP,
    // or the TCP port the server also listens on) before the server binds. So a server that
    // ends, or runs without answering, is stopped and started again on another port.
    bool start(QString* error)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        for (int run = 0; run < 3; ++run) {
            port = freeUdpPort();
            process.start(QStringLiteral("turnserver"), arguments(QStringLiteral("127.0.0.1"), port, dir.path()));
            if (!process.waitForStarted()) {
                *error = process.errorString();
                return false;
            }
            if (answers())
                return true;
            const bool running = process.state() != QProcess::NotRunning;
            process.kill();
            process.waitForFinished();
            const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
            *error = running ? QStringLiteral("no answer on port %1 within 10 s").arg(port) : output;
            if (running && !output.isEmpty())
                *error += QStringLiteral(": ") + output;
        }
        return false;
    }

    // True once the server answers a binding request (about 10 s at most), false when it ends first.
    bool answers()
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        for (int attempt = 0; attempt < 50 && process.state() != QProcess::NotRunning; ++attempt) {
            probe.writeDatagram(stun::bindingRequest(), QHostAddress::LocalHost, port);
            if (probe.waitForReadyRead(200) && probe.hasPendingDatagrams())
                return true;
        }
        return false;
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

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

    // Starts on 127.0.0.1 at a free port and waits until it answers a binding request.
    bool start(QString* error)
    {
        port = freeUdpPort();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("turnserver"), arguments(QStringLiteral("127.0.0.1"), port, dir.path()));
        if (!process.waitForStarted()) {
            *error = process.errorString();
            return false;
        }
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        for (int attempt = 0; attempt < 50; ++attempt) {
            probe.writeDatagram(stun::bindingRequest(), QHostAddress::LocalHost, port);
            if (probe.waitForReadyRead(200) && probe.hasPendingDatagrams())
                return true;
        }
        *error = QString::fromLocal8Bit(process.readAll());
        return false;
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
};

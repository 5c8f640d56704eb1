#include "window/ScreenRecorder.h"

#include "window/ScreenGrab.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

ScreenRecorder::ScreenRecorder(QObject* parent) : QObject(parent) {}

QString ScreenRecorder::chooseEncoder(bool probeFinished, const QByteArray& encoderList)
{
    if (!probeFinished || encoderList.contains("libx264"))
        return QStringLiteral("libx264");
    if (encoderList.contains("libopenh264"))
        return QStringLiteral("libopenh264");
    return QStringLiteral("mpeg4");
}

QRect ScreenRecorder::evenArea(const QRect& frame, const QRect& screen)
{
    QRect area = screen.isValid() ? frame.intersected(screen) : frame;
    area.setWidth(area.width() & ~1);
    area.setHeight(area.height() & ~1);
    return area;
}

QString ScreenRecorder::probeEncoder(const QString& ffmpeg) const
{
    QProcess probe;
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    const bool finished = probe.waitForFinished(m_probeTimeoutMs);
    if (!finished) {
        probe.kill();
        probe.waitForFinished(1000);
    }
    return chooseEncoder(finished, probe.readAllStandardOutput());
}

void ScreenRecorder::record(int seconds, const QRect& area, const std::function<QString()>& outputFile)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        emit caption(QStringLiteral("未找到 ffmpeg：请把 ffmpeg 放进 PATH 后再录屏"));
        return;
    }
    QString whyNot;
    const QStringList input = screengrab::inputArguments(area, &whyNot);
    if (input.isEmpty()) {
        emit caption(whyNot);
        return;
    }
    const QString encoder = probeEncoder(ffmpeg);
    const QString output = outputFile();
    const QStringList arguments = input + QStringList{QStringLiteral("-t"),        QString::number(seconds),
                                                      QStringLiteral("-c:v"),      encoder,
                                                      QStringLiteral("-b:v"),      QStringLiteral("4M"),
                                                      QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p"),
                                                      QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                                      QStringLiteral("-y"),        output};

    auto* process = new QProcess(this);
    // ffmpeg reports every frame on standard error; nobody reads it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process, output](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                --m_running;
                if (status == QProcess::NormalExit && code == 0 && QFile::exists(output))
                    emit caption(QStringLiteral("录制完成：") + QFileInfo(output).fileName());
                else
                    emit caption(QStringLiteral("录制失败，请检查 ffmpeg 是否支持当前抓屏方式"));
                emit stopped();
            });
    process->start(ffmpeg, arguments);
    if (!process->waitForStarted(m_startTimeoutMs)) {
        process->disconnect(this);
        process->kill();
        process->deleteLater();
        emit caption(QStringLiteral("无法启动 ffmpeg"));
        return;
    }
    ++m_running;
    emit caption(QStringLiteral("正在录制 %1 秒…").arg(seconds));
}

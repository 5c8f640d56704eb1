#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

// The developer's screen recording: an outside ffmpeg grabs a part of the
// screen into an MP4 file. Fire and forget: each recording's process lives
// until ffmpeg ends and removes itself; the outcome arrives as a caption.
class ScreenRecorder : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ScreenRecorder)

public:
    explicit ScreenRecorder(QObject* parent = nullptr);

    // How long the encoder probe ("-encoders") may run (4000 ms).
    void setProbeTimeoutMs(int ms) { m_probeTimeoutMs = ms; }
    // How long ffmpeg may take to start (3000 ms).
    void setStartTimeoutMs(int ms) { m_startTimeoutMs = ms; }

    // Records area (global coordinates) for seconds. outputFile is asked for
    // the file only once a recording can start, so nothing is created before.
    void record(int seconds, const QRect& area, const std::function<QString()>& outputFile);
    // An ffmpeg of this recorder is still writing its file.
    bool isRecording() const { return m_running > 0; }

    // The encoder for ffmpeg's "-encoders" listing: libx264, else libopenh264,
    // else mpeg4; libx264 when the probe did not finish.
    static QString chooseEncoder(bool probeFinished, const QByteArray& encoderList);
    // frame clipped to screen (when valid), with width and height rounded down
    // to even numbers, which the yuv420p encoders need.
    static QRect evenArea(const QRect& frame, const QRect& screen);

signals:
    void caption(const QString& text);
    // A recording's ffmpeg ended (its file is complete when it succeeded).
    void stopped();

private:
    QString probeEncoder(const QString& ffmpeg) const;

    int m_probeTimeoutMs = 4000;
    int m_startTimeoutMs = 3000;
    int m_running = 0;
};
